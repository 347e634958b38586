// The values and record sets that a vehicle-routing or last-mile delivery job is sent.

#include <cmath>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/network/travel_mode.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/base/weekday_dates.h"
#include "travexor/gptools/analysis/solve/vrp_service_solve.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/schema/words.h"

namespace kovu {
namespace {

// Three bands replace a continuous factor: 10 and above is High, 0 and below is Low, and whatever
// lies between is Medium, so 0.5 and 9.9 give the same word. A factor whose getter failed arrives
// as 0 and is sent as Low.
std::wstring_view PenaltyKeyword(double factor) {
  if (factor >= 10.0) return L"High";
  if (factor <= 0.0) return L"Low";
  return L"Medium";
}

// The task has one word for true shapes, the measured one, so a layer that asks for true shapes
// without measures sends the same word as one that asks for them. Values not named here fall to
// None.
std::wstring_view LastMileRouteShapeKeyword(OutputLineType shape) {
  switch (shape) {
    case OutputLineType::kStraight:
      return L"Straight Line";
    case OutputLineType::kTrueShape:
    case OutputLineType::kTrueShapeWithMeasure:
      return L"True Shape with Measures";
    default:
      return L"None";
  }
}

/// A getter that fails leaves the value that the type starts with.
template <class Interface, class Value, class... Args>
Value Read(const Ref<Interface>& object, HRESULT (Interface::*getter)(Value*, Args...), Args... args) {
  // The braces matter: a null object skips the call, and the caller then gets zero, false or an
  // empty value instead of an undefined one. This lets callers pass the result of As directly,
  // without testing whether the solver has the interface.
  Value value{};
  if (object) (void)(object.get()->*getter)(&value, args...);
  return value;
}

/// Sets an optional parameter of the vehicle-routing task; one that the task lacks is passed over.
void SetIfPresent(VRPServiceSolveState& state, std::wstring_view name, Json value) {
  // With true as its second argument the lookup gives null for a parameter that the task does not
  // have. SetRequired passes false and uses the result without a test.
  if (Json* parameter = state.GetServiceParameterValue(name, true)) *parameter = std::move(value);
}
/// Sets a parameter that the last-mile task must have.
void SetRequired(VRPServiceSolveState& state, std::wstring_view name, Json value) {
  *state.GetServiceParameterValue(name, false) = std::move(value);
}

using Setter = void (*)(VRPServiceSolveState&, std::wstring_view, Json);

/// What both tasks take alike: the travel mode, time zones, locating, directions and overrides.
void SetSharedParameters(VRPServiceSolveState& state, Setter set) {
  // Checked before the first parameter is set, since the travel mode is dereferenced just below
  // and neither task is sent a request without one.
  if (!state.travel_mode) throw HrException(E_UNEXPECTED, L"The layer's solver has no travel mode.");
  Json mode = Json::Object();
  // The mode is sent as a string that contains JSON, not as a nested object, hence the
  // serialization to text and the second wrapping. The locate settings and the overrides travel in
  // the same way.
  state.travel_mode->SerializeJSON(mode, nullptr);
  set(state, L"travel_mode", Json(mode.ToString()));
  // A solver that is not time-aware reads as false here, so its time fields are sent as local to
  // their places.
  const bool utc =
      Read(As<IRZTimeAwareSolverSettings>(state.solver), &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC);
  set(state, L"time_zone_usage_for_time_fields", Json(utc ? L"UTC" : L"GEO_LOCAL"));
  const Json locate = Get(Require<IRZContextImpl>(state.context), &IRZContextImpl::GetLocateSettingsJSON, true);
  set(state, L"locate_settings", Json(locate.ToString()));
  set(state, L"ignore_invalid_order_locations",
      Json(Read(state.settings, &IRZSolverDefinition::get_IgnoreInvalidLocations)));
  // This one flag drives both the directions and the saved route data. A solver without the
  // interface leaves the pointer null, which reads as not enabled.
  const auto directions = As<IRZSolverDirectionsDefinition>(state.solver);
  const bool enabled = Read(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled);
  set(state, L"populate_directions", Json(enabled));
  set(state, L"save_route_data", Json(enabled));
  // Without directions the language parameter is left as it stood, even for the last-mile task,
  // whose other shared parameters are set in each request.
  if (enabled)
    set(state, L"directions_language", Json(Read(directions, &IRZSolverDirectionsDefinition::get_DirectionsLanguage)));
}

// The flag is turned round for the lookup, which asks whether a parameter may be absent. The
// vehicle-routing request passes false and skips a task without overrides; the last-mile request
// passes true and demands the parameter.
void SetOverrides(VRPServiceSolveState& state, bool required) {
  if (Json* value = state.GetServiceParameterValue(L"overrides", !required)) WriteOverridesParameter(state, *value);
}

/// The weekday-only dates of the solver made the first such day from today on.
double ResolvedDefaultDate(const VRPServiceSolveState& state, double date) {
  // The order counts: the date is first brought into the generic weekday form, and the test then
  // looks at that form. Without a current day in the state, a weekday-only date is passed on
  // unresolved.
  date = WeekdayToGenericDate(date);
  if (state.today && IsWeekdayOnlyDate(date)) date = ResolveWeekdayOnlyDate(*state.today, date);
  return date;
}

/// The barrier's cost of the travel mode's time or distance attribute, in the request's units.
void AddBarrierCost(RecordSetFieldCopier& copier, const std::optional<ServiceAttribute>& attribute, Units request_units,
                    std::wstring_view additional, std::wstring_view scaled) {
  // A travel mode without this kind of attribute adds no mapping, so the caller need not test for
  // it.
  if (!attribute) return;
  const std::wstring field = Prefixed(kAttrPrefix, attribute->name);
  // One field of the layer feeds two fields of the record set, the added cost and the scale
  // factor. The mappings name the target first and the source second.
  copier.AddCrossNameCopy(additional, field);
  copier.AddCrossNameCopy(scaled, field);
  // Both units must be of the same kind, time with time or length with length. For other pairs the
  // cost is copied as it is.
  const bool convertible = (IsTimeUnit(attribute->units) && IsTimeUnit(request_units)) ||
                           (IsLengthUnit(attribute->units) && IsLengthUnit(request_units));
  // Only the added cost is converted, since a factor has no unit. With an attribute in minutes and
  // a request in hours the multiplier is 1/60, so an added cost of 30 is sent as 0.5, while a
  // factor of 2 stays 2.
  if (convertible) copier.AddScaling(additional, ConvertUnits(1.0, attribute->units, request_units));
}

/// The service's word for the layer's distance field units. It has none for the small units, and values sent in them
/// under another unit's word would come back in that unit.
Json ServiceDistanceUnits(Units units) {
  // The empty fallback makes a unit without a word detectable. The length test is needed as well,
  // because time units have words too and would otherwise pass as distances.
  const std::wstring_view keyword = UnitsToKeyword(units, {});
  if (keyword.empty() || !IsLengthUnit(units)) {
    throw HrException(E_INVALIDARG, Format(L"A routing service measures distances in Miles, Kilometers, Feet, Yards, "
                                           L"Meters or NauticalMiles, not in {}.",
                                           KeywordOf(UnitNames, units)));
  }
  return Json(keyword);
}

// Counts from 1 to 9, so the stem Capacity gives Capacity_1 to Capacity_9. The names must match
// the numbered fields of the layer's classes.
std::vector<std::wstring> Numbered(std::wstring_view stem) {
  std::vector<std::wstring> names;
  for (int i = 1; i <= 9; ++i) names.push_back(std::wstring(stem) + L"_" + std::to_wstring(i));
  return names;
}

/// The local table and the record set of a class, when the state has both.
std::optional<std::pair<Table*, Table*>> ClassAndRecordSet(const VRPServiceSolveState& state, std::wstring_view name) {
  // A class missing on either side gives no pair, and the callers then leave it out of the
  // request. The pointers are borrowed from the state, so they must not outlive its maps. The
  // local table comes first, the record set second.
  const auto local = state.local_tables.find(name);
  const auto record_set = state.service_record_sets.find(name);
  if (local == state.local_tables.end() || record_set == state.service_record_sets.end()) return std::nullopt;
  return std::pair{local->second.get(), record_set->second.get()};
}

}  // namespace

// Returns false and leaves the value untouched when the solver has no overrides or only an empty
// object, so a default already in the parameter survives.
bool WriteOverridesParameter(const VRPServiceSolveState& state, Json& value) {
  const std::wstring overrides = ToJsonText(state.solver.get());
  if (overrides.empty() || overrides == L"{}") return false;
  value = Json(overrides);
  return true;
}

// The last step of each record set writer here: the copier must have all its mappings before this
// call, since it is applied unchanged to each row.
void CopyRowsToRecordSet(const RecordSetFieldCopier& copier, Table& record_set, Table& table) {
  for (Row& row : table.Search()) {
    // A fresh buffer for each row keeps a field that the copier does not fill from carrying over
    // the value of the row before.
    TargetRowHolder buffer{record_set.CreateRowBuffer(), true};
    copier.Apply(row, buffer);
    // The results name the rows they came from by these IDs.
    buffer.row->SetId(row.Id32());
    // The insert has to keep the ID set above. If source rows 4 and 9 were renumbered 1 and 2, the
    // results could no longer be matched to the layer's rows.
    record_set.InsertKeepingId(*buffer.row);
  }
}

// Joins two tables of the layer into one record set: each order becomes one row, with its
// specialties and its numbered quantities folded into list fields.
void WriteOrdersRecordSet(const VRPServiceSolveState& state, Table& record_set, Table& orders, Table& specialties) {
  RecordSetAccessor target(&record_set), source(&orders), related(&specialties);
  RecordSetFieldCopier copier(target, source, state.today);
  copier.AddSameNameCopies({L"Name", L"ServiceTime", L"InboundArriveTime", L"OutboundDepartTime", L"Revenue",
                            L"AssignmentRule", L"RouteName", L"Sequence", L"CurbApproach", L"TimeWindowStart2",
                            L"TimeWindowEnd2", L"MaxViolationTime2"});
  // Target name first, then source: the record set numbers the first time window, while the
  // layer's class does not. The second window has the same name on both sides and is therefore in
  // the list above.
  copier.AddCrossNameCopies({{L"TimeWindowStart1", L"TimeWindowStart"},
                             {L"TimeWindowEnd1", L"TimeWindowEnd"},
                             {L"MaxViolationTime1", L"MaxViolationTime"}});
  // Specialties are rows of a table of their own, tied to their order by the order's name rather
  // than by an ID.
  copier.AddSpecialtyList(related, L"OrderName");
  copier.AddPackedList(L"DeliveryQuantities", Numbered(L"DeliveryQuantity"));
  copier.AddPackedList(L"PickupQuantities", Numbered(L"PickupQuantity"));
  CopyRowsToRecordSet(copier, record_set, orders);
}

void WriteDepotsRecordSet(const VRPServiceSolveState& state, Table& record_set, Table& depots) {
  RecordSetAccessor target(&record_set), source(&depots);
  RecordSetFieldCopier copier(target, source, state.today);
  copier.AddSameNameCopies(
      {L"Name", L"TimeWindowStart2", L"TimeWindowEnd2", L"CurbApproach", L"Bearing", L"BearingTol", L"NavLatency"});
  copier.AddCrossNameCopies({{L"TimeWindowStart1", L"TimeWindowStart"}, {L"TimeWindowEnd1", L"TimeWindowEnd"}});
  CopyRowsToRecordSet(copier, record_set, depots);
}

// Works as the orders' writer does, but ties specialties by RouteName and packs Capacity_1 to
// Capacity_9 into the one field Capacities.
void WriteRoutesRecordSet(const VRPServiceSolveState& state, Table& record_set, Table& routes, Table& specialties) {
  RecordSetAccessor target(&record_set), source(&routes), related(&specialties);
  RecordSetFieldCopier copier(target, source, state.today);
  copier.AddSameNameCopies({L"Name", L"StartDepotName", L"EndDepotName", L"StartDepotServiceTime",
                            L"EndDepotServiceTime", L"EarliestStartTime", L"LatestStartTime", L"ArriveDepartDelay",
                            L"FixedCost", L"CostPerUnitTime", L"CostPerUnitDistance", L"OvertimeStartTime",
                            L"CostPerUnitOvertime", L"MaxOrderCount", L"MaxTotalTime", L"MaxTotalTravelTime",
                            L"MaxTotalDistance", L"AssignmentRule"});
  copier.AddSpecialtyList(related, L"RouteName");
  copier.AddPackedList(L"Capacities", Numbered(L"Capacity"));
  CopyRowsToRecordSet(copier, record_set, routes);
}

// For classes whose fields have the same names on both sides. It does nothing when the layer or
// the task lacks the class, so the caller can name classes without testing for them.
void WriteClassRecordSet(const VRPServiceSolveState& state, std::wstring_view class_name,
                         std::initializer_list<std::wstring_view> fields) {
  const auto pair = ClassAndRecordSet(state, class_name);
  if (!pair) return;
  const auto [table, record_set] = *pair;
  RecordSetAccessor target(record_set), source(table);
  RecordSetFieldCopier copier(target, source, state.today);
  copier.AddSameNameCopies(fields);
  CopyRowsToRecordSet(copier, *record_set, *table);
}

void WriteBarriersRecordSet(const VRPServiceSolveState& state, std::wstring_view class_name) {
  const auto pair = ClassAndRecordSet(state, class_name);
  if (!pair) return;
  const auto [table, record_set] = *pair;
  RecordSetAccessor target(record_set), source(table);
  RecordSetFieldCopier copier(target, source, std::nullopt);
  // The request's units are read from the state, so SetFieldUnits must have run before; otherwise
  // the costs would be converted to whatever units the state started with.
  AddBarrierCost(copier, state.time_attribute, state.time_units, L"Additional_Time", L"ScaledTimeFactor");
  AddBarrierCost(copier, state.distance_attribute, state.distance_units, L"Additional_Distance",
                 L"ScaledDistanceFactor");
  // Comes after the cost mappings, because it takes up the fields that are still unmapped.
  copier.AddRemainingSameNameCopies();
  CopyRowsToRecordSet(copier, *record_set, *table);
}

namespace {

/// The style of the directions, when the solver describes its routes.
void SetDirectionsStyle(VRPServiceSolveState& state) {
  if (Read(As<IRZSolverDirectionsDefinition>(state.solver), &IRZSolverDirectionsDefinition::get_DirectionsEnabled))
    SetIfPresent(state, L"directions_style_name",
                 Json(Read(As<IRZSolverDirectionsDefinition>(state.solver),
                           &IRZSolverDirectionsDefinition::get_DirectionsStyle)));
}

/// The units of the time and distance fields, kept in the state for the record sets.
void SetFieldUnits(VRPServiceSolveState& state, const Ref<IRZVRPSolver>& vrp) {
  // The state takes the solver's units only if the task has the parameter; otherwise it keeps the
  // units it had, and barrier costs are converted to those.
  if (Json* units = state.GetServiceParameterValue(L"time_units", true)) {
    state.time_units = Read(vrp, &IRZVRPSolver::get_TimeFieldUnits);
    *units = Json(UnitsToKeyword(state.time_units, L"Minutes"));
  }
  if (Json* units = state.GetServiceParameterValue(L"distance_units", true)) {
    state.distance_units = Read(vrp, &IRZVRPSolver::get_DistanceFieldUnits);
    *units = ServiceDistanceUnits(state.distance_units);
  }
}

/// How far route lines may be simplified, when the solver gives a distance.
void SetRouteLineTolerance(VRPServiceSolveState& state) {
  if (Json* tolerance = state.GetServiceParameterValue(L"route_line_simplification_tolerance", true)) {
    const auto generalization = As<IRZSolverOutputGeneralization>(state.solver);
    const Variant precision = Read(generalization, &IRZSolverOutputGeneralization::get_OutputGeometryPrecision);
    // The test is on whether there is a number, not on its value, so a distance of 0 is still
    // sent. An empty or non-numeric precision leaves the parameter alone.
    if (const std::optional<double> distance = precision.HasValue() ? precision.TryDouble() : std::nullopt) {
      const Units units = Read(generalization, &IRZSolverOutputGeneralization::get_OutputGeometryPrecisionUnits);
      *tolerance = Json::Object().Set(L"distance", *distance).Set(L"units", UnitsToKeyword(units, L"Meters"));
    }
  }
}

/// The record sets of the classes that the task takes: orders and routes with their specialties, depots, and the
/// classes and barriers copied field by field.
void WriteVRPRecordSets(VRPServiceSolveState& state) {
  const auto has = [&](std::wstring_view name) { return state.local_tables.contains(name); };
  const auto record_set = [&](std::wstring_view name) {
    const auto found = state.service_record_sets.find(name);
    return found == state.service_record_sets.end() ? nullptr : found->second.get();
  };
  // The absence of a specialties record set shows that the task expects them inside the orders'
  // rows, which is the form this writer makes. Routes are tested in the same way below.
  if (has(L"Orders") && has(L"OrderSpecialties") && record_set(L"Orders") && !record_set(L"OrderSpecialties"))
    WriteOrdersRecordSet(state, *record_set(L"Orders"), *state.GetLocalTable(L"Orders"),
                         *state.GetLocalTable(L"OrderSpecialties"));
  if (has(L"Depots") && record_set(L"Depots"))
    WriteDepotsRecordSet(state, *record_set(L"Depots"), *state.GetLocalTable(L"Depots"));
  if (has(L"Routes") && has(L"RouteSpecialties") && record_set(L"Routes") && !record_set(L"RouteSpecialties"))
    WriteRoutesRecordSet(state, *record_set(L"Routes"), *state.GetLocalTable(L"Routes"),
                         *state.GetLocalTable(L"RouteSpecialties"));
  WriteClassRecordSet(state, L"OrderPairs", {L"FirstOrderName", L"SecondOrderName", L"MaxTransitTime"});
  WriteClassRecordSet(state, L"RouteZones", {L"RouteName", L"IsHardZone"});
  WriteClassRecordSet(state, L"RouteRenewals", {L"RouteName", L"DepotName", L"ServiceTime", L"Sequences"});
  WriteClassRecordSet(
      state, L"Breaks",
      {L"RouteName", L"Precedence", L"ServiceTime", L"TimeWindowStart", L"TimeWindowEnd", L"MaxViolationTime",
       L"MaxTravelTimeBetweenBreaks", L"MaxCumulWorkTime", L"IsPaid", L"Sequence"});
  for (std::wstring_view barriers : {L"Barriers", L"PolylineBarriers", L"PolygonBarriers"})
    WriteBarriersRecordSet(state, barriers);
}

}  // namespace

// Parameters come first and record sets last, since the barrier rows need the units that
// SetFieldUnits leaves in the state. Parameters go through SetIfPresent or an optional lookup, so
// a task that lacks some of them still gets the rest.
void BuildVRPTaskParameters(VRPServiceSolveState& state, Messages* messages) {
  const auto vrp = As<IRZVRPSolver>(state.solver);
  if (!vrp || !messages) throw HrException(E_INVALIDARG, L"The request needs a vehicle-routing solver and messages.");
  SetSharedParameters(state, SetIfPresent);
  SetDirectionsStyle(state);
  SetOverrides(state, false);
  SetFieldUnits(state, vrp);
  SetIfPresent(state, L"spatially_cluster_routes", Json(Read(vrp, &IRZVRPSolver::get_SpatiallyClusterOrders)));
  SetIfPresent(state, L"use_hierarchy_in_analysis", Json(Read(state.settings, &IRZSolverDefinition::get_UseHierarchy)));
  // The weekday must be resolved before the conversion to milliseconds since 1970. OLE dates count
  // days from 30 December 1899, so 25570, which is 2 January 1970, becomes 86400000.
  const double date = ResolvedDefaultDate(state, Read(vrp, &IRZVRPSolver::get_DefaultDate));
  SetIfPresent(state, L"default_date", Json(OleDate{date}.ToUnixMilliseconds()));
  SetIfPresent(state, L"time_window_factor",
               Json(PenaltyKeyword(Read(vrp, &IRZVRPSolver::get_TimeWindowViolationPenaltyFactor))));
  SetIfPresent(state, L"excess_transit_factor",
               Json(PenaltyKeyword(Read(vrp, &IRZVRPSolver::get_ExcessTransitTimePenaltyFactor))));
  const OutputLineType shape = Read(vrp, &IRZVRPSolver::get_OutputLines);
  // This task only learns whether lines are wanted: straight lines and true shapes both send true.
  SetIfPresent(state, L"populate_route_lines", Json(shape != OutputLineType::kNone));
  SetRouteLineTolerance(state);
  SetIfPresent(state, L"populate_stop_shapes", Json(true));
  WriteVRPRecordSets(state);
}

// Unlike the vehicle-routing request, this one looks up its parameters as required, and it copies
// the classes without renaming, packing or converting fields.
void BuildLastMileDeliveryTaskParameters(VRPServiceSolveState& state, Messages* messages) {
  const auto delivery = As<IRZLastMileDeliverySolver>(state.solver);
  if (!delivery || !messages) throw HrException(E_INVALIDARG, L"The request needs a last-mile solver and messages.");
  SetSharedParameters(state, SetRequired);
  SetOverrides(state, true);
  state.time_units = Read(delivery, &IRZLastMileDeliverySolver::get_TimeUnits);
  SetRequired(state, L"time_units", Json(UnitsToKeyword(state.time_units, L"Minutes")));
  state.distance_units = Read(delivery, &IRZLastMileDeliverySolver::get_DistanceUnits);
  SetRequired(state, L"distance_units", ServiceDistanceUnits(state.distance_units));
  // Date and time of day are separate settings, each sent only when it holds a date value. Here
  // only the day is used, zero-padded as in 2031-03-05; the next block uses only the clock, as in
  // 08:05:00.
  if (const auto date = Read(delivery, &IRZLastMileDeliverySolver::get_EarliestRouteStartDate).TryDate()) {
    const CivilTime civil = date->ToCivil();
    SetRequired(state, L"earliest_route_start_date",
                Json(Format(L"{:04}-{:02}-{:02}", civil.year, civil.month, civil.day)));
  }
  if (const auto time = Read(delivery, &IRZLastMileDeliverySolver::get_EarliestRouteStartTime).TryDate()) {
    const CivilTime civil = time->ToCivil();
    SetRequired(state, L"earliest_route_start_time",
                Json(Format(L"{:02}:{:02}:{:02}", civil.hour, civil.minute, civil.second)));
  }
  const Variant total = Read(delivery, &IRZLastMileDeliverySolver::get_MaxRouteTotalTime);
  if (const auto minutes = total.HasValue() ? total.TryDouble() : std::nullopt)
    SetRequired(state, L"max_route_total_time", Json(*minutes));
  // Read is not used here because it would turn a failure into 0, while the fallback has to be 1.
  // The value is set again after a failure in case the getter wrote to it first.
  int32_t gap = 1;
  if (Failed(delivery->get_SequenceGap(&gap))) gap = 1;
  SetRequired(state, L"sequence_gap", Json(gap));
  SetRequired(state, L"route_shape",
              Json(LastMileRouteShapeKeyword(Read(delivery, &IRZLastMileDeliverySolver::get_OutputLines))));

  // The task takes the classes as they are, specialties as record sets of their own.
  for (const auto& [name, table] : state.local_tables) {
    // The loop runs over the layer's tables, so one for which the task has no record set is passed
    // over.
    const auto found = state.service_record_sets.find(name);
    if (found == state.service_record_sets.end()) continue;
    RecordSetAccessor target(found->second), source(table);
    RecordSetFieldCopier copier(target, source, std::nullopt);
    copier.AddRemainingSameNameCopies();
    CopyRowsToRecordSet(copier, *found->second, *table);
  }
}

}  // namespace kovu
