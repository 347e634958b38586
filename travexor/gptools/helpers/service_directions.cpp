/*
 * Copies the direction points and lines of a routing service into a layer's two classes and turns
 * the service's ids in them into the layer's own. The rows come from a job's record sets or from a
 * route data archive, and both go through CopyDirections. After that, record sets have further id
 * fields replaced from the job's other outputs, while a closest-facility archive without facility
 * and incident ids has them filled from its stops. The routes must be copied first, since
 * `route_ids` is what links the directions to them.
 */
#include "travexor/gptools/helpers/service_directions.h"

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/helpers/service_route_data.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {
namespace {

/// The two types of direction points that lie at stops. From a facility, the second lies at the facility; to a
/// facility, at the incident.
constexpr int32_t kStopPoint = 50;
constexpr int32_t kOtherStopPoint = 51;

// The output positions in a kind's entry are used only after this check, so a kind without
// directions fails before the job's outputs are indexed.
const RoutingServiceKind& WithDirections(SolverKind kind) {
  const RoutingServiceKind& service = RoutingServiceKindOf(kind);
  if (!service.WritesDirections())
    throw HrException(E_UNEXPECTED, L"Only routes and closest facilities have directions of a service.");
  return service;
}

// The sources may be tables or cursors: the archive paths pass the tables themselves, the
// record-set path a search over each.
void CopyDirections(IUnknown* point_source, IUnknown* line_source, Table& points, Table& lines,
                    const ObjectIdMap& route_ids) {
  // Filled while the points load and read while the lines load, so the points must come first. If
  // route 3 became 12 and point 7 became 41, a line with RouteID 3 and DirectionPointID 7 is
  // stored with 12 and 41.
  ObjectIdMap point_ids;
  RowLoadOptions point_options{.source_to_new_ids = &point_ids, .first_remap = {&route_ids, L"RouteID"}};
  Check(FillClassRowsFromFeatureSet(&points, point_source, point_options));
  RowLoadOptions line_options{.first_remap = {&route_ids, L"RouteID"},
                              .second_remap = {&point_ids, L"DirectionPointID"}};
  Check(FillClassRowsFromFeatureSet(&lines, line_source, line_options));
}

Ref<Table> TableOf(const gp::JobOutput& output) {
  if (!output.table)
    throw HrException(E_UNEXPECTED, L"The service's output \"" + output.name + L"\" is no record set.");
  return output.table;
}

int RequiredField(const Table& table, std::wstring_view name) {
  const int index = table.FindField(name);
  if (index < 0)
    throw HrException(E_UNEXPECTED, L"\"" + table.Name() + L"\" has no field \"" + std::wstring(name) + L"\".");
  return index;
}

// Throws for an empty value instead of taking it as 0, which would pass for an id or a sequence.
int32_t RequiredInt(const Row& row, int field) {
  std::optional<int32_t> value = row.Value(field).TryInt32();
  if (!value) throw HrException(E_UNEXPECTED, L"A direction point has no " + row.GetFields()[field].name + L".");
  return *value;
}

Ref<Table> ArchiveTable(Workspace& archive, std::wstring_view name) {
  Ref<Table> table = archive.FindTable(name);
  if (!table) throw HrException(E_UNEXPECTED, L"The route data has no \"" + std::wstring(name) + L"\".");
  return table;
}

}  // namespace

void CopyDirectionResultFromRecordSets(const std::vector<gp::JobOutput>& outputs, AnalysisMapLayer& layer,
                                       const ObjectIdMap& route_ids) {
  Ref<Table> points = layer.DirectionPoints(), lines = layer.DirectionLines();
  if (!points || !lines) throw HrException(E_UNEXPECTED, L"The layer has no classes for directions.");
  CopyDirectionResultFromRecordSets(outputs, layer.Kind(), *points, *lines, route_ids);
}

void CopyDirectionResultFromRecordSets(const std::vector<gp::JobOutput>& outputs, SolverKind kind, Table& points,
                                       Table& lines, const ObjectIdMap& route_ids) {
  const RoutingServiceKind& service = WithDirections(kind);
  // This is the one check of the size. The positions of the points, the lines and each direction
  // key are indexed below without another, so `outputs_with_directions` must be greater than all
  // of them.
  if (outputs.size() < service.outputs_with_directions)
    throw HrException(E_UNEXPECTED, L"The service's job has too few outputs for directions.");
  Ref<Table> point_rows = TableOf(outputs[service.direction_points_output]);
  // Both tables are fetched before the copy, so a missing line output throws while the layer's
  // classes are still untouched.
  Ref<Table> line_rows = TableOf(outputs[service.direction_lines_output]);
  CopyDirections(point_rows->Search().get(), line_rows->Search().get(), points, lines, route_ids);
  std::vector<ServiceRekey> rekeys;
  for (const ServiceDirectionKey& key : service.direction_keys) {
    // The table is passed as a bare pointer; the job's output goes on holding it while the fields
    // are rekeyed.
    rekeys.push_back(
        {std::wstring(key.target_field), TableOf(outputs[key.output]).get(), std::wstring(key.source_field)});
  }
  RekeyFieldsFromServiceOutputs(points, rekeys);
}

void CopyDirectionResultToClasses(const std::filesystem::path& archive, Table& points, Table& lines,
                                  const ObjectIdMap& route_ids) {
  Ref<Workspace> workspace = OpenRouteDataWorkspace(archive);
  const Ref<Table> archive_points = ArchiveTable(*workspace, L"DirectionPoints");
  // Both archive tables are found before the copy begins, so an archive that lacks one of them
  // adds no points without their lines.
  CopyDirections(archive_points.get(), ArchiveTable(*workspace, L"DirectionLines").get(), points, lines, route_ids);
}

bool CopyDirectionResultToLocalFeatureClasses(const std::filesystem::path& archive, AnalysisMapLayer& layer,
                                              const ObjectIdMap& route_ids) {
  Ref<Table> points = layer.DirectionPoints(), lines = layer.DirectionLines();
  if (!points || !lines) throw HrException(E_INVALIDARG, L"The layer has no classes for directions.");
  Ref<Workspace> workspace = OpenRouteDataWorkspace(archive);
  const Ref<Table> archive_points = ArchiveTable(*workspace, L"DirectionPoints");
  CopyDirections(archive_points.get(), ArchiveTable(*workspace, L"DirectionLines").get(), *points, *lines, route_ids);
  // The fill edits the rows that the copy has just written, so it must come second. For a kind
  // whose stops are not facilities the first half is already true and nothing is filled.
  return !RoutingServiceKindOf(layer.Kind()).direction_stops_are_facilities ||
         FillClosestFacilityDirectionPointIds(*workspace, layer, route_ids);
}

// Goes over every row of `points`, not only those copied last, and must run once: a second run
// would take the replaced values for service ids and look them up again.
void RekeyFieldsFromServiceOutputs(Table& points, const std::vector<ServiceRekey>& rekeys) {
  struct Resolved {
    int target;
    Table* output;
    int source;
  };
  // All fields are resolved before the first row is changed, so a missing field or output throws
  // with the points as they were.
  std::vector<Resolved> resolved;
  for (const ServiceRekey& rekey : rekeys) {
    if (!rekey.output) throw HrException(E_INVALIDARG, L"No service output to key \"" + rekey.target_field + L"\" by.");
    resolved.push_back(
        {RequiredField(points, rekey.target_field), rekey.output, RequiredField(*rekey.output, rekey.source_field)});
  }
  Ref<Cursor> rows = points.Update();
  while (Ref<Row> row = rows->Next()) {
    for (const Resolved& entry : resolved) {
      // Reads the field as the entries before left it, so two entries must not share a target
      // field.
      std::optional<int64_t> service_id = row->Value(entry.target).TryInt64();
      if (!service_id) continue;
      // The value is the ObjectID of the output's row, which need not be its place among the rows.
      Ref<Row> source = entry.output->FindRow(*service_id);
      // An id without a row in the output stays as the service gave it.
      if (!source) continue;
      const Variant& value = source->Value(entry.source);
      // A StopID of 4 whose output row has 17 in the source field becomes 17; an empty or text
      // value there leaves the 4.
      if (value.IsInteger()) row->Set(entry.target, value);
    }
    row->Store();
  }
}

StopIdsByRouteAndSequence CollectStopIdsByRouteAndSequence(Table& archive_points, const ObjectIdMap& route_ids) {
  const int stop = RequiredField(archive_points, L"StopID");
  const int route = RequiredField(archive_points, L"RouteId");
  const int sequence = RequiredField(archive_points, L"Sequence");
  StopIdsByRouteAndSequence stops;
  for (Row& row : archive_points.Search()) {
    std::optional<int32_t> stop_id = row.Value(stop).TryInt32();
    // Points away from stops are passed over before their route and sequence are read, so gaps in
    // those fields do no harm here.
    if (!stop_id) continue;
    auto local_route = route_ids.find(RequiredInt(row, route));
    if (local_route == route_ids.end())
      throw HrException(E_UNEXPECTED, L"A direction point names a route that the service did not return.");
    // Keyed by the layer's route: if route 3 became 12, its point with sequence 2 and StopID 7 is
    // held as 7 under 12 and 2. A later point with the same route and sequence replaces the
    // earlier.
    stops[local_route->second][RequiredInt(row, sequence)] = *stop_id;
  }
  return stops;
}

bool FillClosestFacilityDirectionPointIds(Workspace& archive, AnalysisMapLayer& layer, const ObjectIdMap& route_ids) {
  if (!RoutingServiceKindOf(layer.Kind()).direction_stops_are_facilities) return false;
  Ref<Table> archive_points = ArchiveTable(archive, L"DirectionPoints");
  // Both fields must be there to skip the fill; an archive with only one of them is filled like
  // one with none.
  if (archive_points->FindField(L"FacilityID") >= 0 && archive_points->FindField(L"IncidentID") >= 0) return false;
  const StopIdsByRouteAndSequence stops = CollectStopIdsByRouteAndSequence(*archive_points, route_ids);
  Ref<Table> points = layer.DirectionPoints();
  if (!points) throw HrException(E_UNEXPECTED, L"The layer has no direction points.");
  const int facility = RequiredField(*points, L"FacilityID");
  const int incident = RequiredField(*points, L"IncidentID");
  const int route = RequiredField(*points, L"RouteId");
  const int sequence = RequiredField(*points, L"Sequence");
  const int type = RequiredField(*points, L"DirectionPointType");
  Ref<IRZSolver> solver = Get(&layer.Context(), &IRZContext::get_Solver);
  auto closest = As<IRZClosestFacilitySolver>(solver);
  if (!closest) throw HrException(E_INVALIDARG, L"The layer's solver finds no closest facilities.");
  const TravelDirection direction = Get(closest.get(), &IRZClosestFacilitySolver::get_TravelDirection);
  Ref<Cursor> rows = points->Update();
  while (Ref<Row> row = rows->Next()) {
    const int32_t point_type = RequiredInt(*row, type);
    if (point_type != kStopPoint && point_type != kOtherStopPoint) continue;
    // CopyDirections has already put the layer's own route id into this field, which is why the
    // stops are keyed by it and not by the service's.
    auto of_route = stops.find(RequiredInt(*row, route));
    if (of_route == stops.end()) throw HrException(E_UNEXPECTED, L"A direction point's route has no stops.");
    auto stop = of_route->second.find(RequiredInt(*row, sequence));
    if (stop == of_route->second.end()) throw HrException(E_UNEXPECTED, L"A direction point's stop is missing.");
    // Travelling from facilities, type 51 is at the facility and type 50 at the incident;
    // travelling to them, 50 is at the facility and 51 at the incident. Only the field that fits
    // is written, and the other keeps its value.
    const bool at_facility = (point_type == kOtherStopPoint) == (direction == TravelDirection::kFromFacility);
    row->Set(at_facility ? facility : incident, Variant(stop->second));
    row->Store();
  }
  // Tells that the archive lacked the ids, even when no point lay at a stop and no row was
  // changed.
  return true;
}

}  // namespace kovu
