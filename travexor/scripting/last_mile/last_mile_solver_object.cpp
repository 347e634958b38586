/*
 * Connects a script's solver object to the RZ last-mile solver. The route start, total time,
 * sequence gap and line shape settings are forwarded at once and not kept here, while units, the
 * accumulated distance and directions are passed on in PrepareSolve. CheckTravelMode demands a
 * time impedance and a distance attribute, and PrepareSolve relies on the latter when it picks
 * what to accumulate. CreateResult makes the result object, and FinishResult adds the route
 * descriptions to it.
 */
#include "travexor/scripting/last_mile/last_mile_solver_object.h"

#include "travexor/scripting/class_codes.h"

#include "platform/network/network_dataset.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/scripting/last_mile/last_mile_result_object.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"
#include "travexor/solvers/last_mile/messages.h"

namespace kovu {
namespace {

// The single link between the script's input codes and the class names. GetExtraInputFields
// compares against the same names, so a renamed class must change in both places.
constexpr std::pair<LastMileDeliveryInput, const wchar_t*> kInputs[] = {
    {LastMileDeliveryInput::kOrders, L"Orders"},
    {LastMileDeliveryInput::kDepots, L"Depots"},
    {LastMileDeliveryInput::kRoutes, L"Routes"},
    {LastMileDeliveryInput::kOrderSpecialties, L"OrderSpecialties"},
    {LastMileDeliveryInput::kRouteSpecialties, L"RouteSpecialties"},
    {LastMileDeliveryInput::kZones, L"Zones"},
    {LastMileDeliveryInput::kBarriers, L"Barriers"},
    {LastMileDeliveryInput::kPolylineBarriers, L"PolylineBarriers"},
    {LastMileDeliveryInput::kPolygonBarriers, L"PolygonBarriers"},
};

/// Routes are timed and measured: the impedance must be the time, and the mode must have a distance too.
void RequireFleetTravelMode(const TravelMode& mode) {
  // The impedance is tested first, so a mode that fails on both counts is reported for its
  // impedance.
  RequireTimeImpedance(mode);
  if (mode.settings().distance_attribute.empty())
    throw HrException(E_FAIL, Message::LastMileTravelModeWithoutDistance());
}

}  // namespace

std::vector<Field> GPRZLastMileDeliverySolver::GetExtraInputFields(std::wstring_view class_name,
                                                                   ExtraFieldsFor made_for) const {
  std::vector<Field> fields;
  const bool is_point = EqualsNoCase(class_name, L"Orders") || EqualsNoCase(class_name, L"Depots") ||
                        EqualsNoCase(class_name, L"Barriers");
  // Bearing fields go only to the three point classes, and only when the fields are made for a
  // script. Lines, polygons and the classes without a location, such as Routes, get an empty list.
  if (is_point && made_for == ExtraFieldsFor::kScript) AddBearingFields(fields);
  return fields;
}

std::wstring GPRZLastMileDeliverySolver::InputClassName(int32_t input_class) const {
  return ClassOfCode(kInputs, input_class);
}

Ref<IRZSolver> GPRZLastMileDeliverySolver::CreateSolver() const {
  return Create<IRZSolver>(CLSID_RZLastMileDeliverySolver);
}

IRZLastMileDeliverySolver& GPRZLastMileDeliverySolver::LastMile() const {
  return SolverAs<IRZLastMileDeliverySolver>();
}

HRESULT GPRZLastMileDeliverySolver::Initialize(IUnknown* source, PropertySet* environment, PropertySet* connection) {
  return Guard([&] {
    // The base is initialized first, so that the setting below is the last word on route data.
    Check(GPRZRouteAndDirectionsSolverBase::Initialize(source, environment, connection));
    // Route data is saved only when the script asks for it.
    Check(put_AllowSaveRouteData(false));
  });
}

void GPRZLastMileDeliverySolver::SetAnalysisDefaults() {
  SetRouteDefaults();
  // Set after the route defaults, so that false stands whatever they chose: an input that cannot
  // be located is not silently skipped by default.
  Check(GPRZRouteAndDirectionsSolverBase::put_IgnoreInvalidLocations(false));
}

void GPRZLastMileDeliverySolver::CheckTravelMode(const TravelMode& mode) const { RequireFleetTravelMode(mode); }

// This pair and the ones that follow hold no copy of the value. The RZ solver is the only owner,
// so what it rejects comes back to the script as the error of the call.
HRESULT GPRZLastMileDeliverySolver::get_EarliestRouteStartDate(Variant* date) {
  return Guard([&] { Check(LastMile().get_EarliestRouteStartDate(date)); });
}
HRESULT GPRZLastMileDeliverySolver::put_EarliestRouteStartDate(const Variant& date) {
  return Guard([&] { Check(LastMile().put_EarliestRouteStartDate(date)); });
}
HRESULT GPRZLastMileDeliverySolver::get_EarliestRouteStartTime(Variant* time) {
  return Guard([&] { Check(LastMile().get_EarliestRouteStartTime(time)); });
}
HRESULT GPRZLastMileDeliverySolver::put_EarliestRouteStartTime(const Variant& time) {
  return Guard([&] { Check(LastMile().put_EarliestRouteStartTime(time)); });
}
HRESULT GPRZLastMileDeliverySolver::get_MaxRouteTotalTime(Variant* time) {
  return Guard([&] { Check(LastMile().get_MaxRouteTotalTime(time)); });
}
HRESULT GPRZLastMileDeliverySolver::put_MaxRouteTotalTime(const Variant& time) {
  return Guard([&] { Check(LastMile().put_MaxRouteTotalTime(time)); });
}
HRESULT GPRZLastMileDeliverySolver::get_SequenceGap(int32_t* gap) {
  return Guard([&] { Check(LastMile().get_SequenceGap(gap)); });
}
HRESULT GPRZLastMileDeliverySolver::put_SequenceGap(int32_t gap) {
  return Guard([&] { Check(LastMile().put_SequenceGap(gap)); });
}

HRESULT GPRZLastMileDeliverySolver::get_RouteShapeType(int32_t* shape) {
  // The null test is needed because the pointer is written here directly. The RZ solver's line
  // type is capped at 3, so a larger value set on it elsewhere also reads as 3.
  if (!shape) return E_POINTER;
  return Guard([&] {
    *shape = std::min(static_cast<int32_t>(Get(&LastMile(), &IRZLastMileDeliverySolver::get_OutputLines)), 3);
  });
}

HRESULT GPRZLastMileDeliverySolver::put_RouteShapeType(int32_t shape) {
  return Guard([&] {
    IRZLastMileDeliverySolver& solver = LastMile();
    // Only 0, 1 and 2 pass through; anything else becomes 3 instead of an error. Both -1 and 7 are
    // stored as 3, and get_RouteShapeType then returns 3. The test before the cast keeps arbitrary
    // script numbers out of the enum.
    Check(solver.put_OutputLines(static_cast<OutputLineType>(shape >= 0 && shape <= 2 ? shape : 3)));
  });
}

HRESULT GPRZLastMileDeliverySolver::get_TimeZoneForTimeFields(int32_t* zone) { return GetTimeZoneForTimeFields(zone); }

HRESULT GPRZLastMileDeliverySolver::put_TimeZoneForTimeFields(int32_t zone) { return PutTimeZoneForTimeFields(zone); }

HRESULT GPRZLastMileDeliverySolver::put_PathCosts(IGPRZPathCosts* costs) {
  return Guard([&] {
    if (!costs) throw HrException(E_INVALIDARG);
    RequireInitialized();
    int32_t build_time = 0;
    if (Check(costs->get_NetworkBuildTime(&build_time)) == S_OK && network() && build_time != network()->BuildTime())
      throw HrException(E_FAIL, Message::PathCostsOfAnotherNetwork());
    throw HrException(E_FAIL, L"Your solver is not yet ready to receive PathCosts data.");
  });
}

HRESULT GPRZLastMileDeliverySolver::SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources,
                                                               bool allow_auto_relocate, double tolerance,
                                                               Units tolerance_units) {
  return Guard([&] {
    const auto code = static_cast<LastMileDeliveryInput>(input_class);
    // Only orders, depots and the three kinds of barriers are placed on the network, so only they
    // have locate settings. Routes, zones and specialties are refused, and so is a number that
    // matches no input, since the cast alone does not check it. The test must come before the base
    // call, which would otherwise receive such codes.
    if (code != LastMileDeliveryInput::kOrders && code != LastMileDeliveryInput::kDepots &&
        code != LastMileDeliveryInput::kBarriers && code != LastMileDeliveryInput::kPolylineBarriers &&
        code != LastMileDeliveryInput::kPolygonBarriers) {
      throw HrException(E_FAIL, Message::InputNotLocatable());
    }
    Check(GPRZRouteAndDirectionsSolverBase::SetLocateSettingsOverrides(input_class, sources, allow_auto_relocate,
                                                                       tolerance, tolerance_units));
  });
}

