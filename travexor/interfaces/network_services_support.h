#pragma once

#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/framework/json.h"

// What a portal's routing services offer: their travel modes, network attributes, sources and limits.

namespace kovu {

class NetworkDescription;

struct INetworkServicesSupport : virtual IUnknown {
  static constexpr Iid<INetworkServicesSupport> kIid{"{00F6A61B-B6EA-4211-8E67-8ADF858F1234}"};

  /// The service information of a helper service's task, from the portal's routing utilities: "getToolInfoValue",
  /// "portalUrl", "travelModes", "networkAttributesAndParameterValues", "serviceLimits", "spatialReference" and
  /// "networkSources", each where its answer held it. E_ACCESSDENIED, with the address that failed in `failing_url`
  /// when it is given, where the portal or its services cannot be had; E_FAIL for answers without a network.
  virtual HRESULT GetServiceInfo(std::wstring_view portal_url, std::wstring_view service_name,
                                 std::wstring_view tool_name, std::wstring* failing_url, Json* info) = 0;
  /// A service's description of itself, asked with the user's sign-in to the portal, and so only of a GP service of a
  /// server that the portal federates. E_ACCESSDENIED, with the portal's address in `failing_url`, for another
  /// service and when it cannot be had.
  virtual HRESULT GetServiceDescription(std::wstring_view portal_url, std::wstring_view service_url,
                                        std::wstring* failing_url, Json* answer) = 0;
  /// The service information as the routing utilities of the system that owns the server give it, asked through
  /// `server`, the host of the server object, with "toolMetaData" from the tool folder where its address is given.
  /// E_UNEXPECTED for a server that is no host; E_ACCESSDENIED when the travel modes cannot be had.
  virtual HRESULT GetServiceInfoFromServer(std::wstring_view routing_utilities_url, std::wstring_view tool_folder_url,
                                           std::wstring_view service_name, std::wstring_view tool_name,
                                           IUnknown* server, Json* info) = 0;
  /// The description of the service's network from its service information; S_OK and nothing for null information.
  virtual HRESULT CreateNetworkDatasetDescription(const Json& info, Ref<NetworkDescription>* network) = 0;
  /// Keeps the service's description of each task parameter ("parameters" of `info`) in `network` by its name:
  /// E_INVALIDARG for a null network, E_UNEXPECTED for one that is not a service's, E_FAIL for a parameter without a
  /// name.
  virtual HRESULT ApplyToolParameters(const Json& info, NetworkDescription* network) = 0;
};

}  // namespace kovu
