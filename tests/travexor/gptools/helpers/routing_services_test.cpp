#include "travexor/gptools/helpers/routing_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/calls.h"
#include "platform/com/utf8.h"
#include "platform/framework/settings.h"
#include "platform/geoprocessing/gp_server.h"
#include "tests/support/web/local_server.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/service_network_reader.h"

namespace kovu {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(RoutingServices, OnlyTheSchemeOfAPortalAddressBecomesHttps) {
  const struct {
    std::wstring_view address;
    bool https_only;
    std::wstring_view expected;
  } cases[] = {
      {L"HTTP://Portal.Example.test/Arcade/", true, L"https://portal.example.test/arcade/"},
      {L"https://portal.example.test/?u=http://x", true, L"https://portal.example.test/?u=http://x"},
      {L"https://Portal.example.test/", true, L"https://Portal.example.test/"},
      {L"HTTP://Portal.Example.test/", false, L"HTTP://Portal.Example.test/"},
      {L"", true, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizePortalUrl(c.address, c.https_only), c.expected) << std::wstring(c.address);
}

TEST(RoutingServices, AHelperServiceAddressGetsTheTaskOnlyWhenItEndsWithItsGPServer) {
  const Json self = Json::Parse(
      LR"({"helperServices": {
      "plain": {"url": "https://x.test/Route/GPServer"},
      "slash": {"url": "https://x.test/Route/GPServer/"},
      "other": {"url": "https://x.test/Route/MapServer"},
      "bare": {"url": "/GPServer"},
      "empty": {"url": ""}}})");
  EXPECT_EQ(FindHelperServiceUrl(self, L"plain", L"FindRoutes"), L"https://x.test/Route/GPServer/FindRoutes");
  EXPECT_EQ(FindHelperServiceUrl(self, L"slash", L"FindRoutes"), L"https://x.test/Route/GPServer/FindRoutes");
  EXPECT_EQ(FindHelperServiceUrl(self, L"other", L"FindRoutes"), L"https://x.test/Route/MapServer");
  EXPECT_EQ(FindHelperServiceUrl(self, L"bare", L"FindRoutes"), L"/GPServer");
  EXPECT_EQ(FindHelperServiceUrl(self, L"plain"), L"https://x.test/Route/GPServer");
  EXPECT_FALSE(FindHelperServiceUrl(self, L"empty", L"FindRoutes"));
  EXPECT_FALSE(FindHelperServiceUrl(self, L"missing"));
  EXPECT_EQ(Guard([] { FindHelperServiceUrl(Json::Object(), L"plain"); }), E_FAIL);
}

TEST(RoutingServices, APrivilegeIsHeldInAnyLetters) {
  const gp::PortalDescription portal{.privileges = {L"", L"PREMIUM:USER:NetworkAnalysis"}};
  EXPECT_TRUE(HasUserPrivilege(portal, kNetworkAnalysisPrivilege));
  EXPECT_TRUE(HasUserPrivilege(portal, L""));
  EXPECT_FALSE(HasUserPrivilege(portal, L"premium:user:geocode"));
}

/// A portal whose route service is an online one and whose service-area service is its own.
class RoutingServicesSourceTest : public testing::Test {
 protected:
  std::vector<SolverKind> Offered(std::wstring_view source_name) {
    Json self = Json::Parse(
        LR"({"helperServices": {
        "asyncRoute": {"url": "https://p.test/sharing/servers/abc123/rest/services/Route/GPServer"},
        "asyncServiceArea": {"url": "https://p.test/sharing/servers/own/rest/services/Area/GPServer"},
        "asyncODCostMatrix": {"url": "https://elsewhere.test/rest/services/OD/GPServer"}}})");
    if (!source_name.empty()) {
      self.Member(L"helperServices").Set(L"routingServicesSource", Json::Object().Set(L"sourceName", source_name));
    }
    return ReadRoutingServicesSource(L"https://p.test/", self, online_, [&](std::wstring_view id) {
      asked_.emplace_back(id);
      return id == L"abc123" ? Json::Parse(LR"({"sourceUrl": "https://logistics.test/arcade/rest/services"})")
                             : Json::Parse(LR"({"sourceUrl": "https://p.test/server"})");
    });
  }

  const OnlineRoutingServices online_{.logistics_url = L"https://logistics.test/"};
  std::vector<std::wstring> asked_;
};

TEST_F(RoutingServicesSourceTest, TheSourceNameDecidesAloneWhenItIsOneOfTheTwo) {
  EXPECT_EQ(Offered(L"LumarqOnline").size(), 7u);
  EXPECT_TRUE(Offered(L"LumarqEnterprise").empty());
  EXPECT_TRUE(asked_.empty());
}

TEST_F(RoutingServicesSourceTest, OtherwiseEachHelperServiceIsAskedWhetherItIsOnline) {
  EXPECT_THAT(Offered(L"lumarqonline"), ElementsAre(SolverKind::kRoute));
  EXPECT_THAT(asked_, ElementsAre(L"abc123", L"own"));
}

TEST(RoutingServices, KindsThatNoServiceSolvesAreNotAskedOfThePortal) {
  EXPECT_FALSE(HasRoutingServiceForSolver(SolverKind::kUnknown, L"https://p.test/"));
  EXPECT_EQ(Guard([] { HasRoutingServiceForSolver(SolverKind{10}, L"https://p.test/"); }), E_INVALIDARG);
}

