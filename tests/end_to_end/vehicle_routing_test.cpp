// Vehicle routing on Liechtenstein from the command line, each solve checked by a program that shares no code with
// the product.

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

#include "platform/framework/text.h"
#include "tests/end_to_end/fleet_check.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/program/program.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr char kNetwork[] = "li.lms/main/Streets_ND";

/// Two depots, five vans of 12 each, and 60 of the network's places as orders, a third of them with a hard window.
/// Each van rests for half an hour, between 09:30 and 10:30. The windows have dates, so the vans' start times do too.
class Liechtenstein : public ::testing::Test {
 protected:
  // The steps build on each other: the network is built before the layer is made on it, and the
  // command for the depots creates inputs.gpkg, which the later commands only add tables to.
  // Breaks, specialties and pairs refer to vans and orders by name, and are added after them.
  void SetUp() override {
    SKIP_WITHOUT_TEST_DATA();
    const fs::path streets = TestData() / "streets";
    // The database is a folder with a data.gpkg in it, so it is put together by hand from a copy,
    // and the shared test data stays as it is.
    fs::create_directory(project_.path() / "li.lms");
    fs::copy_file(streets / "liechtenstein.gpkg", project_.path() / "li.lms/data.gpkg");
    fs::copy_file(streets / "liechtenstein.xml", project_.path() / "li.xml");
    ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "li.xml", "li.lms/main");
    ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
    // The start of a command that adds one more table to inputs.gpkg. Each use appends the quoted
    // query and the name of the new table.
    const std::string source = "ogr2ogr -f GPKG -update inputs.gpkg li.lms/data.gpkg -dialect sqlite -sql";
    // Runs without -update and so creates inputs.gpkg, which is why it comes first. Places 1 and
    // 50 become "Depot1" and "Depot50".
    Shell(project_.path(),
          "ogr2ogr -f GPKG inputs.gpkg li.lms/data.gpkg -dialect sqlite -sql \"select geom, "
          "'Depot' || fid as Name from Places where fid in (1, 50)\" -nln Depots");
    // Places serves only as a counter here: its first five rows become Van1 to Van5, without a
    // shape. Van2 and Van4 start and end at Depot1, the odd vans at Depot50.
    Shell(project_.path(), source +
                               " \"select 'Van' || fid as Name, 'Depot' || (case when fid % 2 = 0 then 1 else 50 end)"
                               " as StartDepotName, 'Depot' || (case when fid % 2 = 0 then 1 else 50 end) as"
                               " EndDepotName, 12.0 as Capacity_1, 0.5 as CostPerUnitDistance, 20.0 as FixedCost,"
                               " '2026-06-01T08:00:00' as EarliestStartTime, '2026-06-01T10:00:00' as LatestStartTime"
                               " from Places where fid <= 5\" -nln Routes -nlt NONE");
    // Takes places 2 to 61 without 50, which is a depot. Even places get 1 unit and odd ones 2, so
    // P9 gets 2 and, as 9 is divisible by 3, a window from 09:00 to 10:30. The case expressions
    // have no else, so the other orders have null there. With all these places present the
    // deliveries are 28 * 1 + 30 * 2 = 88 units, more than the 5 * 12 = 60 the vans hold at once,
    // so some orders stay without a van unless vans reload.
    Shell(
        project_.path(),
        source +
            " \"select geom, Name, 4.0 as ServiceTime, case when fid <> 2 then 1.0 + fid % 2 end as DeliveryQuantity_1,"
            " case when fid = 2 then 1.0 end as PickupQuantity_1,"
            " case when fid % 3 = 0 then '2026-06-01T09:00:00' end as TimeWindowStart,"
            " case when fid % 3 = 0 then '2026-06-01T10:30:00' end as TimeWindowEnd,"
            " case when fid % 3 = 0 then 0.0 end as MaxViolationTime"
            " from Places where fid > 1 and fid <= 61 and fid <> 50\" -nln Orders");
    ASSERT_RUNS(project_, "MakeVehicleRoutingProblemAnalysisLayer", kNetwork, "layer_name=Fleet",
                "default_date=2026-06-01", "distance_units=Kilometers");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Depots", "inputs.gpkg/Depots");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Routes", "inputs.gpkg/Routes");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Orders", "inputs.gpkg/Orders");
    // One break for each van, matched to it by RouteName. A MaxViolationTime of 0 makes the window
    // hard.
    Shell(project_.path(), source +
                               " \"select 'Van' || fid as RouteName, 30.0 as ServiceTime, '2026-06-01T09:30:00' as"
                               " TimeWindowStart, '2026-06-01T10:30:00' as TimeWindowEnd, 0.0 as MaxViolationTime"
                               " from Places where fid <= 5\" -nln Breaks -nlt NONE");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Breaks", "inputs.gpkg/Breaks");
    // Only the even vans have a fridge, which every fifth order needs; P2 is picked up and brought to P4.
    Shell(project_.path(), source +
                               " \"select 'Van' || fid as RouteName, 'Fridge' as SpecialtyName from Places where fid"
                               " in (2, 4)\" -nln RouteSpecialties -nlt NONE");
    // These are orders 5, 10 and so on up to 60, without 50. Both vans that can take them start at
    // Depot1.
    Shell(project_.path(), source +
                               " \"select Name as OrderName, 'Fridge' as SpecialtyName from Places where fid % 5 = 0"
                               " and fid <= 61 and fid <> 50\" -nln OrderSpecialties -nlt NONE");
    // The condition on fid only makes the query return a single row, as its columns are all
    // constants.
    Shell(project_.path(), source +
                               " \"select 'P2' as FirstOrderName, 'P4' as SecondOrderName, 60.0 as"
                               " MaxTransitTime from Places where fid = 1\" -nln OrderPairs -nlt NONE");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Route Specialties", "inputs.gpkg/RouteSpecialties");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Order Specialties", "inputs.gpkg/OrderSpecialties");
    ASSERT_RUNS(project_, "AddLocations", "Fleet", "Order Pairs", "inputs.gpkg/OrderPairs");
  }

  /// The checker's verdict on the layer as it is solved now.
  std::string Check() const {
    // The options have to agree with the units and the time zone of the layer, which the checker
    // is told here. A layer made with others needs its own call of CheckFleet.
    return CheckFleet(project_, "Fleet", "li.lms/data.gpkg", "--distance-units Kilometers --time-zone Europe/Vaduz");
  }

  std::string Export(const std::string& sublayer) const {
    const ProgramResult result = project_.Run({"export", sublayer});
    // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns nothing.
    EXPECT_EQ(result.status, 0) << result;
    return result.out;
  }

  /// Some columns of an exported sublayer, row by row.
  std::vector<std::vector<std::wstring>> Columns(const std::string& sublayer,
                                                 const std::vector<std::wstring>& names) const {
    const std::vector<std::wstring> lines = Split(Trim(FromUtf8(Export(sublayer))), L'\n');
    const std::vector<std::wstring> header = Split(lines.at(0), L',');
    std::vector<std::vector<std::wstring>> rows;
    for (size_t k = 1; k < lines.size(); ++k) {
      const std::vector<std::wstring> cells = Split(lines[k], L',');
      std::vector<std::wstring>& row = rows.emplace_back();
      // Finds the cell by the position of its name in the header: with "Name,RouteName,Sequence",
      // "Sequence" reads cell 2. A name that is not in the header gives an index past its end,
      // where at() throws. No cell may hold a comma, as the lines are split at each one.
      for (const std::wstring& name : names) row.push_back(cells.at(std::ranges::find(header, name) - header.begin()));
    }
    return rows;
  }

  ProjectFolder project_;
};

