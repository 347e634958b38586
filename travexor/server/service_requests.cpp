#include "travexor/server/service_requests.h"

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "travexor/interfaces/server.h"

namespace kovu {
namespace {

bool OnSameServer(std::wstring_view url, std::wstring_view other) {
  const http::Url left = http::Url::Parse(ToUtf8(url));
  const http::Url right = http::Url::Parse(ToUtf8(other));
  return left.secure == right.secure && EqualsNoCase(FromUtf8(left.host), FromUtf8(right.host)) &&
         left.port == right.port;
}

}  // namespace

std::wstring ParseServiceUrl(std::wstring_view url) {
  constexpr std::wstring_view kServices = L"/services/";
  constexpr std::wstring_view kMapServer = L"/MapServer/";
  const size_t services = url.size() >= kServices.size() ? url.find(kServices) : std::wstring_view::npos;
  if (services == std::wstring_view::npos) return std::wstring(url);
  const size_t map_server = url.size() >= kMapServer.size() ? url.find(kMapServer) : std::wstring_view::npos;
  const size_t service_start = services + kServices.size();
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

Json GetServiceRequestToken(IRZServerHost* host, std::wstring_view url, std::wstring_view token,
                            std::vector<std::pair<std::string, std::string>> parameters) {
  gp::PortalSignIn sign_in;
  if (!host || host->GetOwningSystemSignIn(&sign_in) != S_OK || sign_in.portal_url.empty()) {
    throw HrException(E_UNEXPECTED, L"No portal owns this server, so it calls no other service.");
  }
  if (!OnSameServer(url, sign_in.portal_url)) {
    throw HrException(E_INVALIDARG,
                      Format(L"The service \"{}\" is not on the portal that owns this server.", std::wstring(url)));
  }
  if (!token.empty()) sign_in.token = ToUtf8(token);
  if (parameters.empty()) parameters.emplace_back("f", "json");
  std::wstring address(url);
  address += address.find(L'?') == std::wstring::npos ? L'?' : L'&';
  address += FromUtf8(http::FormBody(parameters));
  return gp::CallService(sign_in, "GET", address, {});
}

}  // namespace kovu