TEST(RoutingServices, TheLocateSettingsOfAServiceComeFromItsParameters) {
  EXPECT_FALSE(GetServiceLocateSettingsDefaults(*Make<NetworkDescription>()).is_service);
  EXPECT_FALSE(IsOnlineRoutingServiceDataSource(*Make<NetworkDescription>()));

  const auto service = Make<ServiceNetworkDescription>();
  service->tool_parameters = Json::Parse(LR"({"Locate_Settings": {}, "Ignore_Network_Location_Fields": {}})");
  ServiceLocateSettings settings = GetServiceLocateSettingsDefaults(*service);
  EXPECT_TRUE(settings.is_service);
  EXPECT_TRUE(settings.has_locate_settings);
  EXPECT_TRUE(settings.ignores_network_location_fields) << "without a default, locations are ignored";
  service->tool_parameters = Json::Parse(LR"({"Ignore_Network_Location_Fields": {"defaultValue": false}})");
  settings = GetServiceLocateSettingsDefaults(*service);
  EXPECT_FALSE(settings.has_locate_settings);
  EXPECT_FALSE(settings.ignores_network_location_fields);
}

// A portal or a service is named by its host and path: the user part before the host can hold a password, and the
// values of the query a token. Port 9 refuses every connection.
TEST(RoutingServices, MessagesNameAnAddressWithoutItsPasswordOrTheValuesOfItsQuery) {
  const ScopedSetting portal(L"Software\\KOVU\\Travexor\\RoutingServices", L"PortalUrl",
                             Json(L"https://127.0.0.1:9/portal"));
  const ScopedSetting token(L"Software\\KOVU\\Travexor\\RoutingServices", L"Token", Json(L"test-token"));
  const std::wstring services = L"https://127.0.0.1:9/server/rest/services/R/GPServer";
  const std::wstring with_password = L"https://alice:s3cret@127.0.0.1:9/server/rest/services/R/GPServer";
  const struct {
    const char* what;
    std::function<void()> step;
    const char* shown;
  } cases[] = {
      {"another portal", [] { SignInFor(L"https://alice:s3cret@127.0.0.1:9/other"); }, "***@127.0.0.1:9/other"},
      {"a service with a password",
       [&] {
         ConnectToRoutingService(SolverKind::kRoute, {with_password, L"https://127.0.0.1:9/portal"});
       },
       "https://***@127.0.0.1:9/server/rest/services/R/GPServer"},
      {"no GP service",
       [] {
         ConnectToRoutingService(SolverKind::kRoute, {L"https://127.0.0.1:9/x?token=s3cret", L"https://p.test"});
       },
       "https://127.0.0.1:9/x?token=***"},
      {"a portal with a password",
       [&] {
         ConnectToRoutingService(SolverKind::kRoute, {services, L"https://alice:s3cret@127.0.0.1:9/portal"});
       },
       "https://***@127.0.0.1:9/portal"},
      {"a service that does not answer",
       [&] { GetServiceDescription(L"https://127.0.0.1:9/portal", with_password + L"/FindRoutes?token=s3cret"); },
       "https://***@127.0.0.1:9/server/rest/services/R/GPServer/FindRoutes?token=***"},
  };
  for (const auto& c : cases) {
    std::string told = "nothing";
    try {
      c.step();
    } catch (const HrException& error) {
      told = ToUtf8(error.GetErrorDescription());
    }
    EXPECT_THAT(told, Not(HasSubstr("s3cret"))) << c.what;
    EXPECT_THAT(told, HasSubstr(c.shown)) << c.what;
  }
}

TEST(RoutingServices, APortalGivenWithAQueryIsAskedAtItsPathAndNamedWithoutTheQuerysValues) {
  const test::SelfSignedCertificate certificate;
  const test::LocalServer server(
      "routing_service.py", {"--certificate", certificate.certificate().string(), "--key", certificate.key().string()});
  const std::wstring address = FromUtf8(server.Address(true));
  const gp::PortalSignIn sign_in{.portal_url = address + L"/portal?key=s3cret",
                                 .token = "test-token",
                                 .extra_trust_file = certificate.certificate().string()};
  EXPECT_EQ(gp::DescribePortal(sign_in).user_name, L"analyst");
  std::string told = "nothing";
  try {
    gp::GPServer::Open(sign_in, address + L"/elsewhere/services/?key=s3cret", L"Routing");
  } catch (const HrException& error) {
    told = ToUtf8(error.GetErrorDescription());
  }
  EXPECT_THAT(told, Not(HasSubstr("s3cret")));
  EXPECT_THAT(told, HasSubstr("/portal?key=*** does not federate the server " + ToUtf8(address) +
                              "/elsewhere/services/?key=***."));
}

TEST(RoutingServices, AFailedRequestNamesItsAddressWithoutTheValuesOfItsQuery) {
  const test::SelfSignedCertificate certificate;
  const test::LocalServer server(
      "routing_service.py", {"--certificate", certificate.certificate().string(), "--key", certificate.key().string()});
  const std::wstring address = FromUtf8(server.Address(true));
  const gp::PortalSignIn sign_in{.token = "test-token", .extra_trust_file = certificate.certificate().string()};
  // One that the service answers with its error, and one that finds no server at all.
  for (const std::wstring& url : {address + L"/server/rest/services/Nowhere/GPServer?token=s3cret&f=json",
                                  std::wstring(L"https://127.0.0.1:1/x?token=s3cret")}) {
    std::string told = "nothing";
    try {
      gp::CallService(sign_in, "GET", url, {});
    } catch (const HrException& error) {
      told = ToUtf8(error.GetErrorDescription());
    }
    EXPECT_THAT(told, Not(HasSubstr("s3cret")));
    EXPECT_THAT(told, HasSubstr(ToUtf8(url.substr(0, url.find(L'?'))) + "?token=***")) << told;
  }
}

}  // namespace
}  // namespace kovu
