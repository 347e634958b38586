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
      {L"number_of_destinations_to_find", Message::DestinationsToFindParameter, gp::LongType(), gp::kOptional},
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      MakeLineShapeParameter(false),
      MakeAccumulateAttributesParameter(),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(true),
  };
}

void GPRZMakeODCostMatrixAnalysisLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZODCostMatrixSolver>();
  ApplySearchLimits(parameters[kCutoff], parameters[kCount], *solver);
  ApplyLineShape(parameters[kLineShape], *solver);
}

void GPRZMakeODCostMatrixAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  for (const size_t limit : {kCutoff, kCount}) CheckPositive(parameters[limit]);
}

gp::Parameters GPRZCreateDistanceMatrixLayer::ParameterInfo() const {
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      MakeImpedanceAttributeParameter(),
      {.name = L"default_cutoff",
       .display_name = Message::DefaultCutoffParameter,
       .type = gp::DoubleType(),
       .usage = gp::kOptional,
       .note = Message::CutoffNote},
      {L"default_number_destinations_to_find", L"Default Number of Destinations to Find", gp::LongType(),
       gp::kOptional},
      Accumulators(),
      UTurns(),
      Restrictions(),
      Hierarchy(),
      HierarchyRanks(),
      PathShape(false),
      {L"time_of_day", Message::StartTimeParameter, gp::DateType(), gp::kOptional},
      OutputLayer(),
  };
}

void GPRZCreateDistanceMatrixLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZODCostMatrixSolver>();
  ApplySearchLimits(parameters[kCutoff], parameters[kCount], *solver);
  CheckSetting(parameters[kPathShape], solver->put_OutputLines(RequirePathShape(parameters[kPathShape])));
  ApplyTimeOfDay(parameters[kTimeOfDay], TimeOfDayUsage::kStartTime, *SolverAs<IRZTimeAwareSolverSettings>());
}

void GPRZCreateDistanceMatrixLayer::CheckOwnParameters(gp::Parameters& parameters) {
  for (const size_t limit : {kCutoff, kCount}) CheckPositive(parameters[limit]);
}

}  // namespace kovu
