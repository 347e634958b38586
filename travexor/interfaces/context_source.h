#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "travexor/interfaces/agent.h"

// What a context needs of the analysis map layer that it is rebuilt from.

namespace kovu {

class NetworkDataset;
class NetworkDescription;
class Workspace;
struct IRZClassLocators;
struct IRZContext;
struct IRZLocator;
struct IRZSolver;

/// The stored analysis. The context shares its solver and locators, so that what a tool changes is saved with the
/// layer; the agents are copied.
struct AnalysisDefinition {
  std::wstring name;
  Ref<IRZSolver> solver;
  Ref<IRZLocator> locator;
  Ref<IRZClassLocators> class_locators;
  std::vector<Ref<IRZAgentDefinition>> agents;
  /// The tables behind the feature sublayers and behind the standalone tables, by dataset name. A class is bound to the
  /// first whose name begins with the class's own.
  std::vector<std::wstring> sublayer_datasets;
  std::vector<std::wstring> table_datasets;
};

/// An analysis that exists outside a context: the analysis map layer.
struct IRZContextSource : virtual IUnknown {
  static constexpr Iid<IRZContextSource> kIid{"{981EF40E-754D-44FC-B7FB-952A8801FA6B}"};

  virtual HRESULT get_Definition(AnalysisDefinition* definition) = 0;
  /// Where the tables of the analysis lie.
  virtual HRESULT get_Workspace(Ref<Workspace>* workspace) = 0;
  /// Null when the analysis runs on a routing service.
  virtual HRESULT get_NetworkDataset(Ref<NetworkDataset>* network) = 0;
  virtual HRESULT get_NetworkElement(Ref<NetworkDescription>* element) = 0;
  /// Receives the context that IRZContextFactory has made.
  virtual HRESULT putref_Context(IRZContext* context) = 0;
};

/// Answered by a network description that stands for a routing service rather than for a dataset.
struct IRoutingServiceDescription : virtual IUnknown {
  static constexpr Iid<IRoutingServiceDescription> kIid{"{F511706E-DC11-49EA-B6E4-A95BE4AA8188}"};

  /// The JSON text in which the service describes a parameter of its solve tool; empty when it has no such parameter.
  virtual HRESULT GetParameterJSON(std::wstring_view parameter, std::wstring* json) = 0;
};

}  // namespace kovu
