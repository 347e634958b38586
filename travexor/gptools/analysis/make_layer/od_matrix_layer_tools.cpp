/*
 * Declares the parameters of two tools for origin-destination cost matrix layers and carries the
 * values given to the solver. In both classes ParameterInfo fixes the parameters,
 * CheckOwnParameters tests the cutoff and the destination count, and a configuring override writes
 * the settings through the solver's interfaces. The two share ApplySearchLimits and CheckPositive
 * but not their parameter names, which are private constants of the classes.
 */
#include "travexor/gptools/analysis/make_layer/od_matrix_layer_tools.h"

#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/standard_parameters.h"

namespace kovu {

gp::Parameters GPRZMakeODCostMatrixAnalysisLayer::ParameterInfo() const {
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeCutoffParameter(),
      {kCount, Message::DestinationsToFindParameter, gp::LongType(), gp::kOptional},
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      MakeLineShapeParameter(LineShapes::kStraight),
      MakeAccumulateAttributesParameter(),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kSkip),
  };
}

void GPRZMakeODCostMatrixAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZODCostMatrixSolver>();
  ApplySearchLimits(parameters[kCutoff], parameters[kCount], *solver);
  ApplyLineShape(parameters[kLineShape], *solver);
}

void GPRZMakeODCostMatrixAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  // Both limits pass through the same test, one parameter at a time, so a cutoff of 0 and a count
  // of 0 are judged separately.
  for (const std::wstring_view limit : {kCutoff, kCount}) CheckPositive(parameters[limit]);
}

gp::Parameters GPRZCreateDistanceMatrixLayer::ParameterInfo() const {
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      MakeImpedanceAttributeParameter(),
      {.name = kCutoff,
       .display_name = Message::DefaultCutoffParameter,
       .type = gp::DoubleType(),
       .usage = gp::kOptional,
       .note = Message::CutoffNote},
      {kCount, L"Default Number of Destinations to Find", gp::LongType(), gp::kOptional},
      Accumulators(),
      UTurns(),
      Restrictions(),
      Hierarchy(),
      HierarchyRanks(),
      PathShape(LineShapes::kStraight),
      {kTimeOfDay, Message::StartTimeParameter, gp::DateType(), gp::kOptional},
      OutputLayer(),
  };
}

void GPRZCreateDistanceMatrixLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZODCostMatrixSolver>();
  ApplySearchLimits(parameters[kCutoff], parameters[kCount], *solver);
  // The keyword is resolved first, and the setter's result is then checked against the same
  // parameter, so a failure in either step concerns the shape.
  CheckSetting(parameters[kPathShape], solver->put_OutputLines(RequirePathShape(parameters[kPathShape])));
  // The time goes through another interface of the same solver. It is the start of travel, as this
  // tool has no parameter for an arrival time.
  ApplyTimeOfDay(parameters[kTimeOfDay], TimeOfDayUsage::kStartTime, *SolverAs<IRZTimeAwareSolverSettings>());
}

void GPRZCreateDistanceMatrixLayer::CheckOwnParameters(gp::Parameters& parameters) {
  for (const std::wstring_view limit : {kCutoff, kCount}) CheckPositive(parameters[limit]);
}

}  // namespace kovu
