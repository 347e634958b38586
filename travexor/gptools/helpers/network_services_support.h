/*
 * Declares the COM object through which callers ask for service descriptions and turn them into
 * network descriptions. Results come back through pointers, and the HRESULT tells whether the call
 * worked.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/network_services_support.h"

namespace kovu {

/// Answers what a portal's routing services offer with the readers of service_network_reader.h. It keeps no state.
class NetworkServicesSupport final : public Implements<Unknown, INetworkServicesSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_NetworkServicesSupport, L"NetworkServicesSupport"};

  // `info` is required and is set to null before the request, so a failed call leaves no older
  // answer in it.
  HRESULT GetServiceInfo(std::wstring_view portal_url, std::wstring_view service_name, std::wstring_view tool_name,
                         std::wstring* failing_url, Json* info) override;
  HRESULT GetServiceDescription(std::wstring_view portal_url, std::wstring_view service_url, std::wstring* failing_url,
                                Json* answer) override;
  // Here `server` grants the request tokens, and neither it nor the routing utilities URL may be
  // missing.
  HRESULT GetServiceInfoFromServer(std::wstring_view routing_utilities_url, std::wstring_view tool_folder_url,
                                   std::wstring_view service_name, std::wstring_view tool_name, IUnknown* server,
                                   Json* info) override;
  HRESULT CreateNetworkDatasetDescription(const Json& info, Ref<NetworkDescription>* network) override;
  // Changes `network` in place.
  HRESULT ApplyToolParameters(const Json& info, NetworkDescription* network) override;
};

}  // namespace kovu