TEST_F(Liechtenstein, EveryLegTimeLoadAndCostOfASolveAgreesWithTheStreets) {
  ASSERT_RUNS(project_, "Solve", "Fleet");
  const auto rests = Columns("Fleet/Breaks", {L"Sequence"});
  // A break that was not taken has an empty Sequence, so the count is of rows whose single column
  // is empty.
  EXPECT_EQ(std::ranges::count(rests, std::vector<std::wstring>{L""}), 0) << "every van rests";
  // The colon and space before the 0 matter: without them "10 problems" would match too.
  EXPECT_THAT(Check(), HasSubstr(": 0 problems"));
  ASSERT_RUNS(project_, "Directions", "Fleet", "TEXT", "fleet.txt", "Kilometers");
  EXPECT_THAT(ReadFile(project_.path() / "fleet.txt"), HasSubstr("Start at Depot"));
  ASSERT_RUNS(project_, "draw", "Fleet", "fleet.png");
  // The picture is not compared with another. The least size only rules out a file with next to
  // nothing in it.
  EXPECT_GT(fs::file_size(project_.path() / "fleet.png"), 10000u);
}

// A layer in UTC reads the windows and start times in UTC, two hours before they are at Vaduz in June, and writes
// its arrivals and departures in UTC too.
TEST_F(Liechtenstein, ALayerInUtcKeepsItsTimesInUtc) {
  // A second layer beside "Fleet" in the same project. It takes the same input tables, whose times
  // carry no zone, so the layer's setting decides how they are read.
  ASSERT_RUNS(project_, "MakeVehicleRoutingProblemAnalysisLayer", kNetwork, "layer_name=Utc", "default_date=2026-06-01",
              "distance_units=Kilometers", "time_zone_for_time_fields=UTC");
  // The input tables have the names of the sublayers they fill, so one name serves for both.
  for (const char* sublayer : {"Depots", "Routes", "Orders", "Breaks"}) {
    ASSERT_RUNS(project_, "AddLocations", "Utc", sublayer, fmt::format("inputs.gpkg/{}", sublayer));
  }
  ASSERT_RUNS(project_, "Solve", "Utc");
  const std::string verdict = CheckFleet(project_, "Utc", "li.lms/data.gpkg",
                                         "--distance-units Kilometers --time-zone Europe/Vaduz --utc-inputs");
  EXPECT_THAT(verdict, HasSubstr(": 0 problems"));
  // At least one window has to have been checked, or the absence of problems would prove nothing.
  EXPECT_THAT(verdict, testing::ContainsRegex("windows [1-9]"));
}

