// The outputs of a vehicle-routing or last-mile delivery job back into the rows of the layer.

#include <cmath>
#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/context/class_helper.h"

#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/analysis/solve/vrp_service_solve.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_route_data.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {
namespace {

/// What "StopType" says a stop of the job is.
enum class StopType : int32_t { kOrder = 0, kDepot = 1, kBreak = 2 };

/// The status of an order that a route serves: located, and nothing wrong with it.
constexpr int32_t kServedOrderStatus = 0;

// CopyAssignedStops copies these under the same name into orders, depots, breaks and depot visits.
// One list serves all four copiers, so a name added here applies to each of those classes.
constexpr std::wstring_view kStopResultFields[] = {L"ArriveCurbApproach",
                                                   L"ArriveTime",
                                                   L"ArriveTimeUTC",
                                                   L"DepartCurbApproach",
                                                   L"DepartTime",
                                                   L"DepartTimeUTC",
                                                   L"DistanceToNetworkInMeters",
                                                   L"FromPrevDistance",
                                                   L"FromPrevTravelTime",
                                                   L"RouteName",
                                                   L"Sequence",
                                                   L"SnapX",
                                                   L"SnapY",
                                                   L"SnapZ",
                                                   L"ViolationTime",
                                                   L"WaitTime"};

// Accepts a null, an integer or a floating-point value. A double counts only when it has no
// fraction and its magnitude fits: 2.0 gives 2, while 2.5 and 3e9 give nothing. Callers compare
// the result with a number directly, and an empty optional equals no number, so a null
// "AssignmentRule" is not mistaken for 0.
std::optional<int32_t> IntegerOf(const Variant& value) {
  if (!value.HasValue()) return std::nullopt;
  if (value.IsInteger()) return value.ToInt32();
  const std::optional<double> number = value.TryDouble();
  // NaN fails the floor comparison because it equals nothing, and infinity fails the magnitude
  // test. Both tests must come before the cast, since converting an out-of-range double to an
  // integer is undefined behaviour.
  if (!number || *number != std::floor(*number) || std::abs(*number) > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*number);
}

int32_t SourceId(const Row& row) { return row.Id32(); }

/// A stop of the job: its type and the ObjectID of the layer's row it came from; none for a row to pass over.
std::optional<std::pair<StopType, int32_t>> StopOf(const Row& row, const RecordSetAccessor& source) {
  const int type_field = source.FindFieldIndex(L"StopType");
  const int origin_field = source.FindFieldIndex(L"ORIG_FID");
  // A source without either field gives no stop for any of its rows, so callers pass over all of
  // them and no error is raised.
  if (type_field < 0 || origin_field < 0) return std::nullopt;
  const auto type = IntegerOf(row.Value(type_field));
  const auto origin = IntegerOf(row.Value(origin_field));
  // The range check has to precede the cast. A StopType of 3 would match no enumerator, and
  // CopyAssignedStops, which treats whatever is neither order nor depot as a break, would then
  // write to the wrong class. An origin of 0 or less is refused too.
  if (!type || !origin || *origin <= 0 || *type < 0 || *type > 2) return std::nullopt;
  return std::pair{static_cast<StopType>(*type), *origin};
}

// Searches by the ID field name that the table itself reports. An accessor without a table gives
// an empty holder, which callers handle just like a row that is not there.
TargetRowHolder FindById(const RecordSetAccessor& target, int32_t id) {
  if (!target.GetTable()) return {};
  return target.FindRowForUpdate(target.GetTable()->IdFieldName(), id);
}

/// What CopyNamedRows does besides copying.
struct NamedRowCopy {
  /// Passes over target routes whose "AssignmentRule" excludes them.
  bool skip_excluded_routes = false;
  /// The key map learns which target row each source row updated.
  bool record_keys = false;
};

/// Updates, for each source row, the first target row of its name.
void CopyNamedRows(RecordSetAccessor& target, const RecordSetAccessor& source, const RecordSetFieldCopier& copier,
                   NamedRowCopy copy) {
  const int name_field = source.FindFieldIndex(L"Name");
  const int rule_field = target.FindFieldIndex(L"AssignmentRule");
  if (name_field < 0) return;
  for (Row& row : source.OpenReadCursor()) {
    const Variant& name = row.Value(name_field);
    const std::wstring text = name.HasValue() ? name.ToString() : std::wstring();
    // Null and empty names are treated alike. Skipping them keeps an unnamed source row from being
    // matched with an unnamed target row.
    if (text.empty()) continue;
    TargetRowHolder found = target.FindRowForUpdate(L"Name", text);
    // A source row whose name the target lacks is dropped; this function only updates rows and
    // inserts none.
    if (!found) continue;
    // Only a rule of exactly 0 excludes a route; a null rule or a target without the field lets
    // the update go on. The test comes before UpdateHeldRow, so an excluded route also stays out
    // of the key map.
    if (copy.skip_excluded_routes && rule_field >= 0 && IntegerOf(found.row->Value(rule_field)) == 0) continue;
    const int32_t id = SourceId(row);
    copier.Apply(row, found);
    // The recorded pair links the service's ObjectID to the updated row. CopyVRPDirections depends
    // on it later, when it turns the service's route and order IDs into those of the layer.
    target.UpdateHeldRow(found, copy.record_keys ? std::optional(id) : std::nullopt);
  }
}

// Replaces the whole content of the target instead of matching rows, so nothing from an earlier
// solve survives, even when the source is empty.
void ReplaceClassRows(RecordSetAccessor& target, const RecordSetAccessor& source, std::optional<LocalDate> today) {
  RecordSetFieldCopier copier(target, source, today);
  copier.AddRemainingSameNameCopies();
  // The cursor is opened before the target is emptied: if opening it throws, the old rows are
  // still there.
  const Ref<Cursor> rows = source.OpenReadCursor();
  target.DeleteAllRows();
  for (Row& row : rows) {
    TargetRowHolder buffer = target.CreateInsertRow();
    if (!buffer) return;
    copier.Apply(row, buffer);
    target.InsertHeldRow(buffer, std::nullopt);
  }
}

// Updates the layer's routes by name, then fetches the route data if the job made any. The cost,
// time and distance fields are copied only after a successful solve, while the violated
// constraints are copied either way, so a failed solve can still show what stood in its way.
void CopyVRPRoutes(VRPServiceSolveState& state, const ServiceConnectionContext& connection, const Ref<Table>& routes,
                   const Ref<Table>& out_routes) {
  RecordSetAccessor target(routes), source(out_routes);
  RecordSetFieldCopier copier(target, source, state.today);
  if (state.job_succeeded) {
    copier.AddSameNameCopies({L"DistanceCost", L"EndTime", L"EndTimeUTC", L"OrderCount", L"OvertimeCost",
                              L"RegularTimeCost", L"RenewalCount", L"StartTime", L"StartTimeUTC",
                              L"TotalBreakServiceTime", L"TotalCost", L"TotalDistance", L"TotalOrderServiceTime",
                              L"TotalRenewalServiceTime", L"TotalTime", L"TotalTravelTime", L"TotalViolationTime",
                              L"TotalWaitTime"});
  }
  copier.AddViolatedConstraintFields();
  const auto location = state.output_file_urls.find(L"out_route_data");
  const bool has_route_data = location != state.output_file_urls.end();
  // The key map is needed only to translate route IDs in the downloaded directions, so it is
  // recorded only when the job lists a route data output.
  CopyNamedRows(target, source, copier, {.skip_excluded_routes = true, .record_keys = has_route_data});
  // An output can be listed with an empty location, which means there is nothing to fetch. The
  // target is passed on, not a new accessor, because it holds the keys just recorded by
  // CopyNamedRows.
  if (has_route_data && !location->second.empty() && state.job_succeeded)
    DownloadJobRouteData(state, connection, location->second, target, true);
}

// Writes the stops of the routes back in one pass. Each row updates the order, depot or break it
// came from, and a depot stop also adds a row to the depot visits, so a depot visited by three
// routes gives three visits but is itself updated three times, the last row's values remaining.
void CopyAssignedStops(VRPServiceSolveState& state, RecordSetAccessor& orders, RecordSetAccessor& depots,
                       RecordSetAccessor& visits, RecordSetAccessor& breaks, const RecordSetAccessor& source) {
  RecordSetFieldCopier visit_copier(visits, source, state.today);
  visit_copier.AddCrossNameCopy(L"DepotName", L"Name");
  // One list value of the stop is spread over nine numbered fields, so their order here decides
  // which quantity lands in which field.
  visit_copier.AddUnpackedList(
      {L"LoadedQuantity_1", L"LoadedQuantity_2", L"LoadedQuantity_3", L"LoadedQuantity_4", L"LoadedQuantity_5",
       L"LoadedQuantity_6", L"LoadedQuantity_7", L"LoadedQuantity_8", L"LoadedQuantity_9"},
      L"PickupQuantities");
  visit_copier.AddUnpackedList({L"UnloadedQuantity_1", L"UnloadedQuantity_2", L"UnloadedQuantity_3",
                                L"UnloadedQuantity_4", L"UnloadedQuantity_5", L"UnloadedQuantity_6",
                                L"UnloadedQuantity_7", L"UnloadedQuantity_8", L"UnloadedQuantity_9"},
                               L"DeliveryQuantities");
  RecordSetFieldCopier order_copier(orders, source, state.today);
  // These orders were placed on a route, so violations left by an earlier solve are blanked
  // instead of staying beside the new results.
  order_copier.AddNullFill(
      {L"ViolatedConstraint_1", L"ViolatedConstraint_2", L"ViolatedConstraint_3", L"ViolatedConstraint_4"});
  RecordSetFieldCopier depot_copier(depots, source, state.today);
  RecordSetFieldCopier break_copier(breaks, source, state.today);
  for (RecordSetFieldCopier* copier : {&order_copier, &depot_copier, &break_copier, &visit_copier})
    for (std::wstring_view field : kStopResultFields) copier->AddSameNameCopies({field});

  // An order among the routes' stops was served; a service that gives no status of its own says so by placing it.
  const int order_status = source.FindFieldIndex(L"Status") < 0 ? orders.FindFieldIndex(L"Status") : -1;
  const Ref<Cursor> rows = source.OpenReadCursor();
  // The visits are rebuilt from nothing, whereas the other three classes keep their rows and are
  // updated in place. The source cursor is already open by now, so a failure to open it costs no
  // rows.
  visits.DeleteAllRows();
  for (Row& row : rows) {
    const auto stop = StopOf(row, source);
    if (!stop) continue;
    const auto [type, origin] = *stop;
    if (type == StopType::kDepot) {
      // Every visit of a depot is a row, found depot or not.
      if (TargetRowHolder visit = visits.CreateInsertRow()) {
        visit_copier.Apply(row, visit);
        visits.InsertHeldRow(visit, std::nullopt);
      }
    }
    RecordSetAccessor& target = type == StopType::kOrder ? orders : type == StopType::kDepot ? depots : breaks;
    const RecordSetFieldCopier& copier = type == StopType::kOrder   ? order_copier
                                         : type == StopType::kDepot ? depot_copier
                                                                    : break_copier;
    // The row may be missing from the layer. For a depot this comes after its visit was inserted,
    // so only the update of the depot is skipped.
    TargetRowHolder found = FindById(target, origin);
    if (!found) continue;
    copier.Apply(row, found);
    // The index is -1 when the service sends a Status field or the orders have none, and then
    // nothing is set here.
    if (type == StopType::kOrder && order_status >= 0) found.row->Set(order_status, Variant(kServedOrderStatus));
    target.UpdateHeldRow(found, std::nullopt);
  }
}

// Handles stops that no route serves, matching orders and depots by ObjectID. Two copiers exist
// for orders because those the user excluded must not receive violated constraints. After a failed
// solve, Status is not registered with any copier.
void CopyUnassignedStops(VRPServiceSolveState& state, RecordSetAccessor& orders, RecordSetAccessor& depots,
                         const RecordSetAccessor& source) {
  RecordSetFieldCopier with_constraints(orders, source, state.today);
  RecordSetFieldCopier without_constraints(orders, source, state.today);
  RecordSetFieldCopier depot_copier(depots, source, state.today);
  if (state.job_succeeded) {
    for (RecordSetFieldCopier* copier : {&with_constraints, &without_constraints, &depot_copier})
      copier->AddSameNameCopies({L"Status"});
  }
  with_constraints.AddViolatedConstraintFields();
  const int route_name = orders.FindFieldIndex(L"RouteName");
  const int sequence = orders.FindFieldIndex(L"Sequence");
  const int rule = orders.FindFieldIndex(L"AssignmentRule");

  for (Row& row : source.OpenReadCursor()) {
    const auto stop = StopOf(row, source);
    // Breaks are passed over here, so the function needs no accessor for them.
    if (!stop || stop->first == StopType::kBreak) continue;
    const auto [type, origin] = *stop;
    RecordSetAccessor& target = type == StopType::kOrder ? orders : depots;
    TargetRowHolder found = FindById(target, origin);
    if (!found) continue;
    if (type == StopType::kDepot) {
      depot_copier.Apply(row, found);
    } else {
      // The rule is read from the layer's row, not from the job's. As in CopyNamedRows, only 0
      // excludes and a null does not.
      const bool excluded = rule >= 0 && IntegerOf(found.row->Value(rule)) == 0;
      if (state.job_succeeded && !excluded) {
        // An order left out of the new solution may still carry the route and position of an
        // earlier one, so both are cleared. They go together or not at all: if any of the three
        // fields is missing, neither is touched.
        if (route_name >= 0 && sequence >= 0 && rule >= 0) {
          found.row->SetNull(route_name);
          found.row->SetNull(sequence);
        }
        with_constraints.Apply(row, found);
      } else {
        // After a successful solve, an excluded order gets its Status here but keeps its RouteName
        // and Sequence.
        without_constraints.Apply(row, found);
      }
    }
    target.UpdateHeldRow(found, std::nullopt);
  }
}

// Takes the class from the analysis context and not from the state's local tables, where a table
// of the layer takes precedence. A missing class is an error, because the route data would have
// nothing to be attached to.
Ref<Table> RoutesClass(const VRPServiceSolveState& state) {
  const Ref<INamedSet> classes = Get(state.context, &IRZContext::get_Classes);
  Ref<Table> routes = classes ? As<Table>(Get(classes, &INamedSet::get_ItemByName, L"Routes")) : nullptr;
  if (!routes) throw HrException(E_UNEXPECTED, L"The analysis has no class \"Routes\".");
  return routes;
}

// Fills the layer's directions from an unpacked route data database. The routes accessor must
// already hold the keys recorded by CopyNamedRows, since route IDs are translated through it.
void CopyRouteDataDirections(VRPServiceSolveState& state, Workspace& database, const RecordSetAccessor& routes) {
  const Ref<Table> points = database.OpenTable(L"DirectionPoints");
  const Ref<Table> lines = database.OpenTable(L"DirectionLines");
  (void)database.OpenTable(L"Stops");  // a route data database always has its stops
  const Ref<Table> layer_points = state.layer->DirectionPoints();
  const Ref<Table> layer_lines = state.layer->DirectionLines();
  // Lines refer to points, so without points on either side nothing is copied and the existing
  // directions stay as they are.
  if (!layer_points || !points) return;
  RecordSetAccessor points_target(layer_points), lines_target(layer_lines);
  RecordSetAccessor points_source(points), lines_source(lines);
  // The route data names orders and breaks by their place among the rows that were sent.
  RecordSetAccessor orders(state.GetLocalTable(L"Orders")), breaks(state.GetLocalTable(L"Breaks"));
  // Both indexes must exist before CopyVRPDirections runs, as it translates OrderID and BreakID
  // through these accessors. The last-mile path needs no such index, because its orders carry a
  // key map recorded while their rows were copied.
  orders.BuildRowNumberIndex();
  breaks.BuildRowNumberIndex();
  CopyVRPDirections(points_target, lines_target, points_source, lines_source, routes, orders, &breaks, state.today);
}

}  // namespace

