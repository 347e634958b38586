/*
 * Declares the parameters of two route layer tools and turns them into settings of a route solver.
 * The first tool derives both the search for the best order and the fixed end stops from one
 * sequence keyword, and asks its context whether stops have time windows. The second has separate
 * switches for these, and its UpdateOwnParameters enables or disables them as the impedance and
 * the other choices change. Settings that go through CheckSetting are tied to the parameter they
 * came from.
 */
#include "travexor/gptools/analysis/make_layer/route_layer_tools.h"

#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/analysis/stop_time_windows.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"

namespace kovu {
namespace {

// Shared by the keyword table, the parameter's initial value and the comparison in
// LayerConfigurationHook, so that the three cannot drift apart.
constexpr wchar_t kUseCurrentOrder[] = L"USE_CURRENT_ORDER";

/// Whether the first and whether the last stop keeps its place.
constexpr Keyword<std::pair<bool, bool>> kSequenceKeywords[] = {
    {kUseCurrentOrder, {false, false}}, {L"FIND_BEST_ORDER", {false, false}}, {L"PRESERVE_BOTH", {true, true}},
    {L"PRESERVE_FIRST", {true, false}}, {L"PRESERVE_LAST", {false, true}},
};

}  // namespace

gp::Parameters GPRZMakeRouteAnalysisLayer::ParameterInfo() const {
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      {kSequence, Message::SequenceParameter, gp::StringType(), gp::kOptional, kUseCurrentOrder,
       gp::KeywordsOf(kSequenceKeywords)},
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      MakeLineShapeParameter(LineShapes::kAlongNetwork),
      MakeAccumulateAttributesParameter(),
      MakeGenerateDirectionsParameter(DirectionsOnSolve::kWritten),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeTimeZoneForTimeFieldsParameter(Message::TimeOfDayCategory),
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kSkip),
  };
}

void GPRZMakeRouteAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZRouteSolver>();
  gp::Parameter& sequence = parameters[kSequence];
  // One keyword feeds two settings. PRESERVE_FIRST turns the search on here and then gives {true,
  // false} from the table, so the first stop stays and the last may move; USE_CURRENT_ORDER turns
  // the search off.
  CheckSetting(sequence, solver->put_FindBestSequence(!EqualsNoCase(sequence.Text(), kUseCurrentOrder)));
  // A text that matches no keyword yields no pair, and the solver's stop ordering is then left
  // untouched.
  if (const auto kept = sequence.Choice(kSequenceKeywords)) ApplyStopOrdering(sequence, *kept, *solver);
  ApplyStartTime(parameters[kTimeOfDay], *solver);
  ApplyLineShape(parameters[kLineShape], *solver);
  ApplyGenerateDirections(parameters[kGenerateDirections]);

  // Left empty, the solver keeps its own setting. Otherwise UTC, in upper or lower case, gives
  // true and other texts give false.
  if (gp::Parameter& zone = parameters[kTimeFieldsZone]; !zone.IsEmpty()) {
    const bool is_utc = EqualsNoCase(zone.Text(), L"UTC");
    CheckSetting(zone, SolverAs<IRZTimeAwareSolverSettings>()->put_InputDateTimeFieldsAreUTC(is_utc));
  }
}

void GPRZMakeRouteAnalysisLayer::Execute(gp::Parameters& parameters, gp::Execution& run) {
  // This tool has no parameter for time windows, so the answer is taken from the tool's context.
  // It is set before the base class takes over, so that the solver already has it during the rest
  // of the run.
  Check(SolverAs<IRZRouteSolver>()->put_UseTimeWindows(StopsHaveTimeWindows(ToolContext())));
  TravelModeLayerTool::Execute(parameters, run);
}

gp::Parameters GPRZCreatePathLayer::ParameterInfo() const {
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      MakeImpedanceAttributeParameter(),
      {kFindBestOrder, L"Reorder Stops to Find Optimal Route", gp::BooleanType(), gp::kOptional, L"false",
       gp::MakeBooleanDomain(L"FIND_BEST_ORDER", L"USE_INPUT_ORDER")},
      {.name = kOrdering,
       .display_name = L"Preserve Ordering of Stops",
       .type = gp::StringType(),
       .usage = gp::kOptional,
       .initial = L"PRESERVE_BOTH",
       .domain = gp::Keywords({L"PRESERVE_BOTH", L"PRESERVE_NONE", L"PRESERVE_FIRST", L"PRESERVE_LAST"}),
       .enabled = false},
      {kTimeWindows, L"Use Time Windows", gp::BooleanType(), gp::kOptional, L"false",
       gp::MakeBooleanDomain(L"USE_TIMEWINDOWS", L"NO_TIMEWINDOWS")},
      Accumulators(),
      UTurns(),
      Restrictions(),
      Hierarchy(),
      HierarchyRanks(),
      PathShape(LineShapes::kAlongNetwork),
      {kStartTime, Message::StartTimeParameter, gp::DateType(), gp::kOptional},
      OutputLayer(),
  };
}

void GPRZCreatePathLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZRouteSolver>();
  // Needs no look at the impedance: UpdateOwnParameters has set the switch to false where the
  // impedance is not in time units.
  CheckSetting(parameters[kTimeWindows], solver->put_UseTimeWindows(parameters[kTimeWindows].Bool()));
  CheckSetting(parameters[kFindBestOrder], solver->put_FindBestSequence(parameters[kFindBestOrder].Bool()));
  // The ordering is read and written even when the best order is not sought. With the initial
  // values the solver gets a search that is off and the pair for PRESERVE_BOTH.
  ApplyStopOrdering(parameters[kOrdering], RequireChoice(parameters[kOrdering], kOrderingKeywords), *solver);
  CheckSetting(parameters[kPathShape], solver->put_OutputLines(RequirePathShape(parameters[kPathShape])));
  ApplyStartTime(parameters[kStartTime], *solver);
}

void GPRZCreatePathLayer::UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) {
  // Without a described network the impedance's unit is unknown, so the switches stay as they are.
  if (!network) return;
  gp::Parameter& time_windows = parameters[kTimeWindows];
  time_windows.enabled = IsTimeUnitsAttribute(network, parameters[kImpedance].Text());
  // Disabling alone would leave an earlier true in place, and ConfigureLayer reads the value
  // without asking whether the parameter is enabled.
  if (!time_windows.enabled) time_windows.Set(false);
  // Which stops keep their place matters only while stops may be reordered. ParameterInfo starts
  // the parameter disabled to agree with the initial false of the switch.
  parameters[kOrdering].enabled = parameters[kFindBestOrder].Bool();
}

}  // namespace kovu
