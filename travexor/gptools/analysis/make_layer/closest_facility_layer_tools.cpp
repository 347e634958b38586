/*
 * Describes, checks and applies the parameters of two tools that set up a closest-facility solver.
 * ParameterInfo declares the parameters, the check step marks limits that are not positive, and
 * the configuration step writes the values to the solver, throwing at the first one refused. The
 * newer tool only reports how its time of day is used, while the older one writes the time itself
 * and keeps the usage keyword consistent with it.
 */
#include "travexor/gptools/analysis/make_layer/closest_facility_layer_tools.h"

#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"

namespace kovu {
namespace {

// A usage that yields no choice counts as kNotUsed, so callers need no case of their own for it.
TimeOfDayUsage UsageOf(const gp::Parameter& parameter) {
  return parameter.Choice(kTimeOfDayUsageKeywords).value_or(TimeOfDayUsage::kNotUsed);
}

}  // namespace

gp::Parameters GPRZMakeClosestFacilityAnalysisLayer::ParameterInfo() const {
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTravelDirectionParameter(TravelDirection::kToFacility),
      MakeCutoffParameter(),
      {kCount, Message::FacilitiesToFindParameter, gp::LongType(), gp::kOptional, L"1"},
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      MakeTimeOfDayUsageParameter(),
      MakeLineShapeParameter(LineShapes::kAlongNetwork),
      MakeAccumulateAttributesParameter(),
      MakeGenerateDirectionsParameter(DirectionsOnSolve::kNone),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kSkip),
  };
}

// LayerConfigurationHook sets no time of day; this answer is the tool's only part in it.
std::optional<TimeOfDayUsage> GPRZMakeClosestFacilityAnalysisLayer::UsageOfTimeOfDay(
    const gp::Parameters& parameters) const {
  return UsageOf(parameters[kTimeOfDayUsage]);
}

void GPRZMakeClosestFacilityAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZClosestFacilitySolver>();
  gp::Parameter& direction = parameters[kDirection];
  // The two tools read the direction from different keyword tables, so this line and its
  // counterpart in ConfigureLayer are not interchangeable.
  CheckSetting(direction, solver->put_TravelDirection(RequireChoice(direction, kFacilityDirectionKeywords)));
  ApplySearchLimits(parameters[kCutoff], parameters[kCount], *solver);
  ApplyLineShape(parameters[kLineShape], *solver);
  ApplyGenerateDirections(parameters[kGenerateDirections]);
}

void GPRZMakeClosestFacilityAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  // An empty limit passes, since both are optional; 0 or -5 is marked as an error.
  for (const std::wstring_view limit : {kCutoff, kCount}) CheckPositive(parameters[limit]);
}

gp::Parameters GPRZCreateClosestFacLayer::ParameterInfo() const {
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      MakeImpedanceAttributeParameter(),
      MakeTravelFromToParameter(TravelDirection::kToFacility),
      {.name = kCutoff,
       .display_name = Message::DefaultCutoffParameter,
       .type = gp::DoubleType(),
       .usage = gp::kOptional,
       .note = Message::CutoffNote},
      {kCount, Message::DefaultFacilitiesToFindParameter, gp::LongType(), gp::kOptional, L"1"},
      Accumulators(),
      UTurns(),
      Restrictions(),
      Hierarchy(),
      HierarchyRanks(),
      PathShape(LineShapes::kAlongNetwork),
      {kTimeOfDay, Message::TimeOfDayParameter, gp::DateType(), gp::kOptional},
      {kTimeOfDayUsage, Message::TimeOfDayUsageParameter, gp::StringType(), gp::kOptional, L"NOT_USED",
       gp::Keywords({L"START_TIME", L"END_TIME", L"NOT_USED"})},
      OutputLayer(),
  };
}

void GPRZCreateClosestFacLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZClosestFacilitySolver>();
  gp::Parameter& direction = parameters[kDirection];
  CheckSetting(direction, solver->put_TravelDirection(RequireChoice(direction, kTravelFromToKeywords)));
  ApplySearchLimits(parameters[kCutoff], parameters[kCount], *solver);
  CheckSetting(parameters[kPathShape], solver->put_OutputLines(RequirePathShape(parameters[kPathShape])));
  // The time settings belong to another interface of the solver, hence the second SolverAs.
  // ApplyTimeOfDay ignores the usage when no time is given.
  ApplyTimeOfDay(parameters[kTimeOfDay], UsageOf(parameters[kTimeOfDayUsage]), *SolverAs<IRZTimeAwareSolverSettings>());
}

void GPRZCreateClosestFacLayer::UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) {
  gp::Parameter& time = parameters[kTimeOfDay];
  gp::Parameter& usage = parameters[kTimeOfDayUsage];
  // A time out of range is treated like a missing one, which leaves NOT_USED as the only usage
  // offered.
  const bool has_time = !time.IsEmpty() && !IsTimeOfDayOutOfRange(time);
  usage.domain = has_time ? gp::Keywords({L"START_TIME", L"END_TIME"}) : gp::Keywords({L"NOT_USED"});
  // TakeAltered stands first so that short-circuiting cannot skip the call.
  const bool time_is_new = time.TakeAltered() || !time.validated;
  // The usage is corrected only when the time is new. Entering a time while the usage is NOT_USED
  // changes it to START_TIME, the first keyword offered; clearing the time changes END_TIME back
  // to NOT_USED. A usage that still fits is kept, and one that does not fit an unchanged time is
  // left for validation to see.
  if (time_is_new && !usage.domain.Find(usage.Text())) usage.SetText(usage.domain.keywords.front());
}

void GPRZCreateClosestFacLayer::CheckOwnParameters(gp::Parameters& parameters) {
  for (const std::wstring_view limit : {kCutoff, kCount}) CheckPositive(parameters[limit]);
}

}  // namespace kovu
