#pragma once

#include <string>

#include "platform/com/ref.h"
#include "travexor/interfaces/object_array.h"

// Agents: objects that follow a context, or that serve a locator.

namespace kovu {

class NetworkDescription;
struct IRZContextHelper;

struct IRZAgentDefinition : virtual IUnknown {
  static constexpr Iid<IRZAgentDefinition> kIid{"{5577C722-F9BD-4113-A6E8-DFD08DEEBDA9}"};

  /// The name under which a context keeps the agent.
  virtual HRESULT get_AgentName(std::wstring* name) = 0;
};

/// An agent of a context.
struct IRZAgent : virtual IUnknown {
  static constexpr Iid<IRZAgent> kIid{"{A6AF9D1F-A27C-4DF8-B989-8844173C776F}"};

  /// Whether a new context on this network should get the agent.
  virtual HRESULT IsApplicable(NetworkDescription* element, IRZContextHelper* helper, bool* applicable) = 0;
  virtual HRESULT Attach(NetworkDescription* element, IRZContextHelper* helper) = 0;
  virtual HRESULT NotifySolveCompleted() = 0;
  virtual HRESULT NotifyContextChanged() = 0;
};

/// The agents that answer these stay attached as they are when their context is bound to another network.
inline constexpr Guid IID_IRZStreetDirectionsAgent = Guid("{67B62ED9-2EBB-488B-AE93-13C137BA4A84}");
inline constexpr Guid IID_IRZCompactStreetDirectionsAgent = Guid("{FD2ADB84-43C1-48E6-910E-8E2C7EBE63A9}");

struct IRZAgentDefinitionArray : virtual IObjectArray<IRZAgentDefinition> {
  static constexpr Iid<IRZAgentDefinitionArray> kIid{"{46E84D21-2C23-426F-81E5-773FEBA5E1BE}"};
};

}  // namespace kovu
