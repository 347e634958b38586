#include "travexor/gptools/helpers/routing_services.h"

#include "platform/com/error.h"
#include "platform/framework/text.h"

namespace kovu {

bool IsSignedInToPortal(std::wstring_view address) {
  const std::optional<std::wstring> portal = GetSignedInPortalUrl();
  return portal && EqualsNoCase(*portal, address);
}

void RequireLocalNetwork(const NetworkDescription& network) {
  if (network.IsService()) NotAvailable(L"routing services");
}

ServiceLocateSettings GetServiceLocateSettingsDefaults(const NetworkDescription& network) {
  RequireLocalNetwork(network);
  return {};
}

bool IsOnlineRoutingServiceDataSource(const NetworkDescription& network) {
  RequireLocalNetwork(network);
  return false;
}

}  // namespace kovu