TEST_F(Liechtenstein, RenewalsAndAHardZoneKeepToTheirRules) {
  // The fridge vans may reload at either depot; Van1 serves only the north of the country.
  Shell(project_.path(),
        "ogr2ogr -f GPKG -update inputs.gpkg li.lms/data.gpkg -nlt NONE -nln RouteRenewals -sql "
        "\"select 'Van' || v.fid as RouteName, 'Depot' || d.fid as DepotName, 15.0 as ServiceTime "
        "from Places v, Places d where v.fid in (2, 4) and d.fid in (1, 50)\"");
  // The stream is a temporary, so the file is closed at the end of this statement and complete
  // when ogr2ogr reads it. The polygon is quoted because it holds commas, and it ends with its
  // first point to close the ring, a box of 13 by 10 kilometers.
  std::ofstream(project_.path() / "zone.csv")
      << "WKT,RouteName,IsHardZone\n"
         "\"POLYGON((535000 5224000,548000 5224000,548000 5234000,535000 5234000,535000 "
         "5224000))\",Van1,1\n";
  // A CSV file has neither types nor a coordinate system. The options take the WKT column as the
  // shape, let IsHardZone become a number, and state the system that the coordinates are already
  // in, without converting them.
  Shell(project_.path(),
        "ogr2ogr -f GPKG -update inputs.gpkg zone.csv -oo GEOM_POSSIBLE_NAMES=WKT "
        "-oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -a_srs EPSG:32632 -nln RouteZones");
  // Joining vans 2 and 4 with depots 1 and 50 gave four rows, one for each van at each depot. They
  // add to the layer from SetUp, whose breaks, pair and specialties still hold.
  ASSERT_RUNS(project_, "AddLocations", "Fleet", "Route Renewals", "inputs.gpkg/RouteRenewals");
  ASSERT_RUNS(project_, "AddLocations", "Fleet", "Route Zones", "inputs.gpkg/RouteZones");
  ASSERT_RUNS(project_, "Solve", "Fleet");
  const std::string verdict = Check();
  EXPECT_THAT(verdict, HasSubstr(": 0 problems"));
  // The checker must have met at least one reload and, below, at least one zoned item, so that its
  // verdict covers both rules.
  EXPECT_THAT(verdict, testing::ContainsRegex("renewals [1-9]"));
  EXPECT_THAT(verdict, testing::ContainsRegex("zoned [1-9]"));
}

