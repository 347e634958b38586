#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "platform/framework/track_cancel.h"
#include "platform/network/live_traffic.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/traffic/alderwick_with_main_street_feed.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/gptools/network_dataset/build_openlr_cache.h"
#include "travexor/interfaces/locator.h"
#include "travexor/traffic/openlr/live/live_feed_reader.h"

namespace kovu::test {
namespace {

/// From the west of Main Street to its east, or back when its streets are digitized westward, on May 1st.
struct MainStreetDrive {
  RouteAnalysis route;

  MainStreetDrive(const AlderwickWithFeeds& town, SolvePath path) : route(town.network(), path) {
    route->put_UseHierarchy(false);
    route.Accumulate({L"Meters"});
    const Edge first = town.network()->EdgeById(town.main_street_edges().front());
    const bool eastward = first.FromJunction().X() < first.ToJunction().X();
    for (const double column : eastward ? std::vector{0.5, 8.5} : std::vector{8.5, 0.5}) {
      route.AddStop(MakePoint({536'000 + column * 150, 5'220'000 + 3 * 150}, town.network()->GetSpatialReference()));
    }
  }

  double Meters() {
    route.StartAt(Date(5, 1, 3, 0));
    EXPECT_OK(route.Solve());
    return route.Total(L"Meters");
  }
};

TEST_P(RouteOnBothPaths, LeavesAMainStreetThatAFeedClosesAndReturnsOnceTheFeedNoLongerHasIt) {
  AlderwickWithMainStreetFeed alderwick;
  const AlderwickWithFeeds& town = alderwick.town();
  gp::Environment environment;
  GPRZBuildOpenLRCache tool;
  const ToolOutcome cached = RunTool(tool, {{L"in_network_dataset", town.CatalogPath()}}, environment);
  ASSERT_TRUE(cached.succeeded) << cached.Log();
  ASSERT_FALSE(town.CacheRows().empty()) << cached.Log();

  MainStreetDrive drive(town, GetParam());
  const double open = drive.Meters();
  EXPECT_LT(open, 1250) << "along Main Street";

  alderwick.CloseMiddleBlock();
  EXPECT_GT(drive.Meters(), 1450) << "around the closed block";

  alderwick.OpenMiddleBlock();
  EXPECT_DOUBLE_EQ(drive.Meters(), open) << "back on Main Street";
}

TEST(RouteLiveFeeds, ACancelEndsTheWaitForAFeedThatTheServiceIsSlowToSend) {
  const AlderwickWithFeeds town;
  TdsFeedServer server({{.id = "main", .locations = town.main_street(), .query = "?hold=20"}});
  const TrafficManagerConfigFile config(server.Url());
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  const std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cancel->Cancel();
  });
  const LiveFeedContent content = openlr::LiveFeedReader().ReadLiveFeeds(*town.network(), cancel.get());
  EXPECT_TRUE(content.speeds.empty()) << "the feed was read after the cancel";
  EXPECT_TRUE(content.closures.empty());
}

// The feeds read before a cancel are no whole picture: the solve ends as cancelled and leaves the network's speeds as
// they were, which the uses of the network that read no feeds, such as a navigator, would take for whole. A solve
// that reads every feed puts its speeds on the network.
TEST(RouteLiveFeeds, ASolveCancelledWhileAFeedIsOnItsWayLeavesTheSpeedsAsTheyWere) {
  const AlderwickWithFeeds town;
  TdsFeedServer server(
      {{.id = "main", .locations = town.main_street()}, {.id = "slow", .locations = town.main_street()}});
  const TrafficManagerConfigFile config(server.Url());
  MainStreetDrive drive(town, SolvePath::kEngine);
  drive.route.StartAt(Date(5, 1, 3, 0));
  EXPECT_OK(drive.route.Solve());
  const std::shared_ptr<const LiveSpeeds> before = town.network()->values().live_speeds();
  ASSERT_NE(before, nullptr) << "the feeds read in whole";

  server.Publish({{.id = "main", .locations = town.main_street()},
                  {.id = "slow", .locations = town.main_street(), .query = "?hold=20"}});
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  const std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cancel->Cancel();
  });
  EXPECT_EQ(drive.route.Solve(cancel.get()), E_ABORT);
  EXPECT_EQ(town.network()->values().live_speeds(), before);
}

TEST(RouteLiveFeeds, LocatingReadsNoFeedAndASolveFailsOnAConfigurationThatCannotBeRead) {
  const AlderwickWithFeeds town;
  const TrafficManagerConfigFile config("\"");  // a quote in the service's address: the file is no JSON
  MainStreetDrive drive(town, SolvePath::kEngine);
  // Locating read the feeds, as a solve does, and so failed, as AddLocations did, though it needs no speeds.
  IRZContext& context = drive.route.context();
  EXPECT_OK(Get(&context, &IRZContext::get_Locator)->PrepareNavigator(&context, nullptr, nullptr));
  drive.route.StartAt(Date(5, 1, 3, 0));
  const Outcome solved = OutcomeOf([&] { return drive.route.Solve(); });
  EXPECT_EQ(solved.code, E_FAIL);
  EXPECT_THAT(solved.description, testing::HasSubstr("The live traffic feeds cannot be read from"));
}

}  // namespace
}  // namespace kovu::test