// Replaces all direction points and lines and translates their references to the layer's own rows.
// The accessors for routes, orders and breaks must come with their key maps or row indexes ready;
// breaks may be null, and BreakID then gets no remapping.
void CopyVRPDirections(RecordSetAccessor& points_target, RecordSetAccessor& lines_target,
                       const RecordSetAccessor& points_source, const RecordSetAccessor& lines_source,
                       const RecordSetAccessor& routes, const RecordSetAccessor& orders,
                       const RecordSetAccessor* breaks, std::optional<LocalDate> today) {
  RecordSetFieldCopier points(points_target, points_source, today);
  points.AddCrossNameCopies(
      {{L"StopID", L"StopOID"}, {L"FacilityID", L"FacilityOID"}, {L"IncidentID", L"IncidentOID"}});
  // The specific rules for ID fields are added ahead of the general same-name copies, so that
  // these fields are translated and not simply carried over.
  points.AddKeyRemapping(L"RouteID", routes);
  points.AddKeyRemapping(L"OrderID", orders);
  if (breaks) points.AddKeyRemapping(L"BreakID", *breaks);
  points.AddRemainingSameNameCopies();
  const Ref<Cursor> point_rows = points_source.OpenReadCursor();
  points_target.DeleteAllRows();
  if (points_target.GetTable()) {
    for (Row& row : point_rows) {
      TargetRowHolder buffer = points_target.CreateInsertRow();
      points.Apply(row, buffer);
      // Inserting gives the point a new ObjectID. Recording the old one beside it is what lets the
      // lines find their point: if source point 7 becomes row 1, a line that names 7 must end up
      // naming 1.
      points_target.InsertHeldRow(buffer, SourceId(row));
    }
  }

  RecordSetFieldCopier lines(lines_target, lines_source, today);
  // This uses the keys recorded by the loop above, so the points have to be inserted before any
  // line is copied.
  lines.AddKeyRemapping(L"DirectionPointID", points_target);
  lines.AddKeyRemapping(L"RouteID", routes);
  lines.AddRemainingSameNameCopies();
  const Ref<Cursor> line_rows = lines_source.OpenReadCursor();
  lines_target.DeleteAllRows();
  for (Row& row : line_rows) {
    TargetRowHolder buffer = lines_target.CreateInsertRow();
    if (!buffer) return;
    lines.Apply(row, buffer);
    lines_target.InsertHeldRow(buffer, std::nullopt);
  }
}

