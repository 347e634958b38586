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
  const size_t start = readme.find('\n', readme.find("```sh"));
  const ProjectFolder project;
  WriteFile(project.path() / "recipe", readme.substr(start, readme.find("```", start) - start));
  fs::copy(source / "examples/osm", project.path());
  fs::copy(TestData() / "streets/liechtenstein.osm.pbf", project.path() / "region.osm.pbf");

  const std::string command = fmt::format("cd '{}' && PATH='{}':$PATH bash -e recipe >log 2>&1",
                                          project.path().string(), (GetCurrentInstallDir() / "bin").string());
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(project.path() / "log");

  // Eleven kilometres as the crow flies, along the valley's main road.
  const auto route = Split(Trim(FromUtf8(project.Run({"export", "Trip/Routes"}).out)), L',');
  EXPECT_THAT(std::stod(route.back()), testing::AllOf(testing::Gt(11'000), testing::Lt(14'000)));
  EXPECT_THAT(ReadFile(project.path() / "trip.txt"),
              testing::ContainsRegex("Landstrasse.*Schaan.*roundabout.*Ruggell"));
  EXPECT_GT(fs::file_size(project.path() / "trip.png"), 10'000);
}

}  // namespace
}  // namespace kovu::test
