#include "travexor/traffic/providers/provider_description.h"

#include <gtest/gtest.h>

#include "platform/framework/files.h"

namespace kovu {
namespace {

TEST(TrafficProviders, AProviderWithinARegionEndsTheProviderAroundItAndTheNextIsStillRead) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "providers.xml", R"(<TrafficProviders><UpdateTrafficData>
      <provider name="A" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}">
        <region name="p"/><region name="r"><provider/><feed url="https://feeds.test/r"/></region>
      </provider>
      <provider name="B" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}">
        <region name="q"><feed url="https://feeds.test/q"/></region>
      </provider>
    </UpdateTrafficData></TrafficProviders>)");
  const TrafficProviders providers = ReadTrafficProviders(folder.path() / "providers.xml");
  ASSERT_EQ(providers.speed_providers.size(), 1u);
  EXPECT_EQ(providers.speed_providers[0].name, L"B");
  ASSERT_EQ(providers.speed_providers[0].regions.size(), 1u);
  EXPECT_EQ(providers.speed_providers[0].regions[0]->FeedUrl(0), L"https://feeds.test/q");
  EXPECT_TRUE(providers.incident_providers.empty());
}

}  // namespace
}  // namespace kovu