// Fetches the archive and attaches it to the routes class. With `unpack` set, it also opens the
// archive and copies the directions from it; without it, the caller supplies directions from
// elsewhere, as the last-mile path does.
void DownloadJobRouteData(VRPServiceSolveState& state, const ServiceConnectionContext& connection,
                          std::wstring_view location, RecordSetAccessor& routes, bool unpack) {
  if (!connection.server) throw HrException(E_UNEXPECTED, L"The job has no server to fetch its route data from.");
  // A folder of our own, under a name of our own: nothing of the address becomes a local path.
  const TemporaryFolder folder;
  // The folder is declared before the database reference below. Locals are destroyed in reverse
  // order, so that reference is released before the folder goes.
  const std::filesystem::path archive = folder.path() / "RouteData.zip";
  connection.server->Download(location, archive);
  if (!routes.GetTable()) throw HrException(E_UNEXPECTED, L"The layer has no routes to keep the route data with.");
  // An archive is checked whole, and refused, before the routes keep it.
  const Ref<Workspace> database = unpack ? OpenRouteDataWorkspace(archive) : nullptr;
  Check(Make<RZClassHelper>()->SetRouteData(RoutesClass(state).get(), PathText(archive)));
  if (database) CopyRouteDataDirections(state, *database, routes);
}

