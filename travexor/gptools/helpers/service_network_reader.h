#pragma once

#include <functional>
#include <string>

#include "platform/framework/json.h"
#include "travexor/gptools/helpers/service_network_description.h"

// What a portal's routing utilities say of the network behind its routing services, gathered into one object and
// made into the network's description.

namespace kovu {

/// The answers of a routing utilities service that the description is made from.
struct RoutingUtilitiesAnswers {
  /// The answer of "GetTravelModes"; null when the service gave none.
  Json travel_modes;
  /// The answer of "GetToolInfo" for the task; null when it failed.
  Json tool_info;
  /// The closest-facility service's own description, asked for when the tool information has no network.
  Json closest_facility;
};

/// The service information: "portalUrl" (unless it is empty), "travelModes", "networkAttributesAndParameterValues",
/// "serviceLimits", "spatialReference", "networkSources" and "getToolInfoValue", each present when its answer held it.
/// Throws E_FAIL when neither the tool information nor the closest-facility service describes the network.
Json MakeServiceInfo(std::wstring_view portal_url, const RoutingUtilitiesAnswers& answers);

/// Sends a form to an address of the portal's services with the user's sign-in, and gives the JSON answer.
using ServiceRequestSender =
    std::function<Json(const std::wstring& url, const std::vector<std::pair<std::string, std::string>>& form)>;

/// Asks the portal's routing utilities what they know of the network that a helper service's task solves on.
/// Throws E_ACCESSDENIED when the routing utilities or their travel modes cannot be had. Where it fails, the address
/// that failed goes to `failing_url` when it is given: the portal's, or that of the request.
Json GetServiceInfo(std::wstring_view portal, std::wstring_view service_name, std::wstring_view tool_name,
                    const ServiceRequestSender& send, std::wstring* failing_url = nullptr);

/// The same through the portal that the user is signed in to.
Json GetServiceInfo(std::wstring_view portal, std::wstring_view service_name, std::wstring_view tool_name,
                    std::wstring* failing_url = nullptr);

/// A service's description of itself, asked through the portal that the user is signed in to. Only a GP service of a
/// server that the portal federates is asked, since the user's sign-in goes with the request. Throws E_ACCESSDENIED,
/// with the portal's address in `failing_url` when it is given, for any other service and when it cannot be had.
Json GetServiceDescription(std::wstring_view portal, std::wstring_view service_url,
                           std::wstring* failing_url = nullptr);

/// The service information as the routing utilities of the server's own system give it, at their address, and the
/// description of the task ("toolMetaData") where the tool folder's address is given. Throws E_ACCESSDENIED when the
/// travel modes cannot be had, and E_FAIL when the tool information does not describe the network.
Json GetServiceInfoFromServer(std::wstring_view routing_utilities_url, std::wstring_view tool_folder_url,
                              std::wstring_view service_name, std::wstring_view tool_name,
                              const ServiceRequestSender& send);

/// The description of the network behind a portal's helper service, with the parameters of its task.
Ref<ServiceNetworkDescription> DescribeServiceNetwork(std::wstring_view portal, std::wstring_view helper_service,
                                                      std::wstring_view task);

/// The description of the network from the service information. Throws E_FAIL for answers whose structure is wrong.
Ref<ServiceNetworkDescription> CreateServiceNetworkDescription(const Json& service_info);

/// Keeps the service's description of each task parameter in `network`, by its name. Throws E_FAIL for a parameter
/// without a name.
void ApplyToolParameters(const Json& service_info, ServiceNetworkDescription& network);

}  // namespace kovu
