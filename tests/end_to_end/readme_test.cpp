/*
 * Runs the shell recipe from the README as a user would, in a fresh project folder, and checks
 * what it leaves behind. The network built by that run then serves two further layers, a cost
 * matrix and a route with a start time, so nothing after the recipe can work unless it succeeded.
 */
#include <gmock/gmock.h>

#include "platform/framework/text.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/program/program.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;

TEST(Readme, ItsRecipeLeadsFromOpenStreetMapToARoute) {
  SKIP_WITHOUT_TEST_DATA();
  const fs::path source = TRAVEXOR_SOURCE;
  const std::string readme = ReadFile(source / "README.md");
  // Starts at the line break that ends the opening fence, so the fence line itself stays out of
  // the recipe. Without such a fence the position is npos and substr throws.
  const size_t start = readme.find('\n', readme.find("```sh"));
  const ProjectFolder project;
  WriteFile(project.path() / "recipe", readme.substr(start, readme.find("```", start) - start));
  fs::copy(source / "examples/osm", project.path());
  fs::copy(TestData() / "streets/liechtenstein.osm.pbf", project.path() / "region.osm.pbf");

  // With -e the recipe stops at its first failing command, whose status then reaches the
  // assertion. The install folder comes first in PATH, so its programs win over others of the same
  // name.
  const std::string command = fmt::format("cd '{}' && PATH='{}':$PATH bash -e recipe >log 2>&1",
                                          project.path().string(), (GetCurrentInstallDir() / "bin").string());
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(project.path() / "log");

  // Eleven kilometres as the crow flies, along the valley's main road.
  const auto route = Split(Trim(FromUtf8(project.Run({"export", "Trip/Routes"}).out)), L',');
  // Splitting the whole export at commas leaves the last row's last field at the back, so the
  // length must stay the last column.
  EXPECT_THAT(std::stod(route.back()), testing::AllOf(testing::Gt(11'000), testing::Lt(14'000)));
  EXPECT_THAT(ReadFile(project.path() / "trip.txt"),
              testing::ContainsRegex("Landstrasse.*Schaan.*roundabout.*Ruggell"));
  EXPECT_GT(fs::file_size(project.path() / "trip.png"), 10'000);
  EXPECT_THAT(ReadFile(project.path() / "log"), testing::Not(testing::HasSubstr("ogr2ogr stops")));

  // Every municipality of the country, from the capital.
  WriteFile(project.path() / "towns.csv",
            "Name,lon,lat\nVaduz,9.5227,47.1394\nSchaan,9.5096,47.1660\nRuggell,9.5262,47.2383\n"
            "Balzers,9.5030,47.0665\nTriesen,9.5280,47.1080\nTriesenberg,9.5430,47.1180\nPlanken,9.5445,47.1855\n"
            "Eschen,9.5220,47.2110\nMauren,9.5435,47.2190\nGamprin,9.5085,47.2205\nSchellenberg,9.5470,47.2305\n");
  const auto points = [](const std::string& file) {
    return file + "?X_POSSIBLE_NAMES=lon&Y_POSSIBLE_NAMES=lat&A_SRS=EPSG:4326";
  };
  ASSERT_RUNS(project, "MakeODCostMatrixAnalysisLayer", "region.lms/main/Streets_ND", "layer_name=Towns",
              "line_shape=NO_LINES");
  WriteFile(project.path() / "vaduz.csv", "Name,lon,lat\nVaduz,9.5227,47.1394\n");
  ASSERT_RUNS(project, "AddLocations", "Towns", "Origins", points("vaduz.csv"));
  ASSERT_RUNS(project, "AddLocations", "Towns", "Destinations", points("towns.csv"));
  ASSERT_RUNS(project, "Solve", "Towns");
  const std::string lines = project.Run({"export", "Towns/Lines"}).out;
  for (const char* town : {"Balzers", "Triesen", "Triesenberg", "Planken", "Eschen", "Mauren", "Gamprin",
                           "Schellenberg", "Ruggell", "Schaan"}) {
    // The comma ends the name: without it "Vaduz - Triesen" would also be found in "Vaduz -
    // Triesenberg".
    EXPECT_THAT(lines, testing::HasSubstr(fmt::format("Vaduz - {},", town)));
  }

  // The template gives the country's zone, so a morning in March starts an hour before UTC.
  ASSERT_RUNS(project, "MakeRouteAnalysisLayer", "region.lms/main/Streets_ND", "layer_name=Morning",
              "time_of_day=2026-03-02T08:00:00");
  // The recipe's run must have left stops.csv here, with lon and lat columns.
  ASSERT_RUNS(project, "AddLocations", "Morning", "Stops", points("stops.csv"));
  const ProgramResult solved = project.Run({"Solve", "Morning"});
  EXPECT_THAT(solved.err, testing::Not(testing::HasSubstr("time zones"))) << solved;
  // The local start, one skipped column, then the same instant in UTC: 08:00 at UTC+1 is 07:00.
  EXPECT_THAT(project.Run({"export", "Morning/Routes"}).out,
              testing::ContainsRegex("2026-03-02T08:00:00[.0]*,[^,]*,2026-03-02T07:00:00[.0]*,"));
}

}  // namespace
}  // namespace kovu::test
