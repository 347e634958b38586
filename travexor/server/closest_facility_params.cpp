/*
 * Holds a closest-facility request and carries it between a layer, a stream and XML. The solver
 * settings live in an inner settings object reached through Settings(), while the locations, the
 * return flags and the directions settings are members. InitializeFromLayer copies settings from
 * the layer's solver into the request. ValidateForSolve goes the other way: it checks the request,
 * copies its settings onto the layer's solver, loads the locations into the context, and then
 * checks the limits that depend on the loaded rows.
 */
#include "travexor/server/closest_facility_params.h"

#include <cfloat>

#include "platform/com/class_registry.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/location_loading.h"
#include "travexor/server/messages.h"
#include "travexor/server/params_xml.h"
#include "travexor/server/result_record_sets.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

constexpr DistanceLimitNames kGeodesicLimits{
    L"ClosestFacility_MaxGeodesicDistance", L"ClosestFacility_MaxGeodesicDistanceUnits",
    L"ClosestFacility_MaxGeodesicDistanceWhenWalking", L"ClosestFacility_MaxGeodesicDistanceUnitsWhenWalking"};

/// Copies the closest-facility settings, in the order in which a solver takes them. The time of day is not among
/// them: it travels with the solver's time-aware settings.
void CopyClosestFacilitySolverSettings(IUnknown& source_object, IUnknown& target_object) {
  // Both ends need only offer the solver interface, so one function serves both directions: from
  // solver to request in InitializeFromLayer, and from request to solver in ValidateForSolve.
  const auto source = Require<IRZClosestFacilitySolver>(&source_object);
  const auto target = Require<IRZClosestFacilitySolver>(&target_object);
  Check(target->put_DefaultTargetFacilityCount(Get(source, &IRZClosestFacilitySolver::get_DefaultTargetFacilityCount)));
  Variant cutoff = Get(source, &IRZClosestFacilitySolver::get_DefaultCutoff);
  // An empty text is no cutoff.
  if (cutoff.IsText() && cutoff.ToString().empty()) cutoff = Variant::Null();
  // Passed on even when it is Null, so a source without a cutoff clears the one that the target
  // had.
  Check(target->put_DefaultCutoff(cutoff));
  Check(target->put_TravelDirection(Get(source, &IRZClosestFacilitySolver::get_TravelDirection)));
  Check(target->put_CreateTraversalResult(Get(source, &IRZClosestFacilitySolver::get_CreateTraversalResult)));
  Check(target->put_OutputLines(Get(source, &IRZClosestFacilitySolver::get_OutputLines)));
}

}  // namespace

// Starts from a newly created solver, so a request that nobody has filled in carries that solver's
// own defaults.
RZServerClosestFacilityParams::RZServerClosestFacilityParams()
    : RZServerClosestFacilityParams(ZfCreateInstance(CLSID_RZClosestFacilitySolver)) {}

// The settings object must offer both IRZClosestFacilitySolver and IRZTimeAwareSolverSettings,
// since the XML methods below require the two from it.
RZServerClosestFacilityParams::RZServerClosestFacilityParams(Ref<IUnknown> settings)
    : Implements(std::move(settings)) {}

HRESULT RZServerClosestFacilityParams::GetDirectionsOutput(Ref<IUnknown>* output) {
  return Guard([&] {
    Ref<IUnknown>& result = Out(output);
    bool feature_sets = false;
    Check(get_ReturnDirectionFeatureSets(&feature_sets));
    // When no directions output is created, nothing is assigned to the result and the call still
    // succeeds.
    if (Ref<IUnknown> created = CreateDirectionsOutput(returns_.directions, returns_.compact_directions, feature_sets))
      result = std::move(created);
  });
}

HRESULT RZServerClosestFacilityParams::InitializeFromLayer(IRZLayer* layer, IRZServerHost* host,
                                                           IRZServerProperties* properties, bool populate_classes) {
  // The base class goes first, and its failure is returned before this class changes any of its
  // own members.
  if (const HRESULT base = RZServerSolverParams::InitializeFromLayer(layer, host, properties, populate_classes);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    // The layer's solver is the source here and the request the target. Swapped, the call would
    // overwrite the layer's solver with the request's settings.
    CopyClosestFacilitySolverSettings(*solver, *static_cast<IRZServerClosestFacilityParams*>(this));
    // Without populate_classes the five location members stay as they were, while the solver and
    // directions settings are still taken over.
    if (populate_classes) {
      barriers_ = ReadClassIntoServerLocations(*context, L"Barriers");
      polyline_barriers_ = ReadClassIntoServerLocations(*context, L"PolylineBarriers");
      polygon_barriers_ = ReadClassIntoServerLocations(*context, L"PolygonBarriers");
      facilities_ = ReadClassIntoServerLocations(*context, L"Facilities");
      incidents_ = ReadClassIntoServerLocations(*context, L"Incidents");
    }
    ReadDirectionsSettings(*solver, directions_);
  });
}

