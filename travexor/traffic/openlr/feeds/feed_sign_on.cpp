#include "travexor/traffic/openlr/feeds/feed_sign_on.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <mutex>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/openlr_log.h"
#include "travexor/traffic/openlr/download/tls_context.h"

namespace kovu::openlr {
namespace {

/// The task of the "trafficData" helper service that answers the feed location.
constexpr wchar_t kFeedTask[] = L"NorthAmericaTrafficFeed";
/// The version of the feed location that the system reads.
constexpr wchar_t kFeedVersion[] = L"2";
constexpr wchar_t kRest[] = L"/rest/";

/// Throws `code` for any failure of `step`.
template <class Step>
auto Expect(ErrorCode code, Step step) {
  try {
    return step();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception&) {
    throw Exception(code);
  }
}

/// The "url" of the "trafficData" helper service in a portal's self description.
std::wstring TrafficServiceUrl(const Json& self) {
  const Json* helpers = self.Find(L"helperServices");
  const Json* traffic = helpers && helpers->IsObject() ? helpers->Find(L"trafficData") : nullptr;
  const Json* url = traffic && traffic->IsObject() ? traffic->Find(L"url") : nullptr;
  if (!url || !url->IsString() || url->AsString().empty()) throw Exception(ErrorCode::kPortalConnectionFailed);
  return url->AsString();
}

/// The "value" of the first of the "results" of a task's answer.
std::wstring FirstResultValue(const Json& answer) {
  const Json* results = answer.Find(L"results");
  if (!results || !results->IsArray() || results->empty()) throw Exception(ErrorCode::kPortalConnectionFailed);
  const Json* value = (*results)[0].IsObject() ? (*results)[0].Find(L"value") : nullptr;
  if (!value || !value->IsString()) throw Exception(ErrorCode::kPortalConnectionFailed);
  return value->AsString();
}

std::wstring FeedTaskUrl(std::wstring_view service_url) {
  return fmt::format(L"{}?f=json&FeedVersion={}", gp::Append(gp::Append(service_url, kFeedTask), L"execute"),
                     kFeedVersion);
}

/// The user's active portal, signed in. Without a portal there is no service to connect to; a portal that is not
/// signed in is a failure of the active portal.
gp::PortalSignIn ActivePortal() {
  gp::PortalSignIn sign_in = gp::PortalSignIn::FromSettings();
  if (sign_in.portal_url.empty()) throw Exception(ErrorCode::kPortalConnectionFailed);
  if (sign_in.token.empty()) throw Exception(ErrorCode::kActivePortalFailed);
  return sign_in;
}

/// The portal that owns the server, reached over https with the identity of the request.
class OwningPortal {
 public:
  explicit OwningPortal(const ServerRequest& request) : request_(request) {
    url_ = request.ServerProperty(L"owningSystemPrivateUrl");
    if (url_.empty()) url_ = request.ServerProperty(L"owningSystemUrl");
    if (url_.empty()) throw Exception(ErrorCode::kPortalConnectionFailed);
    if (StartsWithNoCase(url_, L"http://"))
      url_ = L"https://" + url_.substr(7);
    else if (!StartsWithNoCase(url_, L"https://"))
      url_ = L"https://" + url_;
    // Its own path ends with no slash, however many it was given with, before any query.
    const size_t path_end = std::min(url_.find_first_of(L"?#"), url_.size());
    size_t end = path_end;
    while (end > 0 && url_[end - 1] == L'/') --end;
    url_.erase(end, path_end - end);
  }

  Json Self() const { return Call({L"sharing", L"rest", L"portals", L"self"}, {}); }

  /// A token for `server_url`; throws when the portal gives none.
  std::wstring GenerateToken(std::wstring_view server_url) const {
    const Json answer = Call({L"sharing", L"rest", L"generateToken"}, {{"serverUrl", ToUtf8(server_url)}});
    const Json* token = answer.Find(L"token");
    if (!token || !token->IsString() || token->AsString().empty())
      throw HrException(E_FAIL, L"The owning portal generated no token.");
    return token->AsString();
  }

