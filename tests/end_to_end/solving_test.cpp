/*
 * Makes route, closest facility, location-allocation and cost matrix layers on real streets by
 * running the program, and compares the costs it exports with costs known beforehand. A test makes
 * a layer, fills its sublayers, runs Solve and reads the result back through Export, in that
 * order, since each command works on what the one before left in the project folder. CopyPlaces
 * has to come before the AddPlaces that names its table. Exported rows are matched to the known
 * costs by the two place names in their Name column.
 */
#include <gmock/gmock.h>

#include "platform/cartography/map.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/program/program.h"
#include "tests/support/streets/real_streets.h"

namespace kovu::test {
namespace {

using ExportedRow = std::map<std::wstring, std::wstring>;

// Each value is the last argument of a Solve, so the same layer is solved once without overrides
// and once with UseRuntime off, and both must give the known costs.
const std::string kBothPaths[] = {"overrides=", R"(overrides={"UseRuntime":false})"};

/// A project on the streets of Moscow, whose least costs are known.
class Solving : public ::testing::Test {
 protected:
  // The streets and costs are optionals because they are loaded here, after the check for test
  // data, and not when the fixture is constructed.
  void SetUp() override {
    SKIP_WITHOUT_TEST_DATA();
    streets_.emplace("moscow");
    known_.emplace("moscow");
  }

  std::string Network() const { return streets_->database() / "main/Streets_ND"; }

  void AddPlaces(const std::string& layer, const std::string& sublayer, const std::string& table = "Places") const {
    ASSERT_RUNS(project_, "AddLocations", "in_network_analysis_layer=" + layer, "sub_layer=" + sublayer,
                "in_table=" + (streets_->database() / table).string());
  }

  /// No value of these tests holds a comma.
  std::vector<ExportedRow> Export(const std::string& sublayer) const {
    const auto lines = Split(Trim(FromUtf8(project_.Run({"export", sublayer}).out)), L'\n');
    const auto fields = Split(lines.at(0), L',');
    std::vector<ExportedRow> rows;
    for (const std::wstring& line : lines | std::views::drop(1)) {
      ExportedRow& row = rows.emplace_back();
      // The row's size before the insertion is the index of the column: the first value finds size
      // 0 and goes under fields[0], the second finds 1 and goes under fields[1]. This needs
      // distinct column names, and at() throws when a line has more values than the header.
      for (const std::wstring& value : Split(line, L',')) row[fields.at(row.size())] = value;
    }
    return rows;
  }

  /// For a row that is named "P1 - P2".
  void ExpectKnownCost(const std::wstring& mode, const ExportedRow& row, const std::wstring& total) const {
    // Splitting "P1 - P2" at the spaces gives "P1", "-" and "P2", so the ends are items 0 and 2. A
    // pair without a known cost makes value() throw.
    const auto ends = Split(row.at(L"Name"), L' ');
    const double cost = known_->Between(mode, ends.at(0), ends.at(2)).value();
    // ASSERT_NEAR leaves only this method, so a caller that wants to stop at the first wrong row
    // has to wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NEAR(std::stod(row.at(total)), cost, KnownCosts::Tolerance(cost)) << ToUtf8(mode + L" " + row.at(L"Name"));
  }

  // Counts ordered pairs, a place with itself included. A pair without a known cost adds 0, so
  // this is the number of lines a full matrix should have.
  size_t KnownPairs(const std::wstring& mode) const {
    const std::vector<RealPlace> places = streets_->Places();
    size_t pairs = 0;
    for (const RealPlace& from : places) {
      for (const RealPlace& to : places) pairs += known_->Between(mode, from.name, to.name).has_value();
    }
    return pairs;
  }

  /// A table beside "Places" with some of them.
  void CopyPlaces(const std::wstring& name, std::initializer_list<int> numbers) const {
    const GeometryDef points{.type = GeometryType::kPoint, .spatial_reference = (*streets_)->GetSpatialReference()};
    const Ref<Table> table =
        (*streets_)->GetWorkspace()->CreateTable({name, {MakeShapeField(points), {L"Name", FieldType::kString}}});
    const std::vector<RealPlace> places = streets_->Places();
    for (const int number : numbers) {
      // The numbers count from one, so 54 copies places[53]. Each must lie between 1 and the
      // number of places, as the index is not checked.
      table->Insert({{L"Shape", places[number - 1].point}, {L"Name", places[number - 1].name}});
    }
  }

