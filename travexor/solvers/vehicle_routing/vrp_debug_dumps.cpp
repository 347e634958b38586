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

/// A dump that cannot be written is left out; the solve goes on.
template <class Step>
void Quietly(Step&& step) {
  try {
    step();
  } catch (const HrException&) {
  }
}

/// The classes of the nodes and of the three kinds of edges.
void CreateDumpClasses(Workspace& workspace, const Ref<SpatialReference>& reference) {
  const std::vector<Field> edge_fields{{L"NodeID1", FieldType::kInteger},
                                       {L"NodeID2", FieldType::kInteger},
                                       {L"Weight", FieldType::kDouble},
                                       {L"Time", FieldType::kDouble}};
  Quietly([&] {
    CreateDumpClass(
        workspace, L"Nodes", GeometryType::kPoint, reference,
        {{L"NodeID", FieldType::kInteger}, {L"RootNodeID", FieldType::kInteger}, {L"Seq", FieldType::kInteger}});
  });
  for (const wchar_t* name : {L"Edges", L"MSTEdges", L"RNEdges"})
    Quietly([&] { CreateDumpClass(workspace, name, GeometryType::kPolyline, reference, edge_fields); });
}

/// Where the engine's dumps and their classes are, and how their coordinates map.
struct DumpPlace {
  Workspace& workspace;
  const std::wstring& folder;
  const EngineCoordinates& coordinates;
  const Ref<SpatialReference>& reference;
};

void CopyNodes(const DumpPlace& place) {
  const Ref<Table> nodes = place.workspace.OpenTable(L"Nodes");
  InsertCursor inserted(*nodes);
  ReadDump(LogFilePath(place.folder, L"nodes.txt"), 5, [&](const std::vector<double>& values) {
    inserted.buffer().SetShape(MakePoint(place.coordinates.FromEngine(values[1], values[2]), place.reference));
    inserted.buffer().Set(L"NodeID", static_cast<int32_t>(values[0]));
    inserted.buffer().Set(L"RootNodeID", static_cast<int32_t>(values[3]));
    inserted.buffer().Set(L"Seq", static_cast<int32_t>(values[4]));
    inserted.Insert();
  });
  inserted.Flush();
}

void CopyEdges(const DumpPlace& place, const wchar_t* file, const wchar_t* name) {
  const Ref<Table> edges = place.workspace.OpenTable(name);
  InsertCursor inserted(*edges);
  ReadDump(LogFilePath(place.folder, file), 8, [&](const std::vector<double>& values) {
    const Vertex ends[] = {place.coordinates.FromEngine(values[2], values[3]),
                           place.coordinates.FromEngine(values[4], values[5])};
    inserted.buffer().SetShape(MakePolyline(ends, place.reference));
    inserted.buffer().Set(L"NodeID1", static_cast<int32_t>(values[0]));
    inserted.buffer().Set(L"NodeID2", static_cast<int32_t>(values[1]));
    inserted.buffer().Set(L"Weight", values[6]);
    inserted.buffer().Set(L"Time", values[7]);
    inserted.Insert();
  });
  inserted.Flush();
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
  CreateDumpClasses(*workspace, reference);
  const DumpPlace place{*workspace, folder, coordinates, reference};
  Quietly([&] { CopyNodes(place); });
  const std::pair<const wchar_t*, const wchar_t*> edge_files[] = {
      {L"edges.txt", L"Edges"}, {L"mst_edges.txt", L"MSTEdges"}, {L"rn_edges.txt", L"RNEdges"}};
  for (const auto& [file, name] : edge_files) Quietly([&] { CopyEdges(place, file, name); });
}

}  // namespace kovu::vrp
