/*
 * Puts an HRESULT interface on the functions that read routing services. Each method checks its
 * arguments and then calls the function that does the work inside Guard. The Json that describes a
 * service links the methods: CreateNetworkDatasetDescription makes a network description from it,
 * and ApplyToolParameters applies it to one.
 */
#include "travexor/gptools/helpers/network_services_support.h"

#include "platform/com/error.h"
#include "travexor/gptools/helpers/server_host_requests.h"
#include "travexor/gptools/helpers/service_network_reader.h"
#include "travexor/interfaces/server.h"

namespace kovu {

HRESULT NetworkServicesSupport::GetServiceInfo(std::wstring_view portal_url, std::wstring_view service_name,
                                               std::wstring_view tool_name, std::wstring* failing_url, Json* info) {
  if (!info) return E_POINTER;
  *info = Json();
  // A later caller is not to see the error of an earlier one.
  SetErrorInfo(std::nullopt);
  // The `kovu::` is needed: inside the class the plain name would find this method instead of the
  // free function.
  return Guard([&] { *info = kovu::GetServiceInfo(portal_url, service_name, tool_name, failing_url); });
}

HRESULT NetworkServicesSupport::GetServiceDescription(std::wstring_view portal_url, std::wstring_view service_url,
                                                      std::wstring* failing_url, Json* answer) {
  if (!answer) return E_POINTER;
  *answer = Json();
  SetErrorInfo(std::nullopt);
  return Guard([&] { *answer = kovu::GetServiceDescription(portal_url, service_url, failing_url); });
}

HRESULT NetworkServicesSupport::GetServiceInfoFromServer(std::wstring_view routing_utilities_url,
                                                         std::wstring_view tool_folder_url,
                                                         std::wstring_view service_name, std::wstring_view tool_name,
                                                         IUnknown* server, Json* info) {
  if (!info) return E_POINTER;
  if (routing_utilities_url.empty() || !server) return E_INVALIDARG;
  // The object has to be a server host, since the tokens for the requests come from it.
  const auto host = As<IRZServerHost>(server);
  if (!host) return E_UNEXPECTED;
  // The token callback refers to locals of this method, so it may be used only while the call
  // runs.
  return Guard([&] {
    *info = kovu::GetServiceInfoFromServer(
        routing_utilities_url, tool_folder_url, service_name, tool_name,
        [&](const std::wstring& url, const auto& form) { return GetServiceRequestToken(host, url, {}, form); });
  });
}

HRESULT NetworkServicesSupport::CreateNetworkDatasetDescription(const Json& info, Ref<NetworkDescription>* network) {
  if (!network) return E_POINTER;
  // Null info is a success that leaves `network` untouched, so S_OK alone does not prove that
  // there is a description.
  if (info.IsNull()) return S_OK;
  return Guard([&] { *network = CreateServiceNetworkDescription(info); });
}

HRESULT NetworkServicesSupport::ApplyToolParameters(const Json& info, NetworkDescription* network) {
  // Tested before `network`, so null info succeeds even without a network.
  if (info.IsNull()) return S_OK;
  if (!network) return E_INVALIDARG;
  // Only a description made for a service can take the parameters; one of another kind gives
  // E_UNEXPECTED.
  const auto service = As<ServiceNetworkDescription>(network);
  if (!service) return E_UNEXPECTED;
  return Guard([&] { kovu::ApplyToolParameters(info, *service); });
}

}  // namespace kovu
