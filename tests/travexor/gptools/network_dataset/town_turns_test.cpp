/*
 * Checks that the three turn restrictions of the town survive a renumbering of its streets. Routes
 * through each turn are costed first; then the streets get new IDs, the turns are repaired through
 * a stable ID and again by their geometry, and the rebuilt network must give the same costs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "examples/town/town.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/travexor/netdata/turns/turn_fixtures.h"

namespace kovu::test {
namespace {

using ::testing::Each;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::Not;

/// From the middle of the first stretch of each turn's line to the middle of its last: the trips that its ban changes.
std::vector<std::pair<Ref<Geometry>, Ref<Geometry>>> TripsThroughTurns(Table& turns) {
  std::vector<std::pair<Ref<Geometry>, Ref<Geometry>>> trips;
  for (const Row& turn : turns.Search()) {
    // A line of three vertices gives the middle of 0 to 1 and the middle of 1 to 2, so the trip
    // has to pass the corner between them.
    const std::span<const Vertex> line = turn.Shape()->Vertices();
    const auto middle = [&](const Vertex& a, const Vertex& b) {
      return MakePoint({(a.x + b.x) / 2, (a.y + b.y) / 2}, turns.GetSpatialReference());
    };
    trips.emplace_back(middle(line[0], line[1]), middle(line[line.size() - 2], line.back()));
  }
  return trips;
}

TEST(TownTurns, RestrictedRoutesStayTheSameThroughARenumberingOfTheStreets) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  town::WriteTown(*workspace);
  const Ref<Table> streets = workspace->OpenTable(L"Streets");
  streets->AddField({L"StableID", FieldType::kBigInteger});
  for (Row& street : streets->Update()) {
    // Street 1 gets 6,000,000,011, which does not fit in 32 bits, so a tool that narrowed the
    // value would lose the match.
    street.Set(L"StableID", int64_t{6'000'000'000} + 11 * street.Id());
    street.Store();
  }
  const Ref<NetworkDataset> network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  network->Build();
  ASSERT_EQ(network->ElementCount(ElementType::kTurn), 3);
  const Ref<Table> turns = workspace->OpenTable(L"RestrictedTurns");
  const auto trips = TripsThroughTurns(*turns);
  const std::vector<double> before = RouteCosts(network, trips, L"Total_TravelTime");
  EXPECT_THAT(before, Each(Gt(0)));

  gp::Environment environment;
  const std::vector<gp::Argument> on_network = {{L"in_network_dataset", network->CatalogPath()},
                                                {L"alternate_ID_field_name", L"StableID"}};
  // Must run before the renumbering, while the turns' references still lead to the right streets.
  ASSERT_TRUE(RunTool(L"PopulateAlternateIDFields", on_network, environment).succeeded);
  const int64_t highest = streets->SelectIds().back();
  // Reverses the IDs: with 10 as the highest, 1 becomes 10 and 10 becomes 1.
  RenumberStreets(*workspace, [&](int64_t id) { return highest + 1 - id; });
  const ToolOutcome by_alternate_id = RunTool(L"UpdateByAlternateIDFields", on_network, environment);
  ASSERT_TRUE(by_alternate_id.succeeded) << by_alternate_id.Log();
  EXPECT_THAT(by_alternate_id.Log(), Not(HasSubstr("Turn OID")));
  const std::vector<Variant> first_edges = ColumnOf(*turns, L"Edge1FID");
  const ToolOutcome by_geometry =
      RunTool(L"UpdateByGeometry", {{L"in_turn_features", turns->CatalogPath()}}, environment);
  ASSERT_TRUE(by_geometry.succeeded) << by_geometry.Log();
  // The second tool finds the streets by shape and must agree with the first.
  EXPECT_EQ(ColumnOf(*turns, L"Edge1FID"), first_edges);

  network->Build();
  EXPECT_EQ(BuildErrors(*network), "");
  EXPECT_EQ(network->ElementCount(ElementType::kTurn), 3);
  // Compared exactly, so each route must cost what it did before.
  EXPECT_EQ(RouteCosts(network, trips, L"Total_TravelTime"), before);
}

}  // namespace
}  // namespace kovu::test