// Copies whatever the job returned, class by class, and tolerates missing outputs. The success
// flag is settled first because the copying functions branch on it.
void CopyVRPServiceResults(VRPServiceSolveState& state, const ServiceConnectionContext& connection) {
  // The map gives the place of the output among the job's results: a place of 2 needs at least
  // three results. If the output is absent, out of range or not a boolean, the flag keeps the
  // value it had.
  if (const auto place = state.output_parameters.find(L"solve_succeeded"); place != state.output_parameters.end())
    if (place->second < connection.job_results.size())
      if (const Json& value = connection.job_results[place->second].value; value.IsBool())
        state.job_succeeded = value.AsBool();
  const auto has = [&](std::wstring_view name) { return state.local_tables.contains(name); };
  const auto output = [&](std::wstring_view name) {
    const auto found = state.service_record_sets.find(name);
    return found == state.service_record_sets.end() ? Ref<Table>() : found->second;
  };
  if (has(L"Routes") && output(L"out_routes"))
    CopyVRPRoutes(state, connection, state.GetLocalTable(L"Routes"), output(L"out_routes"));
  // Routes are handled above on their own, but the stops touch these four classes together, so one
  // missing class skips all of them.
  if (!has(L"Orders") || !has(L"DepotVisits") || !has(L"Depots") || !has(L"Breaks")) return;
  RecordSetAccessor orders(state.GetLocalTable(L"Orders")), depots(state.GetLocalTable(L"Depots"));
  RecordSetAccessor visits(state.GetLocalTable(L"DepotVisits")), breaks(state.GetLocalTable(L"Breaks"));
  // Assigned stops are trusted only after a successful solve, whereas the unassigned ones below
  // are read either way.
  if (state.job_succeeded && output(L"out_stops"))
    CopyAssignedStops(state, orders, depots, visits, breaks, RecordSetAccessor(output(L"out_stops")));
  if (output(L"out_unassigned_stops"))
    CopyUnassignedStops(state, orders, depots, RecordSetAccessor(output(L"out_unassigned_stops")));
}

