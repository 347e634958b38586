/*
 * Checks the COM object that describes the network behind a GP service and asks portals and
 * servers about their services. Support() makes a new object for each test, and the calls are
 * judged by their HRESULTs and by what their out arguments hold afterwards. The first two tests
 * feed it kServiceInfo, to make a description and then to add tool parameters to it. The later
 * ones show which address is reported as failing, which servers may be asked with the portal's
 * token, with the help of a local server, and what the host of a server's own services must be.
 */
#include "travexor/gptools/helpers/network_services_support.h"

#include <gtest/gtest.h>

#include "platform/com/calls.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/network/network_description.h"
#include "tests/support/basics/failures.h"
#include "tests/support/web/local_server.h"
#include "travexor/gptools/helpers/service_network_description.h"

namespace kovu {
namespace {

// One service's information, whose portal address, single cost attribute and single parameter are
// the values the first test looks for, so a change here must be made there too.
const Json kServiceInfo = Json::Parse(
    LR"({
  "portalUrl": "https://portal.test/",
  "networkAttributesAndParameterValues": {
    "generatedFromToolInfo": true, "attributeParameterValues": [],
    "networkAttributes": [{"name": "Minutes", "dataType": "Double", "units": "Minutes", "usageType": "Cost",
                           "restrictionUsageParameterName": ""}]},
  "parameters": [{"name": "Locate_Settings", "dataType": "GPString"}]})");

Ref<INetworkServicesSupport> Support() { return Create<INetworkServicesSupport>(CLSID_NetworkServicesSupport); }

TEST(NetworkServicesSupport, MakesTheDescriptionOfAServicesNetworkAndKeepsItsToolParameters) {
  const auto support = Support();
  ASSERT_TRUE(support);
  Ref<NetworkDescription> network;
  ASSERT_EQ(support->CreateNetworkDatasetDescription(kServiceInfo, &network), S_OK);
  const auto service = As<ServiceNetworkDescription>(network.get());
  ASSERT_TRUE(service);
  EXPECT_EQ(service->portal_url, L"https://portal.test/");
  ASSERT_EQ(service->attributes.size(), 1u);
  EXPECT_EQ(service->attributes[0].name, L"Minutes");

  ASSERT_EQ(support->ApplyToolParameters(kServiceInfo, network), S_OK);
  EXPECT_TRUE(service->HasToolParameter(L"Locate_Settings"));
}

TEST(NetworkServicesSupport, RefusesWhatItCannotDescribeOrKeep) {
  const auto support = Support();
  Ref<NetworkDescription> untouched;
  EXPECT_EQ(support->CreateNetworkDatasetDescription(Json(), &untouched), S_OK);
  EXPECT_FALSE(untouched) << "no information, no description";
  EXPECT_EQ(support->CreateNetworkDatasetDescription(kServiceInfo, nullptr), E_POINTER);

  // With no information there is nothing to apply, so the missing description is no error here.
  // The next call does bring information and is refused for the same null.
  EXPECT_EQ(support->ApplyToolParameters(Json(), nullptr), S_OK);
  EXPECT_EQ(support->ApplyToolParameters(kServiceInfo, nullptr), E_INVALIDARG);
  EXPECT_EQ(support->ApplyToolParameters(kServiceInfo, Make<NetworkDescription>()), E_UNEXPECTED)
      << "a network dataset's description holds no tool parameters";
  // The one parameter has no name to keep it under.
  EXPECT_EQ(support->ApplyToolParameters(Json::Parse(LR"({"parameters": [{}]})"), Make<ServiceNetworkDescription>()),
            E_FAIL);
}

TEST(NetworkServicesSupport, APortalThatIsNotSignedInToIsNamedAsTheAddressThatFailed) {
  const auto support = Support();
  Json info;
  std::wstring failing_url;
  EXPECT_EQ(support->GetServiceInfo(L"https://other.test/portal", L"asyncRoute", L"FindRoutes", &failing_url, &info),
            E_ACCESSDENIED);
  EXPECT_EQ(failing_url, L"https://other.test/portal");
  EXPECT_TRUE(info.IsNull());
  EXPECT_EQ(support->GetServiceInfo(L"https://other.test/portal", L"asyncRoute", L"FindRoutes", nullptr, nullptr),
            E_POINTER);
  // Emptied so that the check below cannot pass on the address left by the first call.
  failing_url.clear();
  EXPECT_EQ(support->GetServiceDescription(L"https://other.test/portal", L"https://other.test/server/rest/services",
                                           &failing_url, &info),
            E_ACCESSDENIED);
  EXPECT_EQ(failing_url, L"https://other.test/portal");
}

TEST(NetworkServicesSupport, AsksForADescriptionWithTheSignInOnlyOnTheServersOfThePortal) {
  const test::SelfSignedCertificate certificate;
  const test::LocalServer server("routing_service.py",
                                 {"--certificate", certificate.certificate(), "--key", certificate.key()});
  const std::wstring address = FromUtf8(server.Address(true));
  const std::wstring portal = address + L"/portal";
  constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";
  // The settings are in place before the support object is made, so that the address, the token
  // and the certificate are there whenever it reads them.
  const ScopedSetting portal_url(kSettingsKey, L"PortalUrl", Json(portal));
  const ScopedSetting token(kSettingsKey, L"Token", Json(L"test-token"));
  const ScopedSetting trust(kSettingsKey, L"TrustedCertificates", Json(PathText(certificate.certificate())));
  const auto support = Support();
  const std::wstring task = L"/server/services/Routing/NetworkAnalysis/GPServer/FindRoutes";
  Json answer;
  std::wstring failing_url;
  // The service is reached under the same host and port as the portal, so the sign-in covers it
  // and failing_url stays empty.
  ASSERT_EQ(support->GetServiceDescription(portal, address + task, &failing_url, &answer), S_OK);
  EXPECT_EQ(answer[L"name"].AsString(), L"FindRoutes");
  EXPECT_TRUE(failing_url.empty());

  // Each of these answers whoever brings the token: the same server by another name, which the portal does not
  // federate, and the portal itself, which is no GP service.
  for (const std::wstring& url : {L"https://localhost:" + std::to_wstring(server.port()) + task, portal + L"/self"}) {
    failing_url.clear();
    // When the first address is tried, answer still holds the description from the successful
    // call, so the null check below also shows that a refusal empties it.
    EXPECT_EQ(support->GetServiceDescription(portal, url, &failing_url, &answer), E_ACCESSDENIED) << url;
    EXPECT_EQ(failing_url, portal);
    EXPECT_TRUE(answer.IsNull());
  }
}

TEST(NetworkServicesSupport, AsksTheServersOwnServicesOnlyThroughItsHost) {
  const auto support = Support();
  Json info;
  // An empty address and a missing object are both E_INVALIDARG, while an object that is there but
  // is no server's host is E_UNEXPECTED.
  EXPECT_EQ(support->GetServiceInfoFromServer(L"", L"", L"", L"", Make<NetworkDescription>(), &info), E_INVALIDARG);
  EXPECT_EQ(support->GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", nullptr, &info), E_INVALIDARG);
  EXPECT_EQ(support->GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", Make<NetworkDescription>(), &info),
            E_UNEXPECTED)
      << "no host of a server";
  EXPECT_EQ(support->GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", support, nullptr), E_POINTER);
}

}  // namespace
}  // namespace kovu
