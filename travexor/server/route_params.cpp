/*
 * Holds the request of a route solve and carries it into a layer's solver. The settings sit in a
 * route solver that the request creates for itself and reaches through Settings(); the input
 * locations, the return choices and the directions settings are members beside it.
 * InitializeFromLayer fills them from a layer's context, while ValidateForSolve goes the other
 * way: it checks the request against the service's limits, copies its settings into the layer's
 * solver and then loads the inputs. Save and Load exchange the members by position in a stream,
 * Serialize and Deserialize by name in XML.
 */
#include "travexor/server/route_params.h"

#include <cfloat>

#include "platform/com/class_registry.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/track_cancel.h"
#include "platform/framework/units.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/location_loading.h"
#include "travexor/server/messages.h"
#include "travexor/server/params_xml.h"
#include "travexor/server/privileges.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

// Save writes this number and Load reads against it. The stream has no member names, so a change
// to what Save writes needs the same change in Load and a way to tell old streams from new ones.
constexpr int16_t kVersion = 1;

// Service properties that hold the greatest straight-line distance and its units, one pair in
// general and one pair for walking. ValidateForSolve hands them to the distance check.
constexpr DistanceLimitNames kGeodesicLimits{L"Route_MaxGeodesicDistance", L"Route_MaxGeodesicDistanceUnits",
                                             L"Route_MaxGeodesicDistanceWhenWalking",
                                             L"Route_MaxGeodesicDistanceUnitsWhenWalking"};

/// Copies the route settings, in the order in which a solver takes them.
void CopyRouteSolverSettings(IUnknown& source_object, IUnknown& target_object) {
  // Works on any two objects that answer IRZRouteSolver, so the same code copies a layer's solver
  // into a request and a request into a layer's solver.
  const auto source = Require<IRZRouteSolver>(&source_object);
  const auto target = Require<IRZRouteSolver>(&target_object);
  Check(target->put_FindBestSequence(Get(source, &IRZRouteSolver::get_FindBestSequence)));
  Check(target->put_PreserveFirstStop(Get(source, &IRZRouteSolver::get_PreserveFirstStop)));
  Check(target->put_PreserveLastStop(Get(source, &IRZRouteSolver::get_PreserveLastStop)));
  Check(target->put_UseTimeWindows(Get(source, &IRZRouteSolver::get_UseTimeWindows)));
  Check(target->put_CreateTraversalResult(Get(source, &IRZRouteSolver::get_CreateTraversalResult)));
  Check(target->put_OutputLines(Get(source, &IRZRouteSolver::get_OutputLines)));
  // Kept in a variable because it is both copied and needed below to decide whether the clock
  // matters.
  const bool uses_start_time = Get(source, &IRZRouteSolver::get_UseStartTime);
  Check(target->put_UseStartTime(uses_start_time));
  // A solver that follows the clock starts now, which a request holds as time 0.
  double start_time = Get(source, &IRZRouteSolver::get_StartTime);
  // With a start time in use and the usage at kNow, a stored 43831.5 is passed on as 0. Without a
  // start time in use, or when the usage cannot be read or is another one, 43831.5 is copied as it
  // stands.
  if (const auto synchronized = As<IRZDateTimeSynchronizeSolverDefinition>(&source_object);
      synchronized && uses_start_time) {
    DateTimeSynchronizeUsage usage{};
    if (Succeeded(synchronized->get_DateTimeSynchronizeUsage(&usage)) && usage == DateTimeSynchronizeUsage::kNow) {
      start_time = 0;
    }
  }
  Check(target->put_StartTime(start_time));
}

}  // namespace

// The new solver is the store for the route settings: the other methods ask Settings() for
// IRZRouteSolver and IRZTimeAwareSolverSettings, so the class created here has to answer both.
RZServerRouteParams::RZServerRouteParams() : Implements(ZfCreateInstance(CLSID_RZRouteSolver)) {}

// Any true value counts, in the privilege check as in the check of the service's permission: a stop order that the
// solver would change must pass both.
bool RZServerRouteParams::FindsBestSequence() const {
  return Get(Require<IRZRouteSolver>(&Settings()), &IRZRouteSolver::get_FindBestSequence);
}

