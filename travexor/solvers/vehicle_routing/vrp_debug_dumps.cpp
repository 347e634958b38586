#include "travexor/solvers/vehicle_routing/vrp_debug_dumps.h"

#include <filesystem>
#include <locale>
#include <sstream>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/geometry/geometry.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/context.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"

namespace kovu::vrp {
namespace {

// The clustering graph that the engine dumps as text into the log folder becomes feature classes beside it, so that it
// can be drawn over the network. The engine's points are in meters or radians; the classes get them back in the
// network's coordinates.

Ref<Table> CreateDumpClass(Workspace& workspace, std::wstring_view name, GeometryType type,
                           const Ref<SpatialReference>& reference, std::vector<Field> fields) {
  if (workspace.Contains(name)) workspace.DeleteDataset(name);
  fields.insert(fields.begin(), MakeShapeField({.type = type, .spatial_reference = reference}));
  fields.insert(fields.begin(), MakeIdField(L"OID"));
  return workspace.CreateTable({.name = std::wstring(name), .fields = std::move(fields)});
}

/// The lines of a dump file whose fields all read, up to the first that does not.
template <class Line>
void ReadDump(const std::filesystem::path& path, size_t field_count, Line&& line) {
  std::istringstream text(ReadFile(path));
  text.imbue(std::locale::classic());
  for (std::string row; std::getline(text, row);) {
    std::istringstream fields(row);
    fields.imbue(std::locale::classic());
    std::vector<double> values(field_count);
    for (double& value : values) fields >> value;
    if (fields.fail()) return;
    line(values);
  }
}

}  // namespace

void WriteDebugDumps(SolveSession& session, const EngineCoordinates& coordinates) {
  if (session.tuning().GetSolverSettingInt(settings_key::kVRPSolver, L"VrpDiagnosticLevel", 0) < 4) return;
  const int32_t local = session.tuning().GetSolverSettingInt(settings_key::kVRPSolver, L"OptimizeForLocalOrders", 0);
  if (local <= 0 || local == 104) return;
  const std::wstring folder = GetRegString(settings_key::kVRPSolver, L"VrpLogFolder");
  const Ref<SpatialReference> reference = Get(&session.context(), &IRZContext::get_SpatialReference);
  Ref<Workspace> workspace;
  try {
    workspace = OpenWorkspace(folder);
  } catch (const HrException&) {
    return;
  }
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
    ReadDump(LogFilePath(folder, L"nodes.txt"), 5, [&](const std::vector<double>& values) {
      inserted.buffer().SetShape(MakePoint(coordinates.FromEngine(values[1], values[2]), reference));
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
      ReadDump(LogFilePath(folder, file), 8, [&](const std::vector<double>& values) {
        const Vertex ends[] = {coordinates.FromEngine(values[2], values[3]),
                               coordinates.FromEngine(values[4], values[5])};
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

}  // namespace kovu::vrp
