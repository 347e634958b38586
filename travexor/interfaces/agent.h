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

struct IRZAgentImpl : virtual IUnknown {
  static constexpr Iid<IRZAgentImpl> kIid{"{3FAD9D9B-44DA-41DB-A7FB-96B7E75A1384}"};

  /// What the agent holds of its context; null for one that holds nothing.
  virtual HRESULT get_Attachment(Ref<IUnknown>* attachment) = 0;
  virtual HRESULT Detach() = 0;
};

struct IRZAgentDefinitionArray : virtual IObjectArray<IRZAgentDefinition> {
  static constexpr Iid<IRZAgentDefinitionArray> kIid{"{46E84D21-2C23-426F-81E5-773FEBA5E1BE}"};
};

}  // namespace kovu
