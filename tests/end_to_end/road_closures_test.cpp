/*
 * Measures the same route three times: with the street open, with a block closed, and with the
 * closure still there but ignored by a setting. One layer is made and given its stops once, and a
 * lambda solves it again for each measurement, so the lengths differ only through the feed and the
 * settings.
 */
#include <gmock/gmock.h>

#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/program/program.h"
#include "tests/support/traffic/alderwick_with_main_street_feed.h"

namespace kovu::test {

/// A route along Main Street in Alderwick, whose live feed closes its middle block, solved at three in the morning
/// of May 1st from the command line with the user's settings as they are and then with "IgnoreRoadClosures".
TEST(RoadClosures, ASolveFromTheCommandLineIgnoresThemWhenTheUsersSettingsSaySo) {
  AlderwickWithMainStreetFeed alderwick;
  const AlderwickWithFeeds& town = alderwick.town();
  const PrivateSettings settings;
  const ProjectFolder project;
  const std::string network = ToUtf8(town.CatalogPath());
  ASSERT_RUNS(project, "BuildOpenLRCache", network);

  // The stops follow the direction of the street's first edge, so the route runs from that edge's
  // start towards its end.
  const Edge first = town.network()->EdgeById(town.main_street_edges().front());
  const bool eastward = first.FromJunction().X() < first.ToJunction().X();
  // The stops lie at x = 536075 and 537275, 1200 apart, which the limits of 1250 and 1450 below
  // build on.
  const std::string west = "West," + std::to_string(536'000 + 0.5 * 150) + ",5220450\n";
  const std::string east = "East," + std::to_string(536'000 + 8.5 * 150) + ",5220450\n";
  WriteFile(project.path() / "stops.csv", "Name,x,y\n" + (eastward ? west + east : east + west));
  // Accumulating Meters gives the routes the Total_Meters column that the lambda looks up.
  ASSERT_RUNS(project, "MakeRouteAnalysisLayer", network, "layer_name=Drive", "time_of_day=2026-05-01T03:00:00",
              "accumulate_attributes=Meters");
  const std::string options = "?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:" +
                              std::to_string(town.network()->GetSpatialReference()->FactoryCode());
  ASSERT_RUNS(project, "AddLocations", "Drive", "Stops", "stops.csv" + options);
  const auto meters = [&] {
    const ProgramResult solved = project.Run({"Solve", "Drive"});
    EXPECT_EQ(solved.status, 0) << solved;
    const std::vector<std::wstring> lines = Split(Trim(FromUtf8(project.Run({"export", "Drive/Routes"}).out)), L'\n');
    EXPECT_EQ(lines.size(), 2u);
    // An ASSERT cannot return from a lambda that yields a number, so a failed expectation is
    // followed by -1.
    if (lines.size() != 2) return -1.0;
    const std::vector<std::wstring> fields = Split(lines[0], L',');
    const auto total = std::ranges::find(fields, L"Total_Meters");
    EXPECT_NE(total, fields.end()) << ToUtf8(lines[0]);
    return total == fields.end() ? -1.0 : std::stod(Split(lines[1], L',').at(total - fields.begin()));
  };
  const double open = meters();
  EXPECT_LT(open, 1250) << "along Main Street";

  alderwick.CloseMiddleBlock();
  EXPECT_GT(meters(), 1450) << "around the closed block";

  WriteFile(settings.path(), R"({"Software": {"KOVU": {"Travexor": {"IgnoreRoadClosures": 1}}}})");
  // The block is still closed here, so only the setting can bring back the first length.
  EXPECT_DOUBLE_EQ(meters(), open) << "along Main Street, as though the feed closed nothing";
}

}  // namespace kovu::test
