#include "travexor/gptools/helpers/routing_service_queries.h"

#include "platform/framework/text.h"
#include "platform/geoprocessing/gp_server.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {

HRESULT RoutingServiceQueries::GetRoutingServiceGPServerUrl(std::wstring_view portal, std::wstring_view helper_service,
                                                            std::wstring_view task, std::wstring* url) {
  return Guard([&] {
    Out(url).clear();
    const std::optional<std::wstring> found = kovu::GetRoutingServiceGPServerUrl(portal, helper_service, task);
    if (!found || found->empty()) return S_FALSE;
    *url = *found;
    return S_OK;
  });
}

HRESULT RoutingServiceQueries::HasRoutingServiceForSolver(SolverKind kind, std::wstring_view portal,
                                                          bool* has_service) {
  return Guard([&] { Out(has_service) = kovu::HasRoutingServiceForSolver(kind, portal); });
}

HRESULT RoutingServiceQueries::GetRoutingServiceTask(SolverKind kind, std::wstring_view portal, std::wstring* task) {
  return Guard([&] {
    Out(task).clear();
    const std::wstring_view helper = GetAsyncHelperServiceName(kind);
    const std::wstring_view name = RoutingServiceKindOf(kind).AnyTask();
    if (helper.empty() || name.empty()) return S_FALSE;
    const std::optional<std::wstring> url = kovu::GetRoutingServiceGPServerUrl(portal, helper);
    if (!url || url->empty()) return S_FALSE;
    const std::optional<ServiceAddress> address = ServiceAddress::Split(*url);
    if (!address) throw HrException(E_INVALIDARG, Format(L"\"{}\" names no GP service.", ShownAddress(*url)));
    const Ref<gp::GPServer> server =
        gp::GPServer::Open(SignInFor(portal), address->services_root, address->service_name);
    *task = server->TaskInfo(name).ToString();
    return S_OK;
  });
}

HRESULT RoutingServiceQueries::GetServiceLocateSettings(NetworkDescription* network, SolverKind kind, Json* settings) {
  if (!network) return E_INVALIDARG;
  return Guard([&] {
    const ServiceLocateSettings defaults = GetServiceLocateSettingsDefaults(*network);
    const auto* service = dynamic_cast<const ServiceNetworkDescription*>(network);
    bool online = false;
    bool ignores_invalid = false;
    if (defaults.is_service && service) {
      online = kovu::IsOnlineRoutingServiceDataSource(*network);
      const wchar_t* parameter = IsFleetKind(kind) ? L"Ignore_Invalid_Order_Locations" : L"Ignore_Invalid_Locations";
      if (const Json* described = service->ToolParameter(parameter); described && described->IsObject()) {
        const Json* value = described->Find(L"defaultValue");
        ignores_invalid = value && value->IsBool() && value->AsBool();
      }
    }
    Out(settings) =
        Json::Object()
            .Set(L"isService", defaults.is_service)
            .Set(L"hasSchema", defaults.has_schema)
            .Set(L"hasLocateSettings", defaults.has_locate_settings)
            .Set(L"ignoresNetworkLocationFields", defaults.ignores_network_location_fields)
            .Set(L"isOnline", online)
            .Set(L"relocationAdjustable", defaults.is_service && ServiceIgnoresNetworkLocationFields(
                                                                     online, defaults.ignores_network_location_fields))
            .Set(L"ignoresInvalidLocations", ignores_invalid);
  });
}

HRESULT RoutingServiceQueries::IsOnlineRoutingServiceDataSource(NetworkDescription* network, bool* is_online) {
  if (!network) return E_INVALIDARG;
  return Guard([&] { Out(is_online) = kovu::IsOnlineRoutingServiceDataSource(*network); });
}

}  // namespace kovu
