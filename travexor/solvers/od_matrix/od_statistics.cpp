#include "travexor/solvers/od_matrix/od_statistics.h"

#include <ctime>
#include <fstream>
#include <iomanip>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "travexor/solvers/framework/solve/solve_report.h"

namespace kovu::od {
namespace {

constexpr std::wstring_view kLogKey = L"Software\\KOVU\\Travexor\\ODCostMatrix";

void ReportPerformance(const MatrixJob& job) {
  std::optional<DiagnosticsRecord> record = CollectMetrics(job.session);
  if (!record) return;
  if (job.session.UseRuntime()) {
    WriteGeneratedHierarchyODType(*record, job.search_text);
  } else if (!job.search_text.empty()) {
    record->AddValue(L"LastMultiAStarAlgoStatistics", job.search_text);
  }
  ReportMetrics(job.session, *record);
}

// Readers of the log expect an empty label after the date, and the figures of paging, of which a mapped graph has none.
void AppendLogLine(const MatrixJob& job) {
  const std::wstring path = GetRegInt(kLogKey, L"WriteLog", 0) != 0 ? GetRegString(kLogKey, L"LogFile") : L"";
  // Appended in place: a database's file would be damaged, and the log is then not written, as where it cannot be. A
  // file of other names too, as a hard link gives it, is first made one of this name alone.
  if (path.empty() || !ReadyToAppend(ToPath(path))) return;
  const SolveMetrics& metrics = job.session.metrics();
  const double total = metrics.total.Seconds();
  const double search = metrics.search.Seconds();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ofstream(ToPath(path), std::ios::app)
      << std::put_time(&local, "%c")
      << ToUtf8(Format(L"    {}x{}  TotalTime {:.3f}  AlgoTime {:.3f}  InputTime {:.3f}  OutputTime {:.3f}  "
                       L"TotalCost {:.6f}  QueryAdjCount {}  BytesMaterialized 0 SecondsToMaterializePages 0.0000\n",
                       job.origins.records.size(), job.destinations.records.size(), total, search, job.input_seconds,
                       total - search - job.input_seconds, job.total_cost, metrics.adjacency_queries));
}

}  // namespace

void WriteStats(const MatrixJob& job) {
  ReportPerformance(job);
  AppendLogLine(job);
}

}  // namespace kovu::od
