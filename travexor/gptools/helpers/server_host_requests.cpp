#include "travexor/gptools/helpers/server_host_requests.h"

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "travexor/gptools/helpers/service_connection.h"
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

Json GetServiceRequestToken(IRZServerHost* host, std::wstring_view url, std::wstring_view token,
                            std::vector<std::pair<std::string, std::string>> parameters) {
  gp::PortalSignIn sign_in;
  if (!host || host->GetOwningSystemSignIn(&sign_in) != S_OK || sign_in.portal_url.empty()) {
    throw HrException(E_UNEXPECTED, L"No portal owns this server, so it calls no other service.");
  }
  if (!OnSameServer(url, sign_in.portal_url)) {
    throw HrException(E_INVALIDARG,
                      Format(L"The service \"{}\" is not on the portal that owns this server.", ShownAddress(url)));
  }
  if (!token.empty()) sign_in.token = ToUtf8(token);
  if (parameters.empty()) parameters.emplace_back("f", "json");
  std::wstring address(url);
  address += address.find(L'?') == std::wstring::npos ? L'?' : L'&';
  address += FromUtf8(http::FormBody(parameters));
  return gp::CallService(sign_in, "GET", address, {});
}

}  // namespace kovu