void GPRZLastMileDeliverySolver::PrepareSolve() {
  // Routes are measured along the travel mode's distance, which the solver accumulates; a script that chose no
  // attribute to accumulate gets that one.
  Ref<StringArray> accumulated;
  Check(get_AccumulateAttributeNames(&accumulated));
  // A list that the script filled is left alone, even if it lacks the distance. With an empty list
  // and a mode whose distance attribute is Length, the list becomes just Length. Without a travel
  // mode there is nothing to choose from, and the list stays empty.
  if ((!accumulated || accumulated->Items().empty()) && travel_mode()) {
    Check(put_AccumulateAttributeNames(Make<StringArray>(std::vector{travel_mode()->settings().distance_attribute})));
  }
  // The RZ solver reports its times and distances in the script's units.
  Check(LastMile().put_TimeUnits(time_units_));
  // Must agree with the units in which the script reads its results; otherwise distances would
  // come back as numbers of another unit.
  Check(LastMile().put_DistanceUnits(distance_units_));
  PrepareDirections();
}

void GPRZLastMileDeliverySolver::FinishResult(GPRZSolverResultBase& result) {
  // Last-mile routes are described by their direction points and lines only, without a text table.
  DescribeRoutes(result, DirectionsText::kLeftOut);
}

Ref<IGPRZSolverResult> GPRZLastMileDeliverySolver::CreateResult() {
  const Ref<GPRZLastMileDeliverySolverResult> result = Make<GPRZLastMileDeliverySolverResult>();
  // The permission is copied into the result, where SaveRouteData tests it. Without this call the
  // result would keep its own initial value, which allows saving, and the solver's default of
  // false would have no effect. Changing the solver's option later does not alter a result that
  // was already made.
  result->SetAllowSaveRouteData(allow_save_route_data());
  return result;
}

}  // namespace kovu
