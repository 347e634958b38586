/*
 * Rewrites a service's SOAP address as the REST address of its server object, by cutting out the
 * text between "/services/" and "/MapServer/" and setting it behind "/rest/services/".
 */
#include "travexor/server/service_requests.h"

namespace kovu {

std::wstring ParseServiceUrl(std::wstring_view url) {
  constexpr std::wstring_view kServices = L"/services/";
  constexpr std::wstring_view kMapServer = L"/MapServer/";
  const size_t services = url.size() >= kServices.size() ? url.find(kServices) : std::wstring_view::npos;
  if (services == std::wstring_view::npos) return std::wstring(url);
  const size_t map_server = url.size() >= kMapServer.size() ? url.find(kMapServer) : std::wstring_view::npos;
  const size_t service_start = services + kServices.size();
  // When "/MapServer/" is missing or starts before the service's name, everything after
  // "/services/" is the name: {server}/services/A gives {server}/rest/services/A/RZServer, with no
  // slash at its end.
  const size_t service_end =
      map_server == std::wstring_view::npos || map_server < service_start ? url.size() : map_server;
  std::wstring rest(url.substr(0, services));
  rest += L"/rest/services/";
  rest += url.substr(service_start, service_end - service_start);
  rest += L"/RZServer";
  // The address of the extension itself, with nothing after its name, ends as a folder does.
  if (service_end != url.size() && url.size() - (service_end + kMapServer.size()) == 8) rest += L'/';
  return rest;
}

}  // namespace kovu