HRESULT RZServerClosestFacilityParams::ValidateForSolve(IRZLayer* layer, IRZServerHost* host,
                                                        IRZServerProperties* properties, Messages* messages,
                                                        TrackCancel* cancel) {
  if (const HRESULT base = RZServerSolverParams::ValidateForSolve(layer, host, properties, messages, cancel);
      Failed(base)) {
    return base;
  }
  // The order matters. The keyword checks come before this class copies anything to the solver or
  // loads any rows, so a bad keyword ends the call early. The checks of counts and cutoffs read
  // the loaded rows and therefore come after LoadRequestInputs.
  return Guard([&] {
    IRZServerProperties& limits = Out(properties);
    ValidateGeometryOutputChoice(returns_.route_geometries, returns_.routes);
    CheckDirectionsKeywords(directions_);
    const auto own = Require<IRZClosestFacilitySolver>(&Settings());
    CheckOutputLinesKeyword(Get(own, &IRZClosestFacilitySolver::get_OutputLines));
    // Compared as a number because an enum variable can hold a value that is none of its names. 0
    // and 1 pass, while -1 or 2 ends in E_INVALIDARG.
    const auto direction = static_cast<int32_t>(Get(own, &IRZClosestFacilitySolver::get_TravelDirection));
    if (direction < 0 || direction > 1) {
      throw HrException(E_INVALIDARG, Message::UnknownKeyword(direction, L"TravelDirection"));
    }

    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    // Standard and compact directions need the same support from the context, so either flag turns
    // the check on.
    ValidateDirectionsSupport(returns_.directions || returns_.compact_directions, *context);
    CheckDirectionsLengthUnits(directions_, returns_.directions || returns_.compact_directions);
    CheckDirectionsChoices(directions_, *context);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    // Has to come before ValidateFacilityCount, which reads the default facility count from the
    // layer's solver and not from the request.
    CopyClosestFacilitySolverSettings(*static_cast<IRZServerClosestFacilityParams*>(this), *solver);
    const RequestChecks checks{*context, host, limits, messages, cancel};
    // Puts the request's locations into the context's classes, where the calls below look them up
    // by class name. A member is null here when the request brought no such locations.
    LoadRequestInputs(
        checks, L"ClosestFacility", {barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get()},
        {{L"Facilities", facilities_.get(), L"MaxFacilities"}, {L"Incidents", incidents_.get(), L"MaxIncidents"}});
    ValidateFacilityCount(*context, limits, host);

    // A search ends at the smaller of the cutoffs of its incident and its facility.
    const Variant default_cutoff = Get(own, &IRZClosestFacilitySolver::get_DefaultCutoff);
    const Variant incidents = ReachingCutoff(*context, L"Incidents", default_cutoff);
    const Variant facilities = ReachingCutoff(*context, L"Facilities", default_cutoff);
    // A side whose value is no number gives an empty optional, which means that it sets no limit
    // of its own.
    const std::optional<double> incident_reach = NumberOf(incidents), facility_reach = NumberOf(facilities);
    // With 10 for the incidents and 5 for the facilities the cutoff is 5. If the incidents give no
    // number, the facilities' value is taken as it is, which may again be no number when neither
    // side has one.
    const Variant cutoff = !incident_reach   ? facilities
                           : !facility_reach ? incidents
                                             : Variant(std::min(*incident_reach, *facility_reach));
    ValidateMaxGeodesicDistance(*this, kGeodesicLimits, limits, *context, L"Facilities", L"Incidents", cutoff);
    ApplyForceHierarchyLimit(checks, L"ClosestFacility", L"Facilities", L"Incidents", cutoff);
    ApplyDistanceCutoffLimits(*context, limits, host);
    // Comes after the checks above, so a request that one of them turns down does not get its
    // directions settings onto the solver.
    ApplyDirectionsSettings(directions_, *solver, Get(this, &IRZServerSolverParams::get_OutputSpatialReference));
    RecordInputExtentMetrics(*context, L"Facilities", L"Incidents");
  });
}