// Street directions, compact directions and direction feature sets together decide what is
// created. When CreateDirectionsOutput gives nothing, the result is not assigned.
HRESULT RZServerRouteParams::GetDirectionsOutput(Ref<IUnknown>* output) {
  return Guard([&] {
    Ref<IUnknown>& result = Out(output);
    bool feature_sets = false;
    Check(get_ReturnDirectionFeatureSets(&feature_sets));
    if (Ref<IUnknown> created = CreateDirectionsOutput(returns_.directions, returns_.compact_directions, feature_sets))
      result = std::move(created);
  });
}

HRESULT RZServerRouteParams::InitializeFromLayer(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                                                 bool populate_classes) {
  // The base class goes first, and its failure code is returned unchanged before any route member
  // is touched.
  if (const HRESULT base = RZServerSolverParams::InitializeFromLayer(layer, host, properties, populate_classes);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    // The cast picks one interface of this object as the way to IUnknown. The layer's solver is
    // the source here and the request the target.
    CopyRouteSolverSettings(*solver, *static_cast<IRZServerRouteParams*>(this));
    // Without populate_classes the four location members stay as they were; the route and
    // directions settings are read from the layer in both cases.
    if (populate_classes) {
      barriers_ = ReadClassIntoServerLocations(*context, L"Barriers");
      polyline_barriers_ = ReadClassIntoServerLocations(*context, L"PolylineBarriers");
      polygon_barriers_ = ReadClassIntoServerLocations(*context, L"PolygonBarriers");
      stops_ = ReadClassIntoServerLocations(*context, L"Stops");
    }
    ReadDirectionsSettings(*solver, directions_);
  });
}

HRESULT RZServerRouteParams::ValidateForSolve(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                                              Messages* messages, TrackCancel* cancel) {
  // The base checks run before the route's own, and their failure ends the validation with the
  // same code.
  if (const HRESULT base = RZServerSolverParams::ValidateForSolve(layer, host, properties, messages, cancel);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    IRZServerProperties& limits = Out(properties);
    // The privilege's name follows from the request's own settings, so this can be decided before
    // the layer's solver receives them.
    CheckRequestPrivilege(limits, host, SolverPrivilegeName(*static_cast<IRZServerRouteParams*>(this)));
    ValidateGeometryOutputChoice(returns_.route_geometries, returns_.routes);
    // Reordering the stops needs the service's permission as well as the privilege above. The flag
    // starts as true, so a property call that writes nothing leaves the request allowed.
    if (FindsBestSequence()) {
      bool allowed = true;
      limits.GetBooleanProperty(L"Route_AllowOptimizedRoute", true, &allowed);
      if (!allowed) throw HrException(E_INVALIDARG, Message::OptimizedRoutesNotSupported);
    }
    // The keywords are checked on the request itself, ahead of the copy into the solver, so that a
    // bad one ends the validation before that copy.
    CheckDirectionsKeywords(directions_);
    CheckOutputLinesKeyword(Get(Require<IRZRouteSolver>(&Settings()), &IRZRouteSolver::get_OutputLines));

    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    // Either form of directions, street or compact, counts as asking for directions here and in
    // the length unit check.
    ValidateDirectionsSupport(returns_.directions || returns_.compact_directions, *context);
    CheckDirectionsLengthUnits(directions_, returns_.directions || returns_.compact_directions);
    CheckDirectionsChoices(directions_, *context);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    // From here on the layer's solver holds the request's route settings. The time window code
    // below reads and changes them there, so this copy must come before it.
    CopyRouteSolverSettings(*static_cast<IRZServerRouteParams*>(this), *solver);

    const auto route = Require<IRZRouteSolver>(solver);
    // The service's permission is tested before the impedance. A request with time windows and an
    // impedance in miles is therefore refused by a service that forbids time windows, although the
    // next step would have switched them off.
    if (Get(route, &IRZRouteSolver::get_UseTimeWindows)) {
      bool allowed = true;
      limits.GetBooleanProperty(L"Route_AllowTimeWindows", true, &allowed);
      if (!allowed) {
        LogToHost(host, ServerLogLevel::kError, kSolveLogSource, kTimeWindowsLogCode, Message::TimeWindowsRestricted);
        throw HrException(kTimeWindowsRestricted, Message::TimeWindowsRestricted);
      }
      // Time windows need an impedance in time. With minutes they stay on; with miles they are
      // switched off in the layer's solver and a message says so, while the request's own setting
      // remains true.
      if (!IsTimeUnit(static_cast<Units>(ImpedanceUnits()))) {
        Check(route->put_UseTimeWindows(false));
        if (messages) messages->AddMessage(Message::TimeWindowsIgnored);
      }
    }
    // Bundles what the loading and the hierarchy limit both need. It refers to the same context
    // that the solver came from.
    const RequestChecks checks{*context, host, limits, messages, cancel};
    // The locations are passed as plain pointers, null for a class that the request leaves out,
    // and this object keeps owning them.
    LoadRequestInputs(checks, L"Route", {barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get()},
                      {{L"Stops", stops_.get(), L"MaxStops", L"Sequence"}});
    // This check and the steps after it are given the context and the class name Stops instead of
    // stops_, so they have to follow the loading of the inputs.
    ValidateMaxGeodesicDistance(*this, kGeodesicLimits, limits, *context, L"Stops", {}, Variant());
    ApplyForceHierarchyLimit(checks, L"Route", L"Stops", {}, Variant());
    ApplyDistanceCutoffLimits(*context, limits, host);
    ApplyDirectionsSettings(directions_, *solver, Get(this, &IRZServerSolverParams::get_OutputSpatialReference));
    RecordInputExtentMetrics(*context, L"Stops", {});
  });
}

