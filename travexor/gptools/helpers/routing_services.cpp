#include "travexor/gptools/helpers/routing_services.h"

#include "platform/com/error.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/service_tasks.h"

namespace kovu {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";
constexpr std::wstring_view kHttp = L"http://";
constexpr std::wstring_view kHttps = L"https://";
constexpr std::wstring_view kGPServer = L"/GPServer";
constexpr std::wstring_view kServerItems = L"sharing/servers/";
constexpr std::wstring_view kRestServices = L"/rest/services";

const Json& HelperServices(const Json& self) {
  const Json* helpers = self.IsObject() ? self.Find(L"helperServices") : nullptr;
  if (!helpers || !helpers->IsObject()) throw HrException(E_FAIL, L"The portal describes no helper services.");
  return *helpers;
}

std::wstring HelperUrl(const Json& helpers, std::wstring_view name) {
  const Json* helper = helpers.Find(name);
  if (!helper || !helper->IsObject()) return {};
  const Json* url = helper->Find(L"url");
  return url && url->IsString() ? url->AsString() : std::wstring();
}

gp::PortalDescription SignedInPortal(std::wstring_view portal) {
  if (!IsSignedInToPortal(portal)) {
    throw HrException(E_ACCESSDENIED, Format(L"You are not signed in to the portal \"{}\".", ShownAddress(portal)));
  }
  return gp::DescribePortal(SignInFor(portal));
}

}  // namespace

std::optional<std::wstring> GetSignedInPortalUrl() {
  const gp::PortalSignIn sign_in = gp::PortalSignIn::FromSettings();
  if (sign_in.portal_url.empty() || sign_in.token.empty()) return std::nullopt;
  return sign_in.portal_url;
}

bool IsSignedInToPortal(std::wstring_view address) {
  const std::optional<std::wstring> portal = GetSignedInPortalUrl();
  return portal && !address.empty() && EqualsNoCase(WithoutPathSlash(*portal), WithoutPathSlash(address));
}

std::wstring NormalizePortalUrl(std::wstring_view address, bool https_only) {
  // Only the scheme is changed: an "http://" further on, as in a query, stays.
  if (!https_only || !StartsWithNoCase(address, kHttp)) return std::wstring(address);
  return std::wstring(kHttps) + ToLower(address.substr(kHttp.size()));
}

bool HasUserPrivilege(const gp::PortalDescription& portal, std::wstring_view privilege) {
  if (privilege.empty()) return true;
  return std::ranges::any_of(portal.privileges,
                             [&](const std::wstring& held) { return !held.empty() && EqualsNoCase(held, privilege); });
}

std::optional<std::wstring> FindHelperServiceUrl(const Json& self, std::wstring_view helper_service,
                                                 std::wstring_view task) {
  std::wstring url = HelperUrl(HelperServices(self), helper_service);
  if (url.empty()) return std::nullopt;
  if (task.empty()) return url;
  const std::wstring suffix = std::wstring(kGPServer) + (url.ends_with(L'/') ? L"/" : L"");
  if (url.size() > suffix.size() && url.ends_with(suffix)) {
    if (!url.ends_with(L'/')) url += L'/';
    url += task;
  }
  return url;
}

std::optional<std::wstring> GetRoutingServiceGPServerUrl(std::wstring_view portal, std::wstring_view helper_service,
                                                         std::wstring_view task) {
  if (portal.empty() || helper_service.empty()) throw HrException(E_INVALIDARG);
  const gp::PortalDescription described = SignedInPortal(portal);
  if (!HasUserPrivilege(described, kNetworkAnalysisPrivilege)) {
    throw HrException(E_ACCESSDENIED, L"Your account on the portal may not use its routing services.");
  }
  return FindHelperServiceUrl(described.self, helper_service, task);
}

OnlineRoutingServices OnlineRoutingServices::FromSettings() {
  return {.logistics_url = GetRegString(kSettingsKey, L"OnlineLogisticsUrl"),
          .portal_domain = GetRegString(kSettingsKey, L"OnlinePortalDomain")};
}