void CopyLastMileDeliveryServiceResults(VRPServiceSolveState& state, const ServiceConnectionContext& connection) {
  RecordSetAccessor orders(state.GetLocalTable(L"Orders")), depots(state.GetLocalTable(L"Depots"));
  RecordSetAccessor routes(state.GetLocalTable(L"Routes")), visits(state.GetLocalTable(L"DepotVisits"));
  // GetServiceRecordSet throws when an output is missing. All four are fetched before the first
  // row is written, so an incomplete result leaves the layer's rows unchanged.
  const RecordSetAccessor out_orders(state.GetServiceRecordSet(L"output_orders"));
  const RecordSetAccessor out_depots(state.GetServiceRecordSet(L"output_depots"));
  const RecordSetAccessor out_routes(state.GetServiceRecordSet(L"output_routes"));
  const RecordSetAccessor out_visits(state.GetServiceRecordSet(L"output_depot_visits"));

  for (auto [target, source] : {std::pair{&orders, &out_orders}, {&depots, &out_depots}}) {
    RecordSetFieldCopier copier(*target, *source, state.today);
    copier.AddRemainingSameNameCopies();
    // Orders and depots are matched by name, unlike in the vehicle-routing path, which uses
    // ObjectIDs. The keys recorded for orders serve the directions further down.
    CopyNamedRows(*target, *source, copier, {.record_keys = true});
  }
  RecordSetFieldCopier route_copier(routes, out_routes, state.today);
  route_copier.AddRemainingSameNameCopies();
  CopyNamedRows(routes, out_routes, route_copier, {.skip_excluded_routes = true, .record_keys = true});
  ReplaceClassRows(visits, out_visits, state.today);

  const auto directions = As<IRZSolverDirectionsDefinition>(state.solver);
  // Everything after this concerns directions, so a solver that does not offer them or has them
  // switched off ends here with its results already copied.
  if (!directions || !Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) return;
  const auto location = state.output_file_urls.find(L"output_route_data");
  if (location == state.output_file_urls.end())
    throw HrException(E_UNEXPECTED, Message::ServiceParameterMissing(L"output_route_data"));
  // The archive is only attached, not unpacked, because this service also returns its directions
  // as record sets, which are copied below.
  DownloadJobRouteData(state, connection, location->second, routes, false);
  const Ref<Table> layer_points = state.layer->DirectionPoints();
  const Ref<Table> layer_lines = state.layer->DirectionLines();
  if (!layer_points || !layer_lines) return;
  RecordSetAccessor points_target(layer_points), lines_target(layer_lines);
  // Routes and orders bring the key maps recorded above. No breaks are passed, so BreakID is not
  // remapped.
  CopyVRPDirections(
      points_target, lines_target, RecordSetAccessor(state.GetServiceRecordSet(L"output_direction_points")),
      RecordSetAccessor(state.GetServiceRecordSet(L"output_direction_lines")), routes, orders, nullptr, state.today);
}

}  // namespace kovu