// The order is version, base members, the four location sets, the return flags and the directions
// settings. Load repeats exactly this order.
void RZServerRouteParams::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  SaveMembers(stream);
  stream.Write(stops_.get(), barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get());
  stream.Write(returns_.route_geometries, returns_.routes, returns_.stops, returns_.barriers, returns_.directions,
               returns_.compact_directions, returns_.polyline_barriers, returns_.polygon_barriers);
  SaveDirectionsSettings(stream, directions_);
}

void RZServerRouteParams::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadMembers(stream);
  stops_ = As<IRZServerLocations>(stream.ReadObject());
  barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polyline_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polygon_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  // Starts from the defaults, so that a choice which the stream does not carry cannot survive from
  // an earlier use of this object.
  returns_ = Returns();
  stream.Read(returns_.route_geometries, returns_.routes, returns_.stops, returns_.barriers, returns_.directions,
              returns_.compact_directions, returns_.polyline_barriers, returns_.polygon_barriers);
  LoadDirectionsSettings(stream, directions_);
}

// Newer members come after older ones, with a version test before each group, so that a client of
// an older schema gets no element it does not know. A new member belongs behind the test of the
// version that introduced it.
void RZServerRouteParams::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerRouteParams");
  SerializeMembers(data);
  const auto route = Require<IRZRouteSolver>(&Settings());
  AddLocations(data, L"Stops", stops_);
  AddLocations(data, L"Barriers", barriers_);
  data.Add(L"ReturnRouteGeometries", returns_.route_geometries)
      .Add(L"ReturnRoutes", returns_.routes)
      .Add(L"ReturnStops", returns_.stops)
      .Add(L"ReturnBarriers", returns_.barriers)
      .Add(L"ReturnDirections", returns_.directions);
  AddDirectionsMembers(data, directions_);
  AddSetting(data, L"FindBestSequence", *route, &IRZRouteSolver::get_FindBestSequence);
  AddSetting(data, L"PreserveFirstStop", *route, &IRZRouteSolver::get_PreserveFirstStop);
  AddSetting(data, L"PreserveLastStop", *route, &IRZRouteSolver::get_PreserveLastStop);
  AddSetting(data, L"UseTimeWindows", *route, &IRZRouteSolver::get_UseTimeWindows);
  AddSetting(data, L"CreateTraversalResult", *route, &IRZRouteSolver::get_CreateTraversalResult);
  AddKeyword(data, L"OutputLines", kServerOutputLineNames, Get(route, &IRZRouteSolver::get_OutputLines));
  AddSetting(data, L"UseStartTime", *route, &IRZRouteSolver::get_UseStartTime);
  AddDate(data, L"StartTime", Get(route, &IRZRouteSolver::get_StartTime));
  // This test is strict and the next one is not: data of exactly kParamsXml93 gets
  // ReturnCompactDirections and then stops, while older data stops here.
  if (data.Version() < kParamsXml93) return;
  data.Add(L"ReturnCompactDirections", returns_.compact_directions);
  if (data.Version() <= kParamsXml93) return;
  AddDirectionsStyleMembers(data, directions_);
  AddLocations(data, L"PolygonBarriers", polygon_barriers_);
  AddLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Add(L"ReturnPolygonBarriers", returns_.polygon_barriers)
      .Add(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  // The two UTC settings go only to versions above kParamsXml104.
  if (data.Version() <= kParamsXml104) return;
  const auto time = Require<IRZTimeAwareSolverSettings>(&Settings());
  AddSetting(data, L"TimeOfDayIsUTC", *time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC);
  AddSetting(data, L"InputDateTimeFieldsAreUTC", *time, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC);
}

