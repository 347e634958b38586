/*
 * Runs the UpgradeNetwork tool on a network stored at schema generation 3 and checks that it
 * reaches generation 4, or stays at 3 when the run is refused or a write fails. Both tests build
 * the same town in a temporary folder and read the generation back by opening the dataset from its
 * path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/write_faults.h"
#include "tests/travexor/netdata/turns/turn_fixtures.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Three streets and a banned turn, in a network of the generation before the current one.
TestNetwork OlderTown(const TemporaryFolder& folder) {
  return Streets("A---B---C")
      .BanTurn("ABC")
      .Adapt([](NetworkSchema& schema, Workspace&) { schema.schema_generation = 3; })
      .Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
}

TEST(UpgradeNetwork, BringsAnOlderNetworkToTheCurrentGenerationOnce) {
  const TemporaryFolder folder;
  const TestNetwork town = OlderTown(folder);
  const std::wstring path = town->CatalogPath();
  gp::Environment environment;

  // With an edit session open the tool reports 30026 and the generation stays 3; the session has
  // to end before the run that must succeed.
  town.workspace()->StartEditing();
  EXPECT_THAT(RunTool(L"UpgradeNetwork", {{L"in_network_dataset", path}}, environment).Codes(), ElementsAre(30026));
  town.workspace()->StopEditing(false);
  EXPECT_EQ(OpenNetworkDataset(path)->schema().schema_generation, 3);

  const ToolOutcome upgraded = RunTool(L"UpgradeNetwork", {{L"in_network_dataset", path}}, environment);
  ASSERT_TRUE(upgraded.succeeded) << upgraded.Log();
  EXPECT_THAT(upgraded.Codes(), IsEmpty());
  const Ref<NetworkDataset> network = OpenNetworkDataset(path);
  EXPECT_EQ(network->schema().schema_generation, 4);
  EXPECT_EQ(network->schema().sources.size(), town->schema().sources.size());
  network->Build();
  EXPECT_EQ(network->ElementCount(ElementType::kTurn), 1);

  // The network is now at generation 4, so a second run reports 30087.
  EXPECT_THAT(RunTool(L"UpgradeNetwork", {{L"in_network_dataset", path}}, environment).Codes(), ElementsAre(30087));
}

TEST(UpgradeNetwork, AWriteThatFailsLeavesTheSchemaAsItWas) {
  const TemporaryFolder folder;
  const TestNetwork town = OlderTown(folder);
  const std::wstring path = town->CatalogPath();
  gp::Environment environment;
  // Moves the failing write one further on each pass and ends at the first run that no failure
  // hit: if an upgrade made five writes, passes 1 to 5 would fail and pass 6 succeed.
  for (int64_t fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    const auto [upgraded, failed] = RunFailingWrite(fail_at, [&] {
      return RunTool(L"UpgradeNetwork", {{L"in_network_dataset", path}}, environment);
    });
    if (!failed) {
      ASSERT_TRUE(upgraded.succeeded) << upgraded.Log();
      EXPECT_EQ(OpenNetworkDataset(path)->schema().schema_generation, 4);
      break;
    }
    // These assertions leave the test at once, since the next pass needs a network still at
    // generation 3.
    ASSERT_FALSE(upgraded.succeeded);
    ASSERT_EQ(OpenNetworkDataset(path)->schema().schema_generation, 3) << upgraded.Log();
  }
}

}  // namespace
}  // namespace kovu::test
