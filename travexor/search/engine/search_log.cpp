/*
 * Writes a summary log and a details log of the search as text. The constructor checks both paths,
 * then starts each file with a heading and closes it again; later writes append. The details
 * stream is open only while a SolveScope lives, and whether it is open decides if detail lines are
 * made at all. The summary is opened anew for each block of statistics.
 */
#include "travexor/search/engine/search_log.h"

#include <cerrno>
#include <ctime>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/in_place_file.h"
#include "platform/store/catalog.h"
#include "travexor/search/engine/summary_text.h"

namespace kovu::astar {
namespace {

constexpr std::string_view kRule = "----------------------------------------";
constexpr size_t kLongestLine = 399;

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  char text[64];
  // The length comes from strftime, which returns 0 when the text does not fit, so the stamp is
  // then empty.
  return {text, std::strftime(text, sizeof text, "%c", localtime_r(&now, &local))};
}

std::string Heading(std::string_view title) { return fmt::format("{}  {}  {}\n", TimeStamp(), title, kRule); }

}  // namespace

SearchLog::SearchLog(const SearchNetwork& network, const MultiAStarSettings& settings,
                     const MultiAStarEnvironment& environment)
    : graph_(network.graph) {
  // The paths stay empty here, and BeginSolve and WriteSolveStatistics take an empty path to mean
  // that there is nothing to write.
  if (!environment.WriteLogs) return;
  summary_path_ = LogFilePath(environment.LogFolder, L"MultiAStarSummary.txt");
  details_path_ = LogFilePath(environment.LogFolder, L"MultiAStarDetails.txt");
  // Both are written in place, through a link to the file that it leads to: a database's would lose all that it holds.
  for (const std::filesystem::path& path : {details_path_, summary_path_}) {
    // Both paths are checked before either file is opened, because opening truncates. A refusal of
    // one clears both paths, so neither log is written.
    try {
      RefuseDatabaseFileAsOutput(PathText(path), path);
    } catch (const HrException& refused) {
      unwritten_ = UnwrittenLog{.path = path, .why = refused.GetErrorDescription()};
      summary_path_.clear();
      details_path_.clear();
      return;
    }
    if (!SeparateFromOtherNames(path)) {
      unwritten_ = UnwrittenLog{.path = path, .why = std::wstring(kSharedFileReason)};
      summary_path_.clear();
      details_path_.clear();
      return;
    }
  }
  // The reason is taken as the file fails to open: the first local time read for a heading may set errno itself.
  std::ofstream details(details_path_);
  if (!details.is_open()) {
    unwritten_ = UnwrittenLog{details_path_, errno};
    return;
  }
  details << Heading("Initialize");
  std::ofstream summary(summary_path_);
  if (!summary.is_open()) {
    unwritten_ = UnwrittenLog{summary_path_, errno};
    return;
  }
  summary << Heading("Initialize") << '\n' << SettingsText(network, settings, environment);
}

void SearchLog::BeginSolve() {
  if (details_path_.empty()) return;
  // Appending keeps the heading from the constructor. If the opening fails, the stream stays
  // closed and IsOn turns the later lines away.
  details_.open(details_path_, std::ios::app);
  details_ << '\n' << Heading("Solve") << std::flush;
}

void SearchLog::WriteSolveStatistics(const SearchStatistics& statistics) const {
  if (summary_path_.empty()) return;
  std::ofstream(summary_path_, std::ios::app) << '\n' << Heading("Solve") << '\n' << StatisticsText(statistics);
}

void SearchLog::WriteDetailsLine(std::string_view line, bool timestamped) {
  if (timestamped) details_ << TimeStamp() << "  ";
  // The limit covers the whole text of one call, line breaks within it included, but not the time
  // stamp. The flush at each line keeps what was logged if the process ends abruptly.
  details_ << line.substr(0, kLongestLine) << std::endl;
}

std::string SearchLog::EdgeText(Arc arc) const {
  if (arc == kNoIndex) return "EID -1 None";
  return fmt::format("EID {} {}", Edge(graph_, arc).Id(), graph_.IsAgainst(arc) ? "Against" : "Along");
}

std::string SearchLog::RecordText(const SearchRecord& record) const {
  return fmt::format("{}  Level {}  Cost {:f}", EdgeText(record.arc), record.HierLevel, record.Cost());
}

void SearchLog::Transition(std::string_view kind, const SearchRecord& record) {
  // Line asks the same, but only after its arguments are made; asking first saves building the
  // record's text.
  if (IsOn()) Line("  {} Transition -- Edge: {}", kind, RecordText(record));
}

void SearchLog::Transition(const SearchRecord& record) {
  if (!IsOn()) return;
  // The record must have a previous one, which is read here without a test.
  Line("  Transition -- FromEdge: {}\n\t\t  ToEdge: {}  LastExtEdge: {}", RecordText(*record.previous),
       RecordText(record), EdgeText(record.pending));
}

void SearchLog::Found(std::string_view what, uint32_t location_id, double cost, const SearchRecord& record,
                      bool on_edge) {
  if (!IsOn()) return;
  // The cast shows an ID of 4294967295 as -1. The junction is given as its index plus one, so
  // index 0 appears as 1.
  Line("  Found {} {}  (Cost {:f}  {})", what, static_cast<int32_t>(location_id), cost,
       on_edge ? "Edge: " + EdgeText(record.arc) : fmt::format("JunctionEID {}", record.to_junction + 1));
}

}  // namespace kovu::astar