// Reads by name without asking for the version, unlike Serialize. The members are cleared first,
// so that the content of an earlier request does not mix with this one.
void RZServerRouteParams::Deserialize(const XMLSerializeData& data) {
  DeserializeMembers(data);
  stops_.reset();
  barriers_.reset();
  polyline_barriers_.reset();
  polygon_barriers_.reset();
  returns_ = Returns();
  directions_ = RequestDirections();
  const auto route = Require<IRZRouteSolver>(&Settings());
  const auto time = Require<IRZTimeAwareSolverSettings>(&Settings());
  ReadLocations(data, L"Stops", stops_);
  ReadLocations(data, L"Barriers", barriers_);
  data.Read(L"ReturnRouteGeometries", returns_.route_geometries);
  data.Read(L"ReturnRoutes", returns_.routes);
  data.Read(L"ReturnStops", returns_.stops);
  data.Read(L"ReturnBarriers", returns_.barriers);
  data.Read(L"ReturnDirections", returns_.directions);
  ReadDirectionsMembers(data, directions_);
  ReadSetting(data, L"FindBestSequence", *route, &IRZRouteSolver::put_FindBestSequence);
  ReadSetting(data, L"PreserveFirstStop", *route, &IRZRouteSolver::put_PreserveFirstStop);
  ReadSetting(data, L"PreserveLastStop", *route, &IRZRouteSolver::put_PreserveLastStop);
  ReadSetting(data, L"UseTimeWindows", *route, &IRZRouteSolver::put_UseTimeWindows);
  ReadSetting(data, L"CreateTraversalResult", *route, &IRZRouteSolver::put_CreateTraversalResult);
  ReadKeywordSetting(data, L"OutputLines", kServerOutputLineNames, *route, &IRZRouteSolver::get_OutputLines,
                     &IRZRouteSolver::put_OutputLines);
  ReadSetting(data, L"UseStartTime", *route, &IRZRouteSolver::put_UseStartTime);
  const std::optional<IsoDateTime> start = ReadIsoDate(data, L"StartTime");
  if (start) Check(route->put_StartTime(start->date));
  // The form of StartTime gives the first value of this flag: true for a start marked as UTC,
  // false for an unmarked or missing one.
  Check(time->put_TimeOfDayIsUTC(start && start->is_utc));
  data.Read(L"ReturnCompactDirections", returns_.compact_directions);
  ReadDirectionsStyleMembers(data, directions_);
  ReadLocations(data, L"PolygonBarriers", polygon_barriers_);
  ReadLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Read(L"ReturnPolygonBarriers", returns_.polygon_barriers);
  data.Read(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  // Has to follow the value derived from StartTime, so that a TimeOfDayIsUTC in the data has the
  // last word. The start is then put a second time, converted by the flag that resulted: a UTC
  // start with TimeOfDayIsUTC false ends as In(false).
  ReadSetting(data, L"TimeOfDayIsUTC", *time, &IRZTimeAwareSolverSettings::put_TimeOfDayIsUTC);
  ReadSetting(data, L"InputDateTimeFieldsAreUTC", *time, &IRZTimeAwareSolverSettings::put_InputDateTimeFieldsAreUTC);
  // The start keeps its clock time where the request says that it is local, as TimeOfDay does.
  if (start) Check(route->put_StartTime(start->In(Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC))));
}

}  // namespace kovu
