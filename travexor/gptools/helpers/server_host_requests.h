#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/json.h"

// Calls that a server object makes to the services of the system that owns its server, on behalf of the request in
// hand.

namespace kovu {

struct IRZServerHost;

/// The JSON answer of a GET of `url` with `parameters` ("f" = "json" when none are given), signed in with `token`, or
/// else with the server's own sign-in to the system that owns it. Only services on that system's server are called,
/// so that neither a token nor the request reaches another host. Throws HrException.
Json GetServiceRequestToken(IRZServerHost* host, std::wstring_view url, std::wstring_view token = {},
                            std::vector<std::pair<std::string, std::string>> parameters = {});

}  // namespace kovu
