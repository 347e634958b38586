/*
 * Builds the example town from its tables and its template, then checks that the result behaves as
 * a network should. One test keeps it in memory and searches it with several travel modes, and the
 * other builds it on disk and asks the database how it would run a query. In both, the tables are
 * written before the template is applied, since a template is checked against the tables it names,
 * and the network is built last.
 */
#include "examples/town/town.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/query_plan.h"
#include "tests/support/streets/star_search.h"
#include "tests/support/streets/test_network.h"

namespace kovu::test {
namespace {

TEST(ExampleTown, BuildsCleanlyAndEachModeHasItsOwnWay) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  town::WriteTown(*workspace);
  const auto network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  network->Build();
  EXPECT_EQ(BuildErrors(*network), "");
  EXPECT_GT(network->ElementCount(ElementType::kEdge), 250);
  EXPECT_EQ(network->ElementCount(ElementType::kTurn), 3);

  // The places are listed in the order of the junction IDs, which start at 1, so that a junction's
  // index finds its cost in the results.
  std::vector<StarPlace> junctions;
  for (ElementId id = 1; id <= network->ElementCount(ElementType::kJunction); ++id)
    junctions.push_back({network->JunctionById(id)});
  // Takes the first edge of the first street that matches, and returns the cost from one end of it
  // to the other together with the number of junctions that were not reached. The parameter values
  // are set on the shared network, so each call first puts its own mode's values in place.
  const auto costs = [&](const wchar_t* mode_name, const wchar_t* cost, const wchar_t* where, double time = 0) {
    const TravelModeSettings& mode = *network->schema().FindTravelMode(mode_name);
    network->SetParameterValues(mode.parameter_values);
    const Ref<ForwardStar> star = network->CreateForwardStar();
    for (const std::wstring& name : mode.restrictions) star->AddRestriction(network->schema().Attribute(name).id);
    const Edge edge = network->EdgeAt(1, network->SourceTable(1)->SelectIds({.where = where}).at(0), 0);
    std::vector<double> all =
        SearchOverStar(*star, network->schema().Attribute(cost).id, {edge.FromJunction()}, junctions, time);
    return std::pair(all[edge.ToJunction().index()], std::ranges::count(all, kUnreached));
  };
  // Both modes go between the ends of the same low street. Driving takes 150 metres and trucking
  // 450, so the truck goes around, and neither leaves a junction unreached.
  EXPECT_EQ(costs(L"Driving Time", L"Meters", L"MaxHeight < 4"), std::pair(150.0, 0L));
  EXPECT_EQ(costs(L"Trucking Time", L"Meters", L"MaxHeight < 4"), std::pair(450.0, 0L));
  EXPECT_EQ(costs(L"Driving Time", L"Meters", L"Name = 'Park Walk'").first, 300);
  // On foot the way has two legs of hypot(90, 60), about 108.2 each. That makes 216.3 against the
  // 300 of the car, and divided by 83.3 a time of about 2.6.
  EXPECT_NEAR(costs(L"Walking Time", L"WalkTime", L"Name = 'Park Walk'").first, 2 * std::hypot(90, 60) / 83.3, 1e-6);
  const double rush_hour = OleDate::FromCivil({2026, 1, 5, 8, 10})->days;
  EXPECT_NEAR(costs(L"Driving Time", L"TravelTime", L"Name = 'Main Street'", rush_hour).first, 0.18 / 0.35, 1e-6);
}

// The folder is declared before the workspace, so the workspace is released first and the files
// are removed after it.
TEST(ExampleTown, ItsBuildOnDiskIndexesTheSignpostsByTheEdgesThatDirectionsLookUp) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "town.lms"));
  town::WriteTown(*workspace);
  CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE))->Build();

  // SQLite says USING INDEX in the plan when it searches through an index, and a plan that scans
  // the whole table lacks these words.
  EXPECT_THAT(QueryPlan((folder.path() / "town.lms/data.gpkg").string(),
                        "SELECT SignpostID FROM SignpostStreets WHERE EdgeFID IN (3, 5)"),
              ::testing::HasSubstr("USING INDEX"));
}

}  // namespace
}  // namespace kovu::test
