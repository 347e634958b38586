#include "travexor/routeindex/network_helper.h"

#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "tests/support/route_index/indexed_town.h"
#include "tests/support/streets/streets.h"
#include "travexor/routeindex/index_error.h"

namespace kovu::RouteIndex {
namespace {

using test::IndexedTown;

/// B costs half a minute to pass and a quarter more to go straight on; turning right from AB onto BD is banned.
const test::StreetMap& Crossroads() {
  static const test::StreetMap map = test::Streets(R"(
      A---B---C
          |
          D)")
                                         .JunctionMinutes('B', 0.5)
                                         .TurnMinutes("ABC", 0.25)
                                         .BanTurn("ABD")
                                         .map();
  return map;
}

TEST(RouteIndexNetworkHelper, PricesTheStepOntoTheNextEdgeByTheJunctionAndTurnBetweenThem) {
  const IndexedTown town(Crossroads());
  const auto edge = [&](std::string_view letters) { return town.IndexEdgeOf(town.network().EdgeOf(letters)); };
  struct Case {
    const char* from;
    const char* to;
    uint32_t weight;  ///< 0 minutes, 1 meters.
    double cost;
  };
  const Case cases[] = {
      {"AB", "BC", 0, 0.75},         // the junction and the turn
      {"AB", "BC", 1, 0},            // neither has a length
      {"CB", "BA", 0, 0.5},          // the junction alone
      {"AB", "BA", 0, 0.5},          // a U-turn, which the mode allows
      {"BC", "CB", 0, 0},            // a U-turn at a dead end, which has no junction feature
      {"AB", "BD", 0, kImpassable},  // the banned turn
      {"AB", "DB", 0, kImpassable},  // DB leaves D, not B
      {"BA", "BC", 0, kImpassable},  // BA ends at A
  };
  for (const Case& step : cases) {
    SCOPED_TRACE(std::string(step.from) + " to " + step.to);
    EXPECT_NEAR(town.helper().GetTurnWeight(edge(step.from), edge(step.to), step.weight), step.cost, 1e-6);
  }
}

TEST(RouteIndexNetworkHelper, FailsToFetchAnEdgeThatTheIdMapTakesOutOfTheNetworkAndHasNoWayOntoIt) {
  const IndexedTown town(Crossroads());
  const uint32_t ab = town.IndexEdgeOf(town.network().EdgeOf("AB"));
  const uint32_t bc = town.IndexEdgeOf(town.network().EdgeOf("BC"));
  const TemporaryFolder folder;
  // Edge 0, along and against, which the id map lets through: it checks only that a key is below 2E + 2.
  for (const uint32_t key : {0u, town.index().id_map().LargestEdgeId() + 1}) {
    SCOPED_TRACE(key);
    town.CopyWithEdgeKey(ab, key, folder.path() / "N");
    RouteIndexFiles damaged;
    std::vector<std::wstring> messages;
    ASSERT_TRUE(OpenRouteIndexFiles(damaged, folder.path() / "N", messages));
    const RouteIndexNetworkHelper helper(damaged.id_map(), town.costs(), {town.Weight(0), town.Weight(1)}, nullptr);
    try {
      helper.GetTurnWeight(ab, bc, 0);
      ADD_FAILURE() << "no fault";
    } catch (const IndexError& fault) {
      EXPECT_STREQ(fault.what(), "Query network edge failed!");
    }
    EXPECT_EQ(helper.GetTurnWeight(town.IndexEdgeOf(town.network().EdgeOf("CB")), ab, 0), kImpassable);
  }
}

}  // namespace
}  // namespace kovu::RouteIndex
