/*
 * Checks how a sign-on arrives at the address of the traffic feeds and at a token, from the
 * settings of a desktop or from a request that a server answers. Most portal tests start a local
 * server over TLS and put its self-signed certificate into the trust settings, so that the sign-on
 * can reach it. A desktop test then sets the portal address and the user's token before it calls
 * Create, while a server test hands over a ServedRequest. Failures are compared by their error
 * code through FailureOf.
 */
#include "travexor/traffic/openlr/feeds/feed_sign_on.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/settings.h"
#include "tests/support/web/local_server.h"
#include "travexor/traffic/openlr/config/openlr_error.h"

namespace kovu::openlr {
namespace {

using kovu::test::LocalServer;
using kovu::test::SelfSignedCertificate;

constexpr wchar_t kPortalSettings[] = L"Software\\KOVU\\Travexor\\RoutingServices";
constexpr wchar_t kTrafficSettings[] = L"Software\\KOVU\\Travexor\\Traffic";

// Turns the exception of a sign-on into its code. A call that throws nothing marks the test as
// failed and goes on, since ADD_FAILURE does not stop it; the code returned then is a filler.
// Exceptions of other types pass through to the test framework.
ErrorCode FailureOf(const std::function<void()>& sign_on) {
  try {
    sign_on();
  } catch (const Exception& error) {
    return error.code();
  }
  ADD_FAILURE() << "no failure";
  return ErrorCode::kInvalidArguments;
}

TEST(RebaseServiceUrl, KeepsTheAnnouncedHostAndWebPath) {
  EXPECT_EQ(RebaseServiceUrl(L"https://portal.example/server/rest/services/Traffic/GPServer",
                             L"https://internal:7443/gis/rest/directories/traffic"),
            L"https://portal.example/server/rest/directories/traffic");
  EXPECT_EQ(RebaseServiceUrl(L"https://portal.example/server/rest/services", L"https://cdn.example/traffic/feeds"),
            L"https://cdn.example/traffic/feeds");
  EXPECT_EQ(RebaseServiceUrl(L"https://portal.example/traffic", L"https://internal/a/rest/b"),
            L"https://internal/a/rest/b");
}

// No server is started here. The order of the checks shows in the codes: with both settings empty
// the missing portal is reported, and an address without a token gives kActivePortalFailed rather
// than a failed connection.
TEST(PortalSignOn, NeedsAnActivePortalThatIsSignedInBeforeAnyRequest) {
  struct Case {
    const wchar_t* portal;
    const wchar_t* token;
    ErrorCode failure;
  };
  const Case cases[] = {
      {L"", L"user-token", ErrorCode::kPortalConnectionFailed},  // no active portal
      {L"", L"", ErrorCode::kPortalConnectionFailed},
      {L"https://127.0.0.1:9/portal", L"", ErrorCode::kActivePortalFailed},  // not signed in
  };
  for (const Case& c : cases) {
    const ScopedSetting portal(kPortalSettings, L"PortalUrl", Json(c.portal));
    const ScopedSetting token(kPortalSettings, L"Token", Json(c.token));
    EXPECT_EQ(FailureOf([] { PortalSignOn::Create(); }), c.failure) << ToUtf8(c.portal) << " " << ToUtf8(c.token);
  }
}

/// A portal of tests/support/web/traffic_portal.py over TLS, trusted by the user.
class TrafficPortal : public testing::Test {
 protected:
  // One certificate serves the whole suite. It has to exist before the first fixture object,
  // because the members portal_trust_ and traffic_trust_ read it while they are being initialized;
  // gtest calls this function ahead of them.
  static void SetUpTestSuite() { certificate_ = new SelfSignedCertificate(); }
  // Runs after the last fixture object is gone, so no test still uses the pointer.
  static void TearDownTestSuite() { delete certificate_; }

  // Starts a server with the options of the test, followed by the suite's certificate and key. The
  // caller owns it and keeps it alive while a sign-on makes requests.
  static std::unique_ptr<LocalServer> Serve(std::vector<std::string> options = {}) {
    options.insert(options.end(),
                   {"--certificate", certificate_->certificate().string(), "--key", certificate_->key().string()});
    return std::make_unique<LocalServer>("traffic_portal.py", options);
  }

