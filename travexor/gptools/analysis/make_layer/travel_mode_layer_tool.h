#pragma once

#include "travexor/gptools/analysis/make_layer/make_layer_tool.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_readers.h"

namespace kovu {

/// The base of the Make...AnalysisLayer tools, whose third parameter is a travel mode: the name of one of the
/// network's, or the JSON of another. The network may be given as an analysis layer that lies on it.
class TravelModeLayerTool : public MakeLayerTool {
 protected:
  static constexpr std::wstring_view kTravelMode = L"travel_mode";
  static constexpr std::wstring_view kGenerateDirections = L"generate_directions_on_solve";

  using MakeLayerTool::MakeLayerTool;

  /// Puts the tool's keyword parameters into its solver, after the travel mode and the settings that every such tool
  /// shares; see layer_settings.h. It ends at the first that is refused.
  virtual void LayerConfigurationHook(gp::Parameters& parameters) = 0;

  /// The network's travel modes that the tool offers; a time-based tool's impedance must be its time.
  virtual ModeKinds OfferedTravelModes() const { return ModeKinds::kAny; }
  /// The choices of the travel mode parameter: the offered modes sorted without regard to case, then "CUSTOM".
  virtual TravelModeChoices ListTravelModeChoices(const NetworkSchema& network) const;

  /// Whether the portal that an empty network proposes must have the task of the analysis answer, not only the helper
  /// service that runs it.
  virtual bool ProposesOnlyAnsweringTasks() const { return false; }

  /// What "time_of_day" means when it is given; nothing for a tool that applies it itself.
  virtual std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters&) const { return std::nullopt; }

  /// Whether a solve writes directions at first.
  enum class DirectionsOnSolve { kNone, kWritten };
  static gp::Parameter MakeGenerateDirectionsParameter(DirectionsOnSolve initial);
  void ApplyGenerateDirections(gp::Parameter& parameter) const;

 private:
  void ConfigureLayer(gp::Parameters& parameters) final { LayerConfigurationHook(parameters); }
  bool TakesRoutingServices() const final { return true; }
  void ProposeNetwork(gp::Parameter& source, SolverKind solver) final;
  void FollowNetwork(gp::Parameters& parameters, const NetworkDescription* network, bool changed) final;
  SolverParameters CommonSettings(gp::Parameters& parameters) const final;
  void CheckCommonParameters(gp::Parameters& parameters, const NetworkDescription* network) final;
};

}  // namespace kovu
