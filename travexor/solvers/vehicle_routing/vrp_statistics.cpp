/*
 * Turns the timings and counts of one finished solve into what the user and the logs get. The
 * entry point at the end reads the diagnostic level, works out one set of seconds and hands that
 * same set to each report, so the messages and the log line agree. The lowest level gives the cost
 * matrix's message and the metrics; higher levels add the solution summary, then a log line, then
 * feature classes made from the engine's text dumps. Framework errors raised on the way are
 * swallowed here, since the solve is already over.
 */
#include "travexor/solvers/vehicle_routing/vrp_statistics.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"
#include "travexor/base/settings_keys.h"
#include "travexor/interfaces/context.h"
#include "travexor/solvers/framework/solve/solve_report.h"

namespace kovu::vrp {
namespace {

inline constexpr int32_t kDiagnosticsCode = 30211;

// Always six decimals, so 1.5 becomes "1.500000" and a very short time is not written with an
// exponent.
std::wstring Fixed(double seconds) { return fmt::format(L"{:.6f}", seconds); }

// One reading of the stopwatches, shared by all the reports. The first four are measured;
// input_output is what they leave of the total and is filled in afterwards.
struct Seconds {
  double solve;
  double od;
  double insertion;
  double improvement;
  double input_output;
};

// Without a record from CollectMetrics nothing is reported, and the statistics file is not written
// either.
void ReportMetrics(SolveSession& session, const SolveStatistics& statistics, const Seconds& seconds,
                   const VRP::Engine& engine) {
  std::optional<DiagnosticsRecord> record = CollectMetrics(session);
  if (!record) return;
  record->AddValue(L"ElapsedTimeInSeconds", Fixed(seconds.solve));
  record->AddDouble(L"ODCostMatrixTimeInSeconds", seconds.od);
  record->AddDouble(L"InsertionTimeInSeconds", seconds.insertion);
  record->AddDouble(L"ImprovementTimeInSeconds", seconds.improvement);
  record->AddDouble(L"InputOutputTimeInSeconds", seconds.input_output);
  // The statistics file holds the solve's own figures; the engine and the internal solves go to the message only.
  WriteStatsFile(session, seconds.od);
  DiagnosticsRecord engine_record;
  engine_record.AddString(L"Name", engine.name());
  engine_record.AddString(L"Version", engine.version());
  record->AddRecord(L"Engine", engine_record);
  if (!statistics.od_metrics.empty()) record->AddValue(L"InternalODPerformanceMetrics", statistics.od_metrics);
  if (!statistics.route_metrics.empty()) record->AddValue(L"InternalRoutePerformanceMetrics", statistics.route_metrics);
  // The qualified name picks the framework's function, which has the same name as this one.
  kovu::ReportMetrics(session, *record);
}

// Unlike the metrics, this message does not depend on CollectMetrics: the caller's diagnostic
// level alone decides whether it is sent. The engine's own diagnostic lines follow the summary
// figures in the same record.
void ReportDiagnostics(SolveSession& session, const SolveStatistics& statistics, const Seconds& seconds,
                       const VRP::Solution& solution) {
  const VRP::Solution_summary summary = solution.summary();
  DiagnosticsRecord record;
  record.AddString(L"Component", L"RZVRPSolver");
  record.AddInt(L"InputOrderCount", statistics.order_count);
  record.AddInt(L"InputRouteCount", statistics.route_count);
  record.AddDouble(L"TotalCost", summary.total_cost);
  record.AddDouble(L"ObjectiveValue", summary.objective_value);
  record.AddInt(L"AssignedOrderCount", summary.assigned_order_count);
  record.AddInt(L"UsedRouteCount", summary.used_route_count);
  record.AddDouble(L"TotalDistance", summary.total_distance);
  record.AddDouble(L"TotalTime", summary.total_time);
  record.AddDouble(L"TotalTravelTime", summary.total_travel_time);
  record.AddDouble(L"TotalViolationTime", summary.total_violation_time);
  record.AddDouble(L"TotalWaitTime", summary.total_wait_time);
  record.AddDouble(L"ElapsedTimeInSeconds", seconds.solve);
  record.AddDouble(L"ODCostMatrixTimeInSeconds", seconds.od);
  record.AddDouble(L"InsertionTimeInSeconds", seconds.insertion);
  record.AddValue(L"ImprovementTimeInSeconds", Fixed(seconds.improvement));
  record.AddDouble(L"InputOutputTimeInSeconds", seconds.input_output);
  record.AddLines(solution.diagnostics());
  session.messages().Add(Severity::kInformative, kDiagnosticsCode, record.ToStringWithHeader());
}

/// The folder's text is followed by the file's as they stand, without a separator, as the settings have it.
void AppendLogLine(const SolveStatistics& statistics, const Seconds& seconds, const VRP::Solution& solution) {
  // An unset file name turns the log off, whatever the diagnostic level.
  const std::wstring file = GetRegString(settings_key::kVRPSolver, L"VrpLogFile");
  if (file.empty()) return;
  // A folder setting of "/tmp/logs/" with the file "vrp.txt" gives "/tmp/logs/vrp.txt"; without
  // the last slash it would give "/tmp/logsvrp.txt".
  const std::string path = ToUtf8(GetRegString(settings_key::kVRPSolver, L"VrpLogFolder") + file);
  // Append mode keeps the lines of earlier solves and creates a file that is not there yet, but
  // not a missing folder; then the stream fails to open and the line is dropped.
  std::ofstream log(path, std::ios::app);
  if (!log) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64];
  std::strftime(when, sizeof when, "%c", &local);
  log << fmt::format(
      "{}  Orders {}  Routes {}  TotalCost {:.3f}  TotalSolveTime {:.3f}  ODTime {:.3f}  InsertTime {:.3f}  "
      "ImproveTime {:.3f}  Input/OutputTime {:.3f}\n",
      when, statistics.order_count, statistics.route_count, solution.summary().total_cost, seconds.solve, seconds.od,
      seconds.insertion, seconds.improvement, seconds.input_output);
}

// The clustering graph that the engine dumps as text into the log folder becomes feature classes beside it, so that it
// can be drawn over the network. The engine's points are in the network's coordinates already.

Ref<Table> CreateDumpClass(Workspace& workspace, std::wstring_view name, GeometryType type,
                           const Ref<SpatialReference>& reference, std::vector<Field> fields) {
  // A class left by an earlier solve is replaced, so the rows of two solves never mix. Both
  // inserts go to the front, so the shape goes in first and the ID second to end up as OID, shape,
  // then the caller's fields.
  if (workspace.Contains(name)) workspace.DeleteDataset(name);
  fields.insert(fields.begin(), MakeShapeField({.type = type, .spatial_reference = reference}));
  fields.insert(fields.begin(), MakeIdField(L"OID"));
  return workspace.CreateTable({.name = std::wstring(name), .fields = std::move(fields)});
}

/// The lines of a dump file whose fields all read, up to the first that does not.
template <class Line>
void ReadDump(const std::filesystem::path& path, size_t field_count, Line&& line) {
  std::istringstream text(ReadFile(path));
  // The classic locale reads "1.5" with a point as the decimal mark even if the process runs under
  // a locale that uses a comma.
  text.imbue(std::locale::classic());
  for (std::string row; std::getline(text, row);) {
    std::istringstream fields(row);
    fields.imbue(std::locale::classic());
    std::vector<double> values(field_count);
    // After one failed read the stream stays failed, so a single check after the loop covers the
    // whole row. A blank or short line therefore ends the reading, while columns beyond
    // field_count are ignored. Reaching the end of the row right after the last number is no
    // failure.
    for (double& value : values) fields >> value;
    if (fields.fail()) return;
    line(values);
  }
}

// Creates all the classes before reading any dump, so a dump that can't be read leaves its class
// empty rather than holding the rows of an earlier solve. A log folder that does not open as a
// workspace ends the work without a message.
void WriteDebugDumps(SolveSession& session) {
  const std::wstring folder = GetRegString(settings_key::kVRPSolver, L"VrpLogFolder");
  const Ref<SpatialReference> reference = Get(&session.context(), &IRZContext::get_SpatialReference);
  Ref<Workspace> workspace;
  try {
    workspace = OpenWorkspace(folder);
  } catch (const HrException&) {
    return;
  }
  // Each step has its own catch, so a failure with one class or file does not keep the others from
  // being written.
  const auto quietly = [](auto&& step) {
    try {
      step();
    } catch (const HrException&) {
    }
  };
  const std::vector<Field> edge_fields{{L"NodeID1", FieldType::kInteger},
                                       {L"NodeID2", FieldType::kInteger},
                                       {L"Weight", FieldType::kDouble},
                                       {L"Time", FieldType::kDouble}};
  quietly([&] {
    CreateDumpClass(
        *workspace, L"Nodes", GeometryType::kPoint, reference,
        {{L"NodeID", FieldType::kInteger}, {L"RootNodeID", FieldType::kInteger}, {L"Seq", FieldType::kInteger}});
  });
  for (const wchar_t* name : {L"Edges", L"MSTEdges", L"RNEdges"})
    quietly([&] { CreateDumpClass(*workspace, name, GeometryType::kPolyline, reference, edge_fields); });

  quietly([&] {
    const Ref<Table> nodes = workspace->OpenTable(L"Nodes");
    InsertCursor inserted(*nodes);
    // A row holds the node ID, x, y, the root node's ID and the sequence number, in that order.
    ReadDump(LogFilePath(folder, L"nodes.txt"), 5, [&](const std::vector<double>& values) {
      inserted.buffer().SetShape(MakePoint({values[1], values[2]}, reference));
      inserted.buffer().Set(L"NodeID", static_cast<int32_t>(values[0]));
      inserted.buffer().Set(L"RootNodeID", static_cast<int32_t>(values[3]));
      inserted.buffer().Set(L"Seq", static_cast<int32_t>(values[4]));
      inserted.Insert();
    });
    inserted.Flush();
  });
  const std::pair<const wchar_t*, const wchar_t*> edge_files[] = {
      {L"edges.txt", L"Edges"}, {L"mst_edges.txt", L"MSTEdges"}, {L"rn_edges.txt", L"RNEdges"}};
  for (const auto& [file, name] : edge_files) {
    quietly([&] {
      const Ref<Table> edges = workspace->OpenTable(name);
      InsertCursor inserted(*edges);
      // A row holds the two node IDs, x and y of the first end, x and y of the second, the weight
      // and the time. Each edge is drawn as a straight line between its ends.
      ReadDump(LogFilePath(folder, file), 8, [&](const std::vector<double>& values) {
        const Vertex ends[] = {{values[2], values[3]}, {values[4], values[5]}};
        inserted.buffer().SetShape(MakePolyline(ends, reference));
        inserted.buffer().Set(L"NodeID1", static_cast<int32_t>(values[0]));
        inserted.buffer().Set(L"NodeID2", static_cast<int32_t>(values[1]));
        inserted.buffer().Set(L"Weight", values[6]);
        inserted.buffer().Set(L"Time", values[7]);
        inserted.Insert();
      });
      inserted.Flush();
    });
  }
}

}  // namespace