bool IsLogisticsServiceUrl(std::wstring_view portal, std::wstring_view service_url, const OnlineRoutingServices& online,
                           const std::function<Json(std::wstring_view item_id)>& find_item) {
  const size_t items = service_url.find(kServerItems);
  if (items == std::wstring_view::npos || online.logistics_url.empty()) return false;
  const size_t rest = service_url.find(kRestServices);
  if (rest == std::wstring_view::npos) return portal.starts_with(online.logistics_url);
  const size_t id_start = items + kServerItems.size();
  if (rest <= id_start) return false;
  Json item;
  try {
    item = find_item(service_url.substr(id_start, rest - id_start));
  } catch (const HrException&) {
    return false;
  }
  const Json* source = item.IsObject() ? item.Find(L"sourceUrl") : nullptr;
  return source && source->IsString() && !source->AsString().empty() &&
         source->AsString().starts_with(online.logistics_url);
}

std::vector<SolverKind> ReadRoutingServicesSource(std::wstring_view portal, const Json& self,
                                                  const OnlineRoutingServices& online,
                                                  const std::function<Json(std::wstring_view item_id)>& find_item) {
  const Json& helpers = HelperServices(self);
  const std::span<const SolverKind> all = RoutingServiceKinds();
  if (const Json* source = helpers.Find(L"routingServicesSource"); source && source->IsObject()) {
    const std::wstring name = source->Get<std::wstring>(L"sourceName");
    if (name == L"LumarqOnline") return {all.begin(), all.end()};
    if (name == L"LumarqEnterprise") return {};
  }
  std::vector<SolverKind> kinds;
  for (const SolverKind kind : all) {
    const std::wstring url = HelperUrl(helpers, GetAsyncHelperServiceName(kind));
    if (!url.empty() && IsLogisticsServiceUrl(portal, url, online, find_item)) kinds.push_back(kind);
  }
  return kinds;
}

std::vector<SolverKind> GetAvailableRoutingServiceKinds(std::wstring_view portal) {
  if (portal.empty()) throw HrException(E_INVALIDARG);
  const gp::PortalDescription described = SignedInPortal(portal);
  const gp::PortalSignIn sign_in = SignInFor(portal);
  return ReadRoutingServicesSource(portal, described.self, OnlineRoutingServices::FromSettings(),
                                   [&](std::wstring_view id) { return gp::FindPortalItem(sign_in, id); });
}

bool HasRoutingServiceForSolver(SolverKind kind, std::wstring_view portal) {
  if (kind > kLastSolverKind) {
    throw HrException(E_INVALIDARG, L"There is no such solver kind.");
  }
  if (GetAsyncHelperServiceName(kind).empty()) return false;
  const std::vector<SolverKind> offered = GetAvailableRoutingServiceKinds(portal);
  return std::ranges::find(offered, kind) != offered.end();
}

ServiceLocateSettings GetServiceLocateSettingsDefaults(const NetworkDescription& network) {
  const auto* service = dynamic_cast<const ServiceNetworkDescription*>(&network);
  if (!service) return {};
  ServiceLocateSettings settings{.is_service = true};
  if (!service->sources.empty()) {
    settings.has_schema = std::ranges::any_of(service->sources.front().properties, [](const auto& property) {
      return property.first == L"schema" && !property.second.empty();
    });
  }
  settings.has_locate_settings = service->HasToolParameter(L"Locate_Settings");
  if (const Json* ignore = service->ToolParameter(L"Ignore_Network_Location_Fields"); ignore && ignore->IsObject()) {
    const Json* value = ignore->Find(L"defaultValue");
    settings.ignores_network_location_fields = !value || !value->IsBool() || value->AsBool();
  }
  return settings;
}

bool IsOnlineRoutingServiceDataSource(const NetworkDescription& network) {
  const auto* service = dynamic_cast<const ServiceNetworkDescription*>(&network);
  if (!service) return false;
  const OnlineRoutingServices online = OnlineRoutingServices::FromSettings();
  if (!online.portal_domain.empty() &&
      ToLower(service->portal_url).find(ToLower(online.portal_domain)) != std::wstring::npos) {
    return true;
  }
  if (!IsSignedInToPortal(service->portal_url)) {
    throw HrException(E_ACCESSDENIED,
                      Format(L"You are not signed in to the portal \"{}\".", ShownAddress(service->portal_url)));
  }
  const gp::PortalSignIn sign_in = SignInFor(service->portal_url);
  return IsLogisticsServiceUrl(service->portal_url, service->service_url, online,
                               [&](std::wstring_view id) { return gp::FindPortalItem(sign_in, id); });
}

}  // namespace kovu
