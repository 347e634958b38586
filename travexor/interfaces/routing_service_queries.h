#pragma once

#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/framework/json.h"
#include "travexor/interfaces/enums/solver_settings.h"

// What the layer helpers ask about portals and their routing services, of the tools' side, which talks to them.

namespace kovu {

class NetworkDescription;

struct IRoutingServiceQueries : virtual IUnknown {
  static constexpr Iid<IRoutingServiceQueries> kIid{"{3C8E5B7A-2F14-4D6B-9A0E-7B51C4D2E96F}"};

  /// The address of a portal's helper service with the task appended; S_FALSE, with no address, when the portal has
  /// no such service.
  virtual HRESULT GetRoutingServiceGPServerUrl(std::wstring_view portal, std::wstring_view helper_service,
                                               std::wstring_view task, std::wstring* url) = 0;
  virtual HRESULT HasRoutingServiceForSolver(SolverKind kind, std::wstring_view portal, bool* has_service) = 0;
  /// The description, as JSON text, of the task that solves `kind` on the portal's routing service: its name and its
  /// parameters with their defaults. S_FALSE, with no text, when the portal has no service for the kind.
  virtual HRESULT GetRoutingServiceTask(SolverKind kind, std::wstring_view portal, std::wstring* task) = 0;
  /// How the service of a network locates the inputs of a layer of `kind`: "isService", "hasSchema",
  /// "hasLocateSettings", "ignoresNetworkLocationFields", "isOnline", "relocationAdjustable" and
  /// "ignoresInvalidLocations", all false for a network dataset.
  virtual HRESULT GetServiceLocateSettings(NetworkDescription* network, SolverKind kind, Json* settings) = 0;
  /// False for a network dataset. E_ACCESSDENIED when the user is not signed in to the service's portal.
  virtual HRESULT IsOnlineRoutingServiceDataSource(NetworkDescription* network, bool* is_online) = 0;
};

}  // namespace kovu