TEST_F(Liechtenstein, ASolutionFedBackWithItsRoutesAndSequencesComesOutTheSame) {
  ASSERT_RUNS(project_, "Solve", "Fleet");
  const std::vector<std::wstring> kOrderColumns{L"Name",       L"RouteName",  L"Sequence",
                                                L"ArriveTime", L"DepartTime", L"ViolatedConstraint_1"};
  const std::vector<std::wstring> kRouteColumns{L"Name",          L"OrderCount", L"TotalCost", L"TotalTime",
                                                L"TotalDistance", L"StartTime",  L"EndTime"};
  // Both tables are read before the orders are changed and solved again, as the second solve
  // writes to the same sublayers.
  const auto orders = Columns("Fleet/Orders", kOrderColumns);
  const auto routes = Columns("Fleet/Routes", kRouteColumns);
  // Every routed order keeps its route and its place in it.
  Shell(project_.path(),
        "table=$(/usr/bin/python3 -c \"import sqlite3; print(sqlite3.connect('network_analysis.lms/data.gpkg')"
        ".execute(\\\"select table_name from gpkg_contents where table_name glob 'Fleet_Orders*'\\\")"
        ".fetchone()[0])\") && ogrinfo -q network_analysis.lms/data.gpkg -sql \"update $table set AssignmentRule = 1 "
        "where RouteName is not null\"");
  const auto rules = Columns("Fleet/Orders", {L"AssignmentRule"});
  // Column 1 is RouteName, which is empty for an order that no van serves.
  const auto routed = std::ranges::count_if(orders, [](const auto& row) { return !row[1].empty(); });
  EXPECT_GT(routed, 30);
  // The update touched the routed orders alone, so exactly as many rows carry the rule as there
  // are orders with a route.
  EXPECT_EQ(std::ranges::count(rules, std::vector<std::wstring>{L"1"}), routed);
  ASSERT_RUNS(project_, "Solve", "Fleet");
  // The cells are compared as text, without a tolerance, so costs, distances and times must come
  // out the same to the last digit written.
  EXPECT_EQ(Columns("Fleet/Routes", kRouteColumns), routes);
  EXPECT_EQ(Columns("Fleet/Orders", kOrderColumns), orders);
  EXPECT_THAT(Check(), HasSubstr(": 0 problems"));
}

TEST_F(Liechtenstein, LastMileDeliveryOfTheSameOrdersKeepsToTheRulesAndCostsNoMore) {
  // The same vans, with the same start times and limits, without the breaks and the pair that only vehicle routing
  // knows.
  const std::string source = "ogr2ogr -f GPKG -update inputs.gpkg inputs.gpkg -dialect sqlite -sql";
  // A flexibility of 120 minutes from the earliest start at 08:00 reaches 10:00, the latest start
  // in the Routes table. The limit of 30 orders does not bind: a van of 12 runs out of room first,
  // as each delivery takes at least one unit.
  Shell(project_.path(), source +
                             " \"select *, 120.0 as StartFlexibility, 30 as MaxOrderCount, 480.0 as MaxTotalTime from"
                             " Routes\" -nln LastRoutes -nlt NONE");
  Shell(project_.path(), source + " \"select *, 480.0 as MaxTotalTime from Routes\" -nln PlainRoutes -nlt NONE");
  ASSERT_RUNS(project_, "MakeLastMileDeliveryAnalysisLayer", kNetwork, "layer_name=Last",
              "earliest_route_start_date=2026-06-01", "distance_units=Kilometers");
  ASSERT_RUNS(project_, "MakeVehicleRoutingProblemAnalysisLayer", kNetwork, "layer_name=Plain",
              "default_date=2026-06-01", "distance_units=Kilometers");
  for (const char* layer : {"Last", "Plain"}) {
    ASSERT_RUNS(project_, "AddLocations", layer, "Depots", "inputs.gpkg/Depots");
    // The name is turned into a std::string because comparing two character pointers would compare
    // addresses and not text.
    ASSERT_RUNS(project_, "AddLocations", layer, "Routes",
                std::string(layer) == "Last" ? "inputs.gpkg/LastRoutes" : "inputs.gpkg/PlainRoutes");
    ASSERT_RUNS(project_, "AddLocations", layer, "Orders", "inputs.gpkg/Orders");
    ASSERT_RUNS(project_, "AddLocations", layer, "Route Specialties", "inputs.gpkg/RouteSpecialties");
    ASSERT_RUNS(project_, "AddLocations", layer, "Order Specialties", "inputs.gpkg/OrderSpecialties");
  }
  ASSERT_RUNS(project_, "Solve", "Last", R"(overrides={"VrpMdTimeLimit":2})");
  ASSERT_RUNS(project_, "Solve", "Plain");
  const std::string options = "--distance-units Kilometers --time-zone Europe/Vaduz";
  EXPECT_THAT(CheckFleet(project_, "Last", "li.lms/data.gpkg", options, true), HasSubstr(": 0 problems"));
  EXPECT_THAT(CheckFleet(project_, "Plain", "li.lms/data.gpkg", options), HasSubstr(": 0 problems"));
  const auto [last_mile, delivered] = CostAndOrders(project_, "Last");
  const auto [fleet, routed] = CostAndOrders(project_, "Plain");
  EXPECT_GE(delivered, routed);
  // Serving more orders may rightly cost more, so costs are compared only when the counts are
  // equal. Last mile delivery may then cost up to 5 percent more: against a fleet cost of 1000,
  // 1050 still passes.
  if (delivered == routed) {
    EXPECT_LE(last_mile, 1.05 * fleet);
  }
}