  ProjectFolder project_;
  std::optional<RealStreets> streets_;
  std::optional<KnownCosts> known_;
};

TEST_F(Solving, AMatrixHasTheKnownCostsOnBothPaths) {
  for (const auto& [mode, total] :
       {std::pair(L"Driving Time", L"Total_Minutes"), {L"Driving Distance", L"Total_Meters"}}) {
    // The second mode makes the layer "OD" again, which is why --overwrite is given.
    ASSERT_RUNS(project_, "--overwrite", "MakeODCostMatrixAnalysisLayer", Network(), "layer_name=OD",
                "travel_mode=" + ToUtf8(mode), "line_shape=NO_LINES");
    // The same table goes in on both sides, so the matrix covers each ordered pair of places, as
    // KnownPairs counts them.
    AddPlaces("OD", "Origins");
    AddPlaces("OD", "Destinations");
    for (const std::string& path : kBothPaths) {
      ASSERT_RUNS(project_, "Solve", "OD", path);
      const std::vector<ExportedRow> lines = Export("OD/Lines");
      EXPECT_EQ(lines.size(), KnownPairs(mode)) << path;
      for (const ExportedRow& line : lines) ASSERT_NO_FATAL_FAILURE(ExpectKnownCost(mode, line, total)) << path;
    }
  }
}

TEST_F(Solving, RoutesAndClosestFacilitiesHaveTheKnownCostsOnBothPaths) {
  CopyPlaces(L"Homes", {1, 54});
  CopyPlaces(L"Shops", {3, 4, 5});
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", Network(), "layer_name=Route");
  AddPlaces("Route", "Stops", "Homes");
  ASSERT_RUNS(project_, "MakeClosestFacilityAnalysisLayer", Network(), "layer_name=CF",
              "number_of_facilities_to_find=3");
  AddPlaces("CF", "Incidents", "Homes");
  AddPlaces("CF", "Facilities", "Shops");
  for (const std::string& path : kBothPaths) {
    // Two homes as stops make one route, and two incidents with three facilities each make 2 * 3 =
    // 6. The first pair spells out its types so that layer is a std::string, which "/Routes" can
    // be appended to.
    for (const auto& [layer, count] : {std::pair<std::string, size_t>("Route", 1), {"CF", 6}}) {
      ASSERT_RUNS(project_, "Solve", layer, path);
      const std::vector<ExportedRow> routes = Export(layer + "/Routes");
      EXPECT_EQ(routes.size(), count) << layer << path;
      for (const ExportedRow& route : routes) ExpectKnownCost(L"Driving Time", route, L"Total_Minutes");
    }
  }
}

// A cutoff that no facility lies within is the likeliest reason for no solution, and the failure names it.
TEST_F(Solving, AClosestFacilityThatFindsNothingWithinItsCutoffSaysToCheckTheCutoff) {
  CopyPlaces(L"Homes", {1, 54});
  CopyPlaces(L"Shops", {3, 4, 5});
  // The homes and shops are those that the test above finds six routes between, so the tiny cutoff
  // is what leaves this solve without a solution.
  ASSERT_RUNS(project_, "MakeClosestFacilityAnalysisLayer", Network(), "layer_name=CF", "cutoff=0.001");
  AddPlaces("CF", "Incidents", "Homes");
  AddPlaces("CF", "Facilities", "Shops");
  const ProgramResult solved = project_.Run({"Solve", "CF"});
  EXPECT_NE(solved.status, 0) << solved;
  EXPECT_THAT(solved.err, ::testing::HasSubstr("ERROR 030212: The solve found no solution. Check that the locations "
                                               "lie on the network, that restrictions and barriers do not cut them "
                                               "off, and that the cutoffs are not too small."))
      << solved;
}

TEST_F(Solving, ALocationAllocationChoosesTheShopOfLeastTotalTime) {
  CopyPlaces(L"Homes", {1, 2, 6, 7, 54});
  CopyPlaces(L"Shops", {3, 4, 5});
  ASSERT_RUNS(project_, "MakeLocationAllocationAnalysisLayer", Network(), "layer_name=LA",
              "number_of_facilities_to_find=1");
  AddPlaces("LA", "Facilities", "Shops");
  AddPlaces("LA", "Demand Points", "Homes");
  ASSERT_RUNS(project_, "Solve", "LA");
  const std::vector<ExportedRow> lines = Export("LA/Lines");
  // One shop is chosen and serves all five homes, one line each. The sum further down is only
  // comparable when none is missing.
  ASSERT_EQ(lines.size(), 5u);
  for (const ExportedRow& line : lines) ExpectKnownCost(L"Driving Time", line, L"Total_Minutes");
  // The chosen shop has the least total time to the homes.
  const std::vector<RealPlace> places = streets_->Places();
  // The total time from one shop to the five homes, with the shop given by its number counted from
  // one.
  const auto total = [&](int shop) {
    double sum = 0;
    for (const int home : {1, 2, 6, 7, 54}) {
      sum += known_->Between(L"Driving Time", places[shop - 1].name, places[home - 1].name).value();
    }
    return sum;
  };
  const double best = std::min({total(3), total(4), total(5)});
  double chosen = 0;
  for (const ExportedRow& line : lines) chosen += std::stod(line.at(L"Total_Minutes"));
  // Comparing the totals and not the shops' names lets either of two equally good shops pass.
  EXPECT_NEAR(chosen, best, 1e-3);
  ASSERT_RUNS(project_, "draw", "LA", "la.png");
}

// Toward the facilities the time of day is the arrival there; the streets have no traffic, so each line costs the
// least time from its home to its shop. The streets lead from the shops to P2 and P6 but not back, so those get none.
TEST_F(Solving, ALocationAllocationTowardTheShopsSolvesForAnArrivalAtThem) {
  CopyPlaces(L"Homes", {1, 2, 6, 7, 54});
  CopyPlaces(L"Shops", {3, 4, 5});
  ASSERT_RUNS(project_, "MakeLocationAllocationAnalysisLayer", Network(), "layer_name=LA",
              "travel_direction=TO_FACILITIES", "time_of_day=2026-06-03T08:00", "number_of_facilities_to_find=2");
  AddPlaces("LA", "Facilities", "Shops");
  AddPlaces("LA", "Demand Points", "Homes");
  ASSERT_RUNS(project_, "Solve", "LA");
  const std::vector<ExportedRow> lines = Export("LA/Lines");
  std::vector<std::wstring> homes;
  for (const ExportedRow& line : lines) {
    ExpectKnownCost(L"Driving Time", line, L"Total_Minutes");
    // Travel goes toward the shop here, so the home is the first name of the line.
    homes.push_back(Split(line.at(L"Name"), L' ').at(0));
  }
  EXPECT_THAT(homes, testing::UnorderedElementsAre(L"P1", L"P7", L"P54"));
}

TEST_F(Solving, ADeletedLayerLeavesNoTableAndTheOtherStillSolves) {
  // Opens the workspace anew on each call, so that it lists what the last command left there.
  const auto datasets = [&] {
    std::vector<std::wstring> names;
    for (const CatalogEntry& entry : OpenWorkspace(project_ / "network_analysis.lms")->Datasets()) {
      names.push_back(entry.name);
    }
    return names;
  };
  CopyPlaces(L"Homes", {1, 2});
  std::vector<std::wstring> before;
  for (const std::string layer : {"Kept", "Gone"}) {
    ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", Network(), "layer_name=" + layer);
    AddPlaces(layer, "Stops", "Homes");
    ASSERT_RUNS(project_, "Solve", layer);
    // Taken once, after "Kept" is solved and before "Gone" is made. The order of the two names
    // matters: the list must hold the tables of the kept layer alone.
    if (before.empty()) before = datasets();
  }
  ASSERT_RUNS(project_, "DeleteNetworkAnalysisLayer", "Gone");
  EXPECT_EQ(datasets(), before);
  EXPECT_THAT(Make<carto::Map>(project_.path())->LayerNames(), ::testing::ElementsAre(L"Kept"));
  // Solving again shows that the deletion took nothing that the kept layer needs.
  ASSERT_RUNS(project_, "Solve", "Kept");
  ExpectKnownCost(L"Driving Time", Export("Kept/Routes").at(0), L"Total_Minutes");
}

}  // namespace
}  // namespace kovu::test