 private:
  /// A request of the portal at the path of `steps` below its own.
  Json Call(std::initializer_list<std::wstring_view> steps,
            std::vector<std::pair<std::string, std::string>> fields) const {
    fields.emplace_back("f", "json");
    const gp::PortalSignIn sign_in{
        .portal_url = url_, .token = ToUtf8(request_.Token()), .extra_trust_file = TrustedTrafficCertificates()};
    if (const std::wstring referer = request_.Referer(); !referer.empty())
      fields.emplace_back("referer", ToUtf8(referer));
    if (const std::wstring key = ServerKey(); !key.empty()) fields.emplace_back("serverkey", ToUtf8(key));
    std::wstring url = url_;
    for (const std::wstring_view step : steps) url = gp::Append(url, step);
    return gp::CallService(sign_in, "POST", url, http::FormBody(fields));
  }

  /// The server's portal-issued secret key, looked up once per process; never logged.
  std::wstring ServerKey() const {
    static std::mutex mutex;
    static std::wstring key;
    static bool look_up = true;
    std::lock_guard lock(mutex);
    if (look_up && key.empty()) {
      key = request_.ServerProperty(L"PortalIssuedSecretKey");
      look_up = !key.empty();
    }
    return key;
  }

  const ServerRequest& request_;
  std::wstring url_;
};

PortalSignOn SignOnInServer(ServerRequest& request) {
  const OwningPortal portal(request);
  PortalSignOn sign_on;
  const std::wstring service =
      Expect(ErrorCode::kPortalConnectionFailed, [&] { return TrafficServiceUrl(portal.Self()); });
  const std::wstring token = Expect(ErrorCode::kPortalConnectionFailed, [&] { return portal.GenerateToken(service); });
  const std::wstring location = Expect(ErrorCode::kPortalConnectionFailed, [&] {
    const gp::PortalSignIn sign_in{.token = ToUtf8(token), .extra_trust_file = TrustedTrafficCertificates()};
    return FirstResultValue(gp::CallService(sign_in, "GET", FeedTaskUrl(service), {}));
  });
  sign_on.feed_url = RebaseServiceUrl(service, location);
  sign_on.request = &request;
  return sign_on;
}

}  // namespace

PortalSignOn PortalSignOn::Create(ServerRequest* request) {
  if (request) return SignOnInServer(*request);
  const gp::PortalSignIn sign_in = ActivePortal();
  const Json self = Expect(ErrorCode::kActivePortalFailed, [&] { return gp::DescribePortal(sign_in).self; });
  const std::wstring service = TrafficServiceUrl(self);
  const std::wstring location = Expect(ErrorCode::kPortalConnectionFailed, [&] {
    return FirstResultValue(gp::CallService(sign_in, "GET", FeedTaskUrl(service), {}));
  });
  PortalSignOn sign_on;
  sign_on.feed_url = RebaseServiceUrl(service, location);
  sign_on.portal_url = gp::PortalSignIn::FromSettings().portal_url;  // the portal may have gone meanwhile
  if (sign_on.portal_url.empty()) throw Exception(ErrorCode::kActivePortalFailed);
  return sign_on;
}

std::wstring PortalSignOn::GetToken() const {
  if (!request) {
    const gp::PortalSignIn sign_in = gp::PortalSignIn::FromSettings();
    if (sign_in.token.empty() || sign_in.portal_url != portal_url) throw Exception(ErrorCode::kActivePortalFailed);
    return FromUtf8(sign_in.token);
  }
  const OpenLrLog failures = LogOpenLr(LogLevel::kFailure);
  std::wstring token;
  try {
    token = OwningPortal(*request).GenerateToken(feed_url);
  } catch (const std::exception&) {
    if (failures.enabled())
      failures.Write(fmt::format(L"Could not generate token to access service url '{}'.", feed_url));
    return {};
  }
  const std::wstring identity = request->Token();
  if (!identity.empty() && identity != token) {
    if (failures.enabled()) failures.Write(L"Request identity and generated token are different!");
    Json properties = Json::Object();
    properties.Set(L"token", token).Set(L"referer", request->Referer());
    request->SetRequestProperty(L"requestProperties", properties.ToString());
  }
  return token;
}

LqsSignOn LqsSignOn::Create(std::wstring_view, std::wstring_view, std::wstring_view) {
  NotAvailable(L"traffic services through a server connection file");
}

std::wstring LqsSignOn::GetToken() const { return {}; }

std::wstring RebaseServiceUrl(std::wstring_view reference, std::wstring_view returned) {
  const std::size_t in_reference = reference.rfind(kRest);
  const std::size_t in_returned = returned.rfind(kRest);
  if (in_reference == std::wstring_view::npos || in_returned == std::wstring_view::npos) return std::wstring(returned);
  return std::wstring(reference.substr(0, in_reference)) + std::wstring(returned.substr(in_returned));
}

}  // namespace kovu::openlr