void WriteVRPSolveStatistics(SolveSession& session, const SolveStatistics& statistics, const VRP::Engine& engine,
                             const VRP::Solution& solution) {
  // All the reports share this one try, so an error in one of them also ends those that come after
  // it.
  try {
    const int32_t level = session.tuning().GetSolverSettingInt(settings_key::kVRPSolver, L"VrpDiagnosticLevel", 0);
    Seconds seconds{.solve = session.metrics().total.Seconds(),
                    .od = statistics.od_seconds,
                    .insertion = statistics.insertion.Seconds(),
                    .improvement = statistics.improvement.Seconds()};
    // Whatever no stopwatch covers counts as input and output: a solve of 10 s with 4 s for the
    // matrix, 1 s for insertion and 3 s for improvement leaves 2 s.
    seconds.input_output = seconds.solve - (seconds.od + seconds.insertion + seconds.improvement);
    if (level >= 4) {
      const int32_t local =
          session.tuning().GetSolverSettingInt(settings_key::kVRPSolver, L"OptimizeForLocalOrders", 0);
      // The dumps are skipped for a setting of 0 or less and for 104, even at level 4.
      if (local > 0 && local != 104) WriteDebugDumps(session);
    }
    if (!statistics.od_message.empty()) session.messages().Add(Severity::kInformative, 0, statistics.od_message);
    ReportMetrics(session, statistics, seconds, engine);
    if (level >= 1) ReportDiagnostics(session, statistics, seconds, solution);
    if (level >= 3) AppendLogLine(statistics, seconds, solution);
  } catch (const HrException&) {
    // What a solve says of itself never changes its outcome.
  }
}

}  // namespace kovu::vrp