// The tool that takes the whole problem as tables gives what a layer of the same inputs gives, in the same units.
TEST_F(Liechtenstein, TheToolOfTablesSolvesAsALayerOfTheSameInputs) {
  // Hours and feet differ from the units of the layer in SetUp, so a tool that ignored its unit
  // arguments would not match. Specialties are left out on both sides, since the tool is not given
  // any below.
  ASSERT_RUNS(project_, "MakeVehicleRoutingProblemAnalysisLayer", kNetwork, "layer_name=Direct",
              "default_date=2026-06-01", "time_units=Hours", "distance_units=Feet", "travel_mode=Driving Time");
  for (const char* sublayer : {"Depots", "Routes", "Orders", "Breaks"}) {
    ASSERT_RUNS(project_, "AddLocations", "Direct", sublayer, fmt::format("inputs.gpkg/{}", sublayer));
  }
  ASSERT_RUNS(project_, "AddLocations", "Direct", "Order Pairs", "inputs.gpkg/OrderPairs");
  ASSERT_RUNS(project_, "Solve", "Direct");
  const ProgramResult solved = project_.Run(
      {"SolveVehicleRoutingProblem", "orders=inputs.gpkg/Orders", "depots=inputs.gpkg/Depots",
       "routes=inputs.gpkg/Routes", "breaks=inputs.gpkg/Breaks", "order_pairs=inputs.gpkg/OrderPairs",
       fmt::format("network_dataset={}", kNetwork), "output_workspace_location=li.lms", "default_date=2026-06-01",
       "time_units=Hours", "distance_units=Feet", "travel_mode=Driving Time", "save_route_data=SAVE_ROUTE_DATA"});
  ASSERT_EQ(solved.status, 0) << solved;
  EXPECT_THAT(solved.out, HasSubstr("solve_succeeded=true"));
  // Without a scratch workspace the route data goes into the project's folder.
  const std::string route_data = Shell(project_.path(), "ls _lqs_rd*.zip");
  // The output of ls is a single file name only if one archive was written, and the tool must have
  // printed that name.
  EXPECT_THAT(solved.out, HasSubstr(ToUtf8(Trim(FromUtf8(route_data)))));

  // Each order is a stop or an unassigned stop, once, and where the layer put it.
  const std::string query = "ogr2ogr -f CSV -lco STRING_QUOTING=IF_NEEDED /vsistdout/ li.lms/data.gpkg -sql";
  // The query writes CSV to standard output with its header as the first line, which is erased
  // before the comparison.
  const std::string served = Shell(
      project_.path(), query + " \"select Name, RouteName, Sequence from Stops where StopType = 0 order by Name\"");
  const std::string left = Shell(project_.path(), query + " \"select Name from UnassignedStops order by Name\"");
  std::vector<std::wstring> tool_served = Split(Trim(FromUtf8(served)), L'\n');
  tool_served.erase(tool_served.begin());
  std::vector<std::wstring> tool_left = Split(Trim(FromUtf8(left)), L'\n');
  tool_left.erase(tool_left.begin());
  std::vector<std::wstring> layer_served, layer_left;
  for (const auto& row : Columns("Direct/Orders", {L"Name", L"RouteName", L"Sequence"})) {
    if (row[1].empty()) {
      layer_left.push_back(row[0]);
    } else {
      // Builds the row just as the CSV has it, name, route and sequence with commas between, so
      // that the two lists can be compared as text.
      layer_served.push_back(row[0] + L"," + row[1] + L"," + row[2]);
    }
  }
  // Sorting whole rows gives the same order as the query's sorting by name, because a comma comes
  // before the digits: "P2," stands before "P20,", as P2 stands before P20.
  std::ranges::sort(layer_served);
  std::ranges::sort(layer_left);
  EXPECT_GT(tool_served.size(), 30u);
  EXPECT_EQ(tool_served, layer_served);
  EXPECT_EQ(tool_left, layer_left);
  std::vector<std::wstring> names;
  for (const std::wstring& row : tool_served) names.push_back(Split(row, L',').at(0));
  names.insert(names.end(), tool_left.begin(), tool_left.end());
  std::ranges::sort(names);
  // The names are sorted, so an order that is in both outputs has its two entries side by side.
  // With no duplicates, the equal count below means that none is missing either.
  EXPECT_EQ(std::ranges::adjacent_find(names), names.end()) << "an order is in both outputs";
  EXPECT_EQ(names.size(), Columns("Direct/Orders", {L"Name"}).size());

  // Every rest of the layer is a break stop of the tool, named so.
  const auto rests = Columns("Direct/Breaks", {L"Sequence"});
  const auto rested = std::ranges::count_if(rests, [](const auto& row) { return !row[0].empty(); });
  EXPECT_GT(rested, 0);
  const std::string breaks =
      Shell(project_.path(), query + " \"select count(*) as n from Stops where StopType = 2 and Name = 'Break'\"");
  // The first line is the column's name and the last one the count, which is compared as text.
  EXPECT_EQ(Split(Trim(FromUtf8(breaks)), L'\n').back(), std::to_wstring(rested));

  // The routes' totals in hours and feet.
  const std::string totals = Shell(
      project_.path(), query + " \"select Name, OrderCount, TotalTime, TotalDistance from Routes order by Name\"");
  std::vector<std::wstring> tool_routes = Split(Trim(FromUtf8(totals)), L'\n');
  tool_routes.erase(tool_routes.begin());
  const auto layer_routes = Columns("Direct/Routes", {L"Name", L"OrderCount", L"TotalTime", L"TotalDistance"});
  // The loop reads both lists by the same index, so it must not start when their lengths differ.
  // It also relies on the layer listing its routes by name, as the query does, and the names are
  // compared first.
  ASSERT_EQ(tool_routes.size(), layer_routes.size());
  for (size_t k = 0; k < tool_routes.size(); ++k) {
    const std::vector<std::wstring> cells = Split(tool_routes[k], L',');
    EXPECT_EQ(cells.at(0), layer_routes[k][0]);
    EXPECT_EQ(cells.at(1), layer_routes[k][1]);
    // Times and distances are compared as numbers, since the two exports may write the same value
    // with different digits. The time may differ by 1e-6 hours, which is 0.0036 seconds.
    EXPECT_NEAR(std::stod(cells.at(2)), std::stod(layer_routes[k][2]), 1e-6);
    EXPECT_NEAR(std::stod(cells.at(3)), std::stod(layer_routes[k][3]), 1e-3);
  }

  // The checker that shares no code with the product re-checks capacities, windows and times of that solve.
  EXPECT_THAT(CheckFleet(project_, "Direct", "li.lms/data.gpkg",
                         "--time-units Hours --distance-units Feet --time-zone Europe/Vaduz"),
              HasSubstr(": 0 problems"));
}

}  // namespace
}  // namespace kovu::test
