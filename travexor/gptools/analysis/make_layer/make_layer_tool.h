#pragma once

#include <map>

#include "platform/network/network_dataset.h"
#include "travexor/gptools/analysis/make_layer/new_layer.h"
#include "travexor/gptools/framework/function_base.h"
#include "travexor/gptools/framework/solver_parameters.h"
#include "travexor/interfaces/context.h"

namespace kovu {

/// The base of the tools that make an analysis layer. Each validation puts the parameters into a new solver, and
/// Execute makes the layer of the last one. A tool derives from TravelModeLayerTool or AttributeLayerTool.
///
/// The first parameter is the network, the second the layer's name, and the only derived one the new layer. The other
/// standard parameters are found by their names.
class MakeLayerTool : public GPRZFunctionBase {
 public:
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) final;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) final;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 protected:
  enum { kNetwork, kLayerName };

  explicit MakeLayerTool(const Guid& solver_class) : solver_class_(solver_class) {}

  /// Puts the tool's own parameters into the solver; see layer_settings.h. It ends at the first that is refused.
  virtual void ConfigureLayer(gp::Parameters& parameters) = 0;
  /// These two come after the common work. `network` is null while the parameter names none.
  virtual void UpdateOwnParameters(gp::Parameters&, const NetworkDescription* /*network*/) {}
  virtual void CheckOwnParameters(gp::Parameters&) {}

  /// Throws E_UNEXPECTED before the first validation.
  template <class I>
  Ref<I> SolverAs() const {
    const Ref<I> solver = As<I>(solver_);
    if (!solver) throw HrException(E_UNEXPECTED);
    return solver;
  }
  /// In memory, and apart from that of the layer. Null without a network.
  IRZContext* ToolContext() const { return context_; }
  /// That of the network parameter; null while it names none.
  const NetworkDescription* Network() const { return network_.get(); }
  /// The routing service that the network parameter names, when it names a portal.
  const ServiceNetworkSource& Service() const { return service_; }

 private:
  /// The name of a new layer, before a number makes it unique: the solver's own.
  virtual std::wstring DefaultLayerName(IRZSolver& solver) const { return Get(&solver, &IRZSolver::get_Name); }
  /// What the two families of tools do differently.
  virtual bool TakesRoutingServices() const { return false; }
  /// Fills an empty network parameter for an analysis of `solver`.
  virtual void ProposeNetwork(gp::Parameter&, SolverKind /*solver*/) {}
  /// Fills the choices, and the values that the user has not given, from a network that `changed`; null empties them.
  virtual void FollowNetwork(gp::Parameters& parameters, const NetworkDescription* network, bool changed) = 0;
  virtual SolverParameters CommonSettings(gp::Parameters& parameters) const = 0;
  virtual void CheckCommonParameters(gp::Parameters& parameters, const NetworkDescription* network) = 0;

  void ConfigureSolver(gp::Parameters& parameters);
  void DescribeOutput(gp::Parameters& parameters) const;
  /// Null for a value that names none, or one that cannot be opened: the standard validation says why.
  Ref<NetworkDescription> FindNetwork(const gp::Parameter& parameter, gp::Environment& environment);
  /// What the layer's service does not do of what the tool was asked.
  void WarnOfServiceSettings(gp::Parameters& parameters, Messages& messages);

  Guid solver_class_;
  Ref<IRZSolver> solver_;
  Ref<IRZContext> context_;
  Ref<NetworkDescription> network_;
  /// Described once for each portal, since that asks the portal and its routing utilities.
  ServiceNetworkSource service_;
  /// Why the solver refused a parameter, by its name. Only UpdateMessages can show it.
  std::map<std::wstring_view, GPMessage> refusals_;
};

}  // namespace kovu
