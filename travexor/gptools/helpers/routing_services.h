#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/network/network_description.h"

// What tools ask about portals and their routing services. There is no way to sign in to a portal yet, so every
// network is a local one.
namespace kovu {

/// The address of the portal that the user is signed in to.
inline std::optional<std::wstring> GetSignedInPortalUrl() { return std::nullopt; }
bool IsSignedInToPortal(std::wstring_view address);

/// How a routing service locates its inputs. All is false for a local network.
struct ServiceLocateSettings {
  bool is_service = false;
  bool has_schema = false;
  bool has_locate_settings = false;
  bool ignores_network_location_fields = false;
};

/// Not available for a service: it throws.
ServiceLocateSettings GetServiceLocateSettingsDefaults(const NetworkDescription& network);
/// False for a local network. Not available for a service: it throws.
bool IsOnlineRoutingServiceDataSource(const NetworkDescription& network);
/// Throws that it is not available when the network is that of a service.
void RequireLocalNetwork(const NetworkDescription& network);

inline bool ServiceIgnoresNetworkLocationFields(bool is_online, bool ignores_by_default) {
  return ignores_by_default || !is_online;
}

}  // namespace kovu
