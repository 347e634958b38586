#pragma once

#include "travexor/gptools/analysis/make_layer/make_layer_tool.h"
#include "travexor/gptools/framework/standard_parameters.h"

namespace kovu {

/// The base of the older Make...Layer tools, which take the impedance, the restrictions, the U-turns and the hierarchy
/// one by one. Those that are not given come from the network's default travel mode.
class AttributeLayerTool : public MakeLayerTool {
 protected:
  /// Without `hierarchy_by_default` the hierarchy is used only when it is asked for.
  explicit AttributeLayerTool(const Guid& solver_class, bool hierarchy_by_default = true)
      : MakeLayerTool(solver_class), hierarchy_by_default_(hierarchy_by_default) {}

  /// The standard parameters, in the categories that these tools have for them.
  static gp::Parameter Accumulators();
  static gp::Parameter UTurns();
  static gp::Parameter Restrictions();
  static gp::Parameter Hierarchy();
  static gp::Parameter HierarchyRanks();
  /// With `along_network` the true lines are offered, and those with measures chosen.
  /// With LineShapes::kAlongNetwork, the true shapes are offered and chosen.
  static gp::Parameter PathShape(LineShapes offered);
  static gp::Parameter OutputLayer();

  /// What a parameter that PathShape made stands for. A keyword that it does not offer is refused.
  static OutputLineType RequirePathShape(gp::Parameter& parameter);

 private:
  void FollowNetwork(gp::Parameters& parameters, const NetworkDescription* network, bool changed) final;
  SolverParameters CommonSettings(gp::Parameters& parameters) const final;
  void CheckCommonParameters(gp::Parameters&, const NetworkDescription*) final {}

  void TakeNetworkChoices(const SolverParameters& settings, const NetworkDescription& network) const;

  bool hierarchy_by_default_;
};

}  // namespace kovu