void ValidateFacilityCount(IRZContext& context, IRZServerProperties& properties, IRZServerHost* host) {
  // The same constant is the start value and the default handed to GetLongProperty, so on a server
  // that sets no limit the whole check ends at the comparison below.
  int32_t limit = kNoLocationLimit;
  properties.GetLongProperty(L"ClosestFacility_MaxFacilitiesToFind", kNoLocationLimit, &limit);
  if (limit == kNoLocationLimit) return;
  // Logs first and then throws with the same text, so the host's log and the caller's error agree.
  // It does not return to the place that called it.
  const auto fail = [&](int32_t wanted) {
    const std::wstring text = Message::TooManyFacilitiesToFind(wanted, limit);
    LogToHost(host, ServerLogLevel::kError, kSolveLogSource, kFacilitiesToFindLogCode, text);
    throw HrException(kTooManyFacilitiesToFind, text);
  };
  const auto solver = Require<IRZClosestFacilitySolver>(Get(&context, &IRZContext::get_Solver));
  // A count equal to the limit is allowed: with a limit of 10, a default of 10 goes on and 11
  // fails.
  if (const int32_t wanted = Get(solver, &IRZClosestFacilitySolver::get_DefaultTargetFacilityCount); wanted > limit) {
    fail(wanted);
  }
  // The solver's default is not enough to go by, since an incident row can carry a count of its
  // own. With a limit of 10 and a default of 1, a row that asks for 12 still has to fail.
  ForEachCountAbove(context, L"Incidents", L"TargetFacilityCount", limit, fail);
}

void RZServerClosestFacilityParams::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  SaveMembers(stream);
  // Load takes these back one at a time in the same order. All five have the same interface, so a
  // swapped pair would load without an error and land in the wrong members.
  stream.Write(facilities_.get(), incidents_.get(), barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get());
  // The order is that of the stream and not a grouping by meaning: the two kinds of directions
  // stand between the barriers and the polyline barriers. Load must list the flags in the same
  // order.
  stream.Write(returns_.route_geometries, returns_.routes, returns_.facilities, returns_.incidents, returns_.barriers,
               returns_.directions, returns_.compact_directions, returns_.polyline_barriers, returns_.polygon_barriers);
  SaveDirectionsSettings(stream, directions_);
}

void RZServerClosestFacilityParams::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadMembers(stream);
  facilities_ = As<IRZServerLocations>(stream.ReadObject());
  incidents_ = As<IRZServerLocations>(stream.ReadObject());
  barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polyline_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polygon_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  returns_ = Returns();
  stream.Read(returns_.route_geometries, returns_.routes, returns_.facilities, returns_.incidents, returns_.barriers,
              returns_.directions, returns_.compact_directions, returns_.polyline_barriers, returns_.polygon_barriers);
  LoadDirectionsSettings(stream, directions_);
}

void RZServerClosestFacilityParams::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerClosestFacilityParams");
  SerializeMembers(data);
  const auto closest = Require<IRZClosestFacilitySolver>(&Settings());
  AddLocations(data, L"Facilities", facilities_);
  AddLocations(data, L"Incidents", incidents_);
  AddLocations(data, L"Barriers", barriers_);
  data.Add(L"ReturnCFRouteGeometries", returns_.route_geometries)
      .Add(L"ReturnCFRoutes", returns_.routes)
      .Add(L"ReturnFacilities", returns_.facilities)
      .Add(L"ReturnIncidents", returns_.incidents)
      .Add(L"ReturnBarriers", returns_.barriers)
      .Add(L"ReturnDirections", returns_.directions);
  AddDirectionsMembers(data, directions_);
  AddSetting(data, L"DefaultTargetFacilityCount", *closest, &IRZClosestFacilitySolver::get_DefaultTargetFacilityCount);
  // An empty cutoff is none, and none is left out.
  const Variant cutoff = Get(closest, &IRZClosestFacilitySolver::get_DefaultCutoff);
  if (cutoff.HasValue()) data.Add(L"DefaultCutoff", cutoff);
  AddKeyword(data, L"TravelDirection", kServerTravelDirectionNames,
             Get(closest, &IRZClosestFacilitySolver::get_TravelDirection));
  AddSetting(data, L"CreateTraversalResult", *closest, &IRZClosestFacilitySolver::get_CreateTraversalResult);
  AddKeyword(data, L"OutputLines", kServerOutputLineNames, Get(closest, &IRZClosestFacilitySolver::get_OutputLines));
  // From here on the version of the target document decides how much is written, and the method
  // stops at the first step that the version does not reach. A document of exactly kParamsXml93
  // still gets ReturnCompactDirections, because this test is < and the next is <=. One of
  // kParamsXml100 also gets the directions style and the line and polygon barriers, but no time of
  // day.
  if (data.Version() < kParamsXml93) return;
  data.Add(L"ReturnCompactDirections", returns_.compact_directions);
  if (data.Version() <= kParamsXml93) return;
  AddDirectionsStyleMembers(data, directions_);
  AddLocations(data, L"PolygonBarriers", polygon_barriers_);
  AddLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Add(L"ReturnPolygonBarriers", returns_.polygon_barriers)
      .Add(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  if (data.Version() <= kParamsXml100) return;
  const auto time = Require<IRZTimeAwareSolverSettings>(&Settings());
  AddDate(data, L"TimeOfDay", Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDay));
  AddKeyword(data, L"TimeOfDayUsage", kServerTimeOfDayUsageNames,
             Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage));
  if (data.Version() <= kParamsXml104) return;
  // Only versions above kParamsXml104 get this element. One of exactly kParamsXml104 has the time
  // and its usage but does not say whether the time is UTC.
  AddSetting(data, L"TimeOfDayIsUTC", *time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC);
}

