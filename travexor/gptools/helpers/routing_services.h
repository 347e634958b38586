#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/json.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/enums/solver_settings.h"

// What tools ask about portals and their routing services. The portal is the one of the settings
// (`Software\KOVU\Travexor\RoutingServices`), and the user is signed in to it when a token is set there.
namespace kovu {

/// The privilege that a portal's user needs to solve on its routing services.
inline constexpr std::wstring_view kNetworkAnalysisPrivilege = L"premium:user:networkanalysis";

/// The portal of the settings, when a token for it is set too.
std::optional<std::wstring> GetSignedInPortalUrl();
bool IsSignedInToPortal(std::wstring_view address);

/// With `https_only`, an address whose scheme is "http://" (in any letters) is lower-cased and given "https://";
/// otherwise it is as given.
std::wstring NormalizePortalUrl(std::wstring_view address, bool https_only);

/// Whether the user holds the privilege, in any letters; an empty privilege is always held.
bool HasUserPrivilege(const gp::PortalDescription& portal, std::wstring_view privilege);

/// The address of a portal's helper service, from its self description, followed by the task when the address ends
/// with "/GPServer"; none when the portal has no such service or gives it no address. Throws E_FAIL for a description
/// without helper services.
std::optional<std::wstring> FindHelperServiceUrl(const Json& self, std::wstring_view helper_service,
                                                 std::wstring_view task = {});

/// The same from the portal itself. Throws E_ACCESSDENIED when the user is not signed in to it or lacks the
/// privilege of network analysis.
std::optional<std::wstring> GetRoutingServiceGPServerUrl(std::wstring_view portal, std::wstring_view helper_service,
                                                         std::wstring_view task = {});

/// The addresses that tell the online routing services apart; empty, and so never online, unless they are set.
struct OnlineRoutingServices {
  std::wstring logistics_url;  ///< Compared as a prefix, in the same letters.
  std::wstring portal_domain;  ///< Compared as a part of the portal's address, in any letters.
  static OnlineRoutingServices FromSettings();
};

/// Whether a helper service is one of the online routing services: a server item of the portal whose source lies
/// under their address. `find_item` gives an item by its ID, or null.
bool IsLogisticsServiceUrl(std::wstring_view portal, std::wstring_view service_url, const OnlineRoutingServices& online,
                           const std::function<Json(std::wstring_view item_id)>& find_item);

/// The kinds whose routing service a portal offers, by its self description: all for the online routing services,
/// none for an enterprise portal's own, and otherwise those whose helper service is an online one.
std::vector<SolverKind> ReadRoutingServicesSource(std::wstring_view portal, const Json& self,
                                                  const OnlineRoutingServices& online,
                                                  const std::function<Json(std::wstring_view item_id)>& find_item);
/// The same, asked of the portal. Throws E_ACCESSDENIED when the user is not signed in to it.
std::vector<SolverKind> GetAvailableRoutingServiceKinds(std::wstring_view portal);
/// False for the kinds that no service solves. Throws E_INVALIDARG for a kind past the last.
bool HasRoutingServiceForSolver(SolverKind kind, std::wstring_view portal);

/// How a routing service locates its inputs. All is false for a local network.
struct ServiceLocateSettings {
  bool is_service = false;
  bool has_schema = false;
  bool has_locate_settings = false;
  bool ignores_network_location_fields = false;
};

ServiceLocateSettings GetServiceLocateSettingsDefaults(const NetworkDescription& network);
/// False for a local network; for a service, whether it is one of the online routing services.
bool IsOnlineRoutingServiceDataSource(const NetworkDescription& network);

inline bool ServiceIgnoresNetworkLocationFields(bool is_online, bool ignores_by_default) {
  return ignores_by_default || !is_online;
}

}  // namespace kovu
