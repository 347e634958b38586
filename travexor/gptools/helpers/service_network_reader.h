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
  /// The answer of "GetToolInfo" for the task.
  Json tool_info;
};

/// The service information: "portalUrl", "travelModes", "networkAttributesAndParameterValues", "serviceLimits",
/// "spatialReference", "networkSources" and "getToolInfoValue", each present when its answer held it. Throws E_FAIL
/// when the tool information describes no network.
Json MakeServiceInfo(std::wstring_view portal_url, const RoutingUtilitiesAnswers& answers);

/// The description of the network from the service information. Throws E_FAIL for answers whose structure is wrong.
Ref<ServiceNetworkDescription> CreateServiceNetworkDescription(const Json& service_info);

/// Keeps the service's description of each task parameter in `network`, by its name. Throws E_FAIL for a parameter
/// without a name.
void ApplyToolParameters(const Json& service_info, ServiceNetworkDescription& network);

}  // namespace kovu