void RZServerClosestFacilityParams::Deserialize(const XMLSerializeData& data) {
  DeserializeMembers(data);
  // Starts from empty members and default flags, so that nothing from an earlier use of the object
  // mixes with what the document gives.
  facilities_.reset();
  incidents_.reset();
  barriers_.reset();
  polyline_barriers_.reset();
  polygon_barriers_.reset();
  returns_ = Returns();
  directions_ = RequestDirections();
  // Both are views of the one settings object, so what is read through either ends up in the same
  // place.
  const auto closest = Require<IRZClosestFacilitySolver>(&Settings());
  const auto time = Require<IRZTimeAwareSolverSettings>(&Settings());
  // A document that names no direction means from the facility, as older clients wrote it.
  TravelDirection direction = TravelDirection::kFromFacility;
  ReadLocations(data, L"Facilities", facilities_);
  ReadLocations(data, L"Incidents", incidents_);
  ReadLocations(data, L"Barriers", barriers_);
  data.Read(L"ReturnCFRouteGeometries", returns_.route_geometries);
  data.Read(L"ReturnCFRoutes", returns_.routes);
  data.Read(L"ReturnFacilities", returns_.facilities);
  data.Read(L"ReturnIncidents", returns_.incidents);
  data.Read(L"ReturnBarriers", returns_.barriers);
  data.Read(L"ReturnDirections", returns_.directions);
  ReadDirectionsMembers(data, directions_);
  ReadSetting(data, L"DefaultTargetFacilityCount", *closest, &IRZClosestFacilitySolver::put_DefaultTargetFacilityCount);
  ReadSetting(data, L"DefaultCutoff", *closest, &IRZClosestFacilitySolver::put_DefaultCutoff);
  // Set before the keyword is read, because the settings object may already hold another
  // direction. A direction named in the document then replaces this one.
  Check(closest->put_TravelDirection(direction));
  ReadKeywordSetting(data, L"TravelDirection", kServerTravelDirectionNames, *closest,
                     &IRZClosestFacilitySolver::get_TravelDirection, &IRZClosestFacilitySolver::put_TravelDirection);
  ReadSetting(data, L"CreateTraversalResult", *closest, &IRZClosestFacilitySolver::put_CreateTraversalResult);
  ReadKeywordSetting(data, L"OutputLines", kServerOutputLineNames, *closest, &IRZClosestFacilitySolver::get_OutputLines,
                     &IRZClosestFacilitySolver::put_OutputLines);
  // No version is tested on reading, unlike in Serialize. The later elements are simply asked for,
  // and a document too old to have this one leaves the flag as the reset above set it.
  data.Read(L"ReturnCompactDirections", returns_.compact_directions);
  ReadDirectionsStyleMembers(data, directions_);
  ReadLocations(data, L"PolygonBarriers", polygon_barriers_);
  ReadLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Read(L"ReturnPolygonBarriers", returns_.polygon_barriers);
  data.Read(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  ReadTimeOfDay(data, *time);
}

}  // namespace kovu
