#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/json.h"

// Calls that the server makes to other services on behalf of the request in hand, and the addresses of services.

namespace kovu {

struct IRZServerHost;

/// The REST address of a server object that its SOAP address names: {server}/services/{service}/MapServer/RZServer
/// gives {server}/rest/services/{service}/RZServer/. An address without "/services/" is given back as it is.
std::wstring ParseServiceUrl(std::wstring_view url);

/// The JSON answer of a GET of `url` with `parameters` ("f" = "json" when none are given), signed in with `token`, or
/// else with the server's own sign-in to the system that owns it. Only services on that system's server are called,
/// so that neither a token nor the request reaches another host. Throws HrException.
Json GetServiceRequestToken(IRZServerHost* host, std::wstring_view url, std::wstring_view token = {},
                            std::vector<std::pair<std::string, std::string>> parameters = {});

}  // namespace kovu