  static SelfSignedCertificate* certificate_;
  // The certificate is put under both settings keys, the portal's and the traffic one, anew for
  // each test.
  const ScopedSetting portal_trust_{kPortalSettings, L"TrustedCertificates",
                                    Json(PathText(certificate_->certificate()))};
  const ScopedSetting traffic_trust_{kTrafficSettings, L"TrustedCertificates",
                                     Json(PathText(certificate_->certificate()))};
};
SelfSignedCertificate* TrafficPortal::certificate_ = nullptr;

TEST_F(TrafficPortal, DesktopSignOnFindsTheFeedsThroughTheTrafficService) {
  const std::unique_ptr<LocalServer> portal = Serve();
  const std::wstring address = FromUtf8(portal->Address(true));
  const ScopedSetting url(kPortalSettings, L"PortalUrl", Json(address + L"/portal"));
  const ScopedSetting token(kPortalSettings, L"Token", Json(L"user-token"));

  const PortalSignOn sign_on = PortalSignOn::Create();
  EXPECT_EQ(sign_on.feed_url, address + L"/server/rest/directories/traffic/feeds");
  EXPECT_EQ(sign_on.portal_url, address + L"/portal");
  EXPECT_EQ(sign_on.GetToken(), L"user-token");

  // The sign-on already exists when the token is emptied, and GetToken fails all the same. It
  // therefore looks at the setting when it is called and does not hand out the token seen during
  // Create.
  const ScopedSetting signed_out(kPortalSettings, L"Token", Json(L""));
  EXPECT_EQ(FailureOf([&] { sign_on.GetToken(); }), ErrorCode::kActivePortalFailed);
}

// Portal and token are both set, so the failure comes from the search for the service. It shares
// its code with a missing portal.
TEST_F(TrafficPortal, APortalWithoutTrafficServiceFails) {
  const std::unique_ptr<LocalServer> portal = Serve({"--without-traffic"});
  const ScopedSetting url(kPortalSettings, L"PortalUrl", Json(FromUtf8(portal->Address(true)) + L"/portal"));
  const ScopedSetting token(kPortalSettings, L"Token", Json(L"user-token"));
  EXPECT_EQ(FailureOf([] { PortalSignOn::Create(); }), ErrorCode::kPortalConnectionFailed);
}

/// The request that a server answers, with the owning portal in its configuration.
class ServedRequest : public ServerRequest {
 public:
  ServedRequest(std::wstring owning_portal, std::wstring token)
      : owning_portal_(std::move(owning_portal)), token_(std::move(token)) {}
  std::wstring Token() const override { return token_; }
  // The quotation marks are there on purpose: the referer is later written into JSON, which breaks
  // unless they are escaped.
  std::wstring Referer() const override { return L"https://app.example/\"quoted\""; }
  // Answers for the owning portal alone; other names give an empty text.
  std::wstring ServerProperty(std::wstring_view name) const override {
    return name == L"owningSystemUrl" ? owning_portal_ : L"";
  }
  // Keeps what the sign-on hands back to the request, so that a test can look at it. A second
  // value under the same name replaces the first.
  void SetRequestProperty(std::wstring_view name, std::wstring value) override {
    properties[std::wstring(name)] = value;
  }

  std::map<std::wstring, std::wstring> properties;

 private:
  std::wstring owning_portal_;
  std::wstring token_;
};

TEST_F(TrafficPortal, ServerSignOnGeneratesATokenAndHandsItOnAsJson) {
  const std::unique_ptr<LocalServer> portal = Serve();
  // Given over http, asked over https.
  std::wstring owning = FromUtf8(portal->Address(false));
  // Declared before the sign-on, which gets its address, so that it is still alive when GetToken
  // is called.
  ServedRequest request(owning, L"request-token");
  const PortalSignOn sign_on = PortalSignOn::Create(&request);
  const std::wstring address = FromUtf8(portal->Address(true));
  EXPECT_EQ(sign_on.feed_url, address + L"/server/rest/directories/traffic/feeds");
  // A desktop sign-on fills in the portal address, but one made from a request leaves it empty.
  EXPECT_TRUE(sign_on.portal_url.empty());

  const std::wstring token = sign_on.GetToken();
  // The request's own token is not passed on. The portal generates another one, and its text names
  // the path it was asked for, which shows that the path of the feeds was sent.
  EXPECT_EQ(token, L"generated-for-/server/rest/directories/traffic/feeds");
  // The lookup throws if the property was not set, and Parse needs valid JSON, so this line also
  // covers the escaping of the referer.
  const Json properties = Json::Parse(request.properties.at(L"requestProperties"));
  EXPECT_EQ(properties[L"token"].AsString(), token);
  EXPECT_EQ(properties[L"referer"].AsString(), L"https://app.example/\"quoted\"");
}

TEST_F(TrafficPortal, PortalsAndServicesGivenWithASlashOrAQueryAreAskedAtTheirOwnPaths) {
  struct Case {
    const char* service;  ///< what the portal's traffic service ends with
    const wchar_t* portal;
    bool desktop = true;  ///< whether the active portal of a desktop is given so as well
  };
  // The owning portal of a server is also given with slashes to spare, which were always taken away.
  const Case cases[] = {
      {"/", L""}, {"?tenant=1", L""}, {"", L"/?tenant=1"}, {"/?tenant=1", L"?tenant=1"}, {"", L"//", false}};
  // Gives the text of the exception in place of the address, so that a failing case shows its
  // reason in the comparison and the remaining cases still run.
  const auto feeds_of = [](const std::function<PortalSignOn()>& sign_on) {
    try {
      return sign_on().feed_url;
    } catch (const Exception& error) {
      return FromUtf8(error.what());
    }
  };
  for (const Case& c : cases) {
    const std::unique_ptr<LocalServer> portal = Serve({"--service-suffix", c.service});
    const std::wstring address = FromUtf8(portal->Address(true));
    const std::wstring feeds = address + L"/server/rest/directories/traffic/feeds";
    // The suffix follows the bare server address here, but "/portal" in the desktop half below.
    // With "/?tenant=1" the two become address + "/?tenant=1" and address + "/portal/?tenant=1",
    // and both must lead to the same feeds.
    ServedRequest request(address + c.portal, L"request-token");
    EXPECT_EQ(feeds_of([&] { return PortalSignOn::Create(&request); }), feeds) << c.service << ToUtf8(c.portal);
    if (!c.desktop) continue;
    const ScopedSetting url(kPortalSettings, L"PortalUrl", Json(address + L"/portal" + c.portal));
    const ScopedSetting token(kPortalSettings, L"Token", Json(L"user-token"));
    EXPECT_EQ(feeds_of([] { return PortalSignOn::Create(); }), feeds) << c.service << ToUtf8(c.portal);
  }
}

// A token in the request does not make up for the missing portal address, and no server is running
// here.
TEST_F(TrafficPortal, ServerSignOnNeedsAnOwningPortal) {
  ServedRequest request(L"", L"request-token");
  EXPECT_EQ(FailureOf([&] { PortalSignOn::Create(&request); }), ErrorCode::kPortalConnectionFailed);
}

}  // namespace
}  // namespace kovu::openlr
