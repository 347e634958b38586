#include "travexor/gptools/helpers/network_services_support.h"

#include <gtest/gtest.h>

#include "platform/com/calls.h"
#include "platform/network/network_description.h"
#include "tests/support/basics/failures.h"
#include "travexor/gptools/helpers/service_network_description.h"

namespace kovu {
namespace {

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

  EXPECT_EQ(support->ApplyToolParameters(Json(), nullptr), S_OK);
  EXPECT_EQ(support->ApplyToolParameters(kServiceInfo, nullptr), E_INVALIDARG);
  EXPECT_EQ(support->ApplyToolParameters(kServiceInfo, Make<NetworkDescription>()), E_UNEXPECTED)
      << "a network dataset's description holds no tool parameters";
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
  failing_url.clear();
  EXPECT_EQ(support->GetServiceDescription(L"https://other.test/portal", L"https://other.test/server/rest/services",
                                           &failing_url, &info),
            E_ACCESSDENIED);
  EXPECT_EQ(failing_url, L"https://other.test/portal");
}

TEST(NetworkServicesSupport, AsksTheServersOwnServicesOnlyThroughItsHost) {
  const auto support = Support();
  Json info;
  EXPECT_EQ(support->GetServiceInfoFromServer(L"", L"", L"", L"", Make<NetworkDescription>(), &info), E_INVALIDARG);
  EXPECT_EQ(support->GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", nullptr, &info), E_INVALIDARG);
  EXPECT_EQ(support->GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", Make<NetworkDescription>(), &info),
            E_UNEXPECTED)
      << "no host of a server";
  EXPECT_EQ(support->GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", support, nullptr), E_POINTER);
}

}  // namespace
}  // namespace kovu
