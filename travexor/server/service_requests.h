#pragma once

#include <string>
#include <string_view>

#include "travexor/gptools/helpers/server_host_requests.h"

// The addresses of services. The calls that the server makes to them on behalf of the request in hand are those of
// server_host_requests.h, which the callers of these take with them.

namespace kovu {

/// The REST address of a server object that its SOAP address names: {server}/services/{service}/MapServer/RZServer
/// gives {server}/rest/services/{service}/RZServer/. An address without "/services/" is given back as it is.
std::wstring ParseServiceUrl(std::wstring_view url);

}  // namespace kovu
