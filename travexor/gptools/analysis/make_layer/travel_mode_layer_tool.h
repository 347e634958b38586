#pragma once

#include "travexor/gptools/analysis/make_layer/make_layer_tool.h"

namespace kovu {

/// The base of the Make...AnalysisLayer tools, whose third parameter is a travel mode: the name of one of the
/// network's, or the JSON of another. The network may be given as an analysis layer that lies on it.
class TravelModeLayerTool : public MakeLayerTool {
 protected:
  static constexpr std::wstring_view kTravelMode = L"travel_mode";
  static constexpr std::wstring_view kGenerateDirections = L"generate_directions_on_solve";

  using MakeLayerTool::MakeLayerTool;

  /// What "time_of_day" means when it is given; nothing for a tool that applies it itself.
  virtual std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters&) const { return std::nullopt; }

  /// Whether a solve writes directions at first.
  enum class DirectionsOnSolve { kNone, kWritten };
  static gp::Parameter MakeGenerateDirectionsParameter(DirectionsOnSolve initial);
  void ApplyGenerateDirections(gp::Parameter& parameter) const;

 private:
  bool TakesRoutingServices() const final { return true; }
  void ProposeNetwork(gp::Parameter& source) final;
  void FollowNetwork(gp::Parameters& parameters, const NetworkDescription* network, bool changed) final;
  SolverParameters CommonSettings(gp::Parameters& parameters) const final;
  void CheckCommonParameters(gp::Parameters& parameters, const NetworkDescription* network) final;
};

}  // namespace kovu
