// Vehicle routing and last-mile delivery on random towns from the command line, each solve checked by a program that
// shares no code with the product. The towns come as a GeoPackage of streets that the product builds into a network;
// their problems have capacities of two kinds, hard and soft windows, breaks, renewals, pairs, specialties, zones,
// curb approaches, U-turn policies and, on odd seeds, two time zones on the day the clocks go forward.

#include <fmt/format.h>

#include <map>

#include "platform/framework/text.h"
#include "tests/end_to_end/fleet_check.h"
#include "tests/support/program/program.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr char kNetwork[] = "town.lms/main/Streets_ND";
constexpr char kStreets[] = "town.lms/data.gpkg";

/// The lines of a file of the project.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  for (const std::wstring& line : Split(Trim(FromUtf8(ReadFile(file))), L'\n')) lines.push_back(ToUtf8(line));
  return lines;
}

/// How often the checker met each kind of rule, from its line "seen: breaks 2, curbs 15, ...".
void AddSeen(const std::string& verdict, std::map<std::string, int>& seen) {
  const size_t line = verdict.find("seen: ");
  if (line == std::string::npos) return;
  const std::string counts = verdict.substr(line + 6, verdict.find('\n', line) - line - 6);
  for (const std::wstring& item : Split(FromUtf8(counts), L',')) {
    const std::wstring entry(Trim(item));
    const size_t space = entry.rfind(L' ');
    seen[ToUtf8(entry.substr(0, space))] += std::stoi(entry.substr(space + 1));
  }
}

/// A town of the generator with a problem on it, as a project with a layer of that problem.
class Town {
 public:
  Town(const std::string& kind, const std::string& layer)
      : kind_(kind), layer_(layer), last_mile_(kind == "last-mile") {}

  /// Writes the town of `seed`, builds its network and fills the layer with the problem. `extra` goes to the
  /// generator.
  void Make(unsigned seed, const std::string& extra = "") {
    Shell(project_.path(),
          fmt::format("/usr/bin/python3 '{}' . {} --kind {} {}", FleetScript("random_town.py"), seed, kind_, extra));
    ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "town.xml", "town.lms/main");
    ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
    std::vector<std::string> make{
        last_mile_ ? "MakeLastMileDeliveryAnalysisLayer" : "MakeVehicleRoutingProblemAnalysisLayer", kNetwork,
        "layer_name=" + layer_};
    for (const std::string& option : Lines(project_.path() / "layer.args")) make.push_back(option);
    const ProgramResult made = project_.Run(make);
    ASSERT_EQ(made.status, 0) << made;
    const std::string tables = Shell(project_.path(), "ogrinfo -q -ro inputs.gpkg");
    for (const char* sublayer : {"Depots", "Routes", "Orders", "Breaks", "Route Renewals", "Order Pairs",
                                 "Route Specialties", "Order Specialties", "Route Zones", "Zones"}) {
      std::string table = sublayer;
      std::erase(table, ' ');
      if (tables.find(": " + table + " ") == std::string::npos) continue;
      ASSERT_RUNS(project_, "AddLocations", layer_, sublayer, "inputs.gpkg/" + table);
    }
    options_ = Lines(project_.path() / "checker.args").at(0);
  }

  const ProjectFolder& project() const { return project_; }
  const std::string& options() const { return options_; }
  std::string Check() const { return CheckFleet(project_, layer_, kStreets, options_, last_mile_); }

 private:
  ProjectFolder project_;
  std::string kind_;
  std::string layer_;
  bool last_mile_;
  std::string options_;
};

TEST(FleetOnRandomTowns, EveryVehicleRoutingSolveKeepsToTheStreetsAndTheRulesOfTheFleet) {
  std::map<std::string, int> seen;
  for (unsigned seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    Town town("vrp", "Fleet");
    ASSERT_NO_FATAL_FAILURE(town.Make(seed));
    ASSERT_RUNS(town.project(), "Solve", "Fleet");
    const std::string verdict = town.Check();
    EXPECT_THAT(verdict, HasSubstr(" 0 problems"));
    EXPECT_THAT(verdict, testing::Not(HasSubstr("checked 0 routes")));
    AddSeen(verdict, seen);
  }
  // The towns hold every kind of rule, and the solves meet them.
  for (const char* kind : {"breaks", "curbs", "late", "pairs", "renewals", "specialties", "windows", "zoned"})
    EXPECT_GT(seen[kind], 0) << kind;
  EXPECT_GE(seen["time zones"], 2);
}

// A solve that the checker passes, changed in one way each time: the checker finds each change.
TEST(FleetOnRandomTowns, TheCheckerFindsEachWayInWhichASolutionCanBreakTheRules) {
  struct Tampering {
    const char* what;
    const char* table;  ///< Empty for a change of the checker's options alone.
    const char* statement;
    const char* options;
    const char* finding;
  };
  const Tampering kCases[] = {
      {"a leg", "Orders", "next(r for r in rows if r['Sequence'] == 3)['FromPrevTravelTime'] += 0.5", "",
       "where the streets give"},
      {"a U-turn", "", "", "--u-turns never", "where the streets give"},
      {"a local time", "Orders", "r = next(r for r in rows if r['RouteName']); r['ArriveTime'] = r['ArriveTimeUTC']",
       "", "local at"},
      {"a time zone", "", "", "--time-zones 1=America/Chicago,2=America/Chicago", "local at"},
      {"a capacity", "Routes", "for r in rows: r['Capacity_2'] = 0.5", "", "outside 0 to its capacity"},
      {"a renewal", "DepotVisits", "next(r for r in rows if r['VisitType'] == 3)['LoadedQuantity_1'] += 5", "",
       "of dimension 1"},
      {"a hard window", "Orders",
       "import datetime; r = next(r for r in rows if r['RouteName']); "
       "t = datetime.datetime.fromisoformat(r['ArriveTime']) - datetime.timedelta(hours=2); "
       "r.update(TimeWindowStart=t.isoformat(), TimeWindowEnd=(t + datetime.timedelta(minutes=30)).isoformat(), "
       "MaxViolationTime=0, TimeWindowStart2=None, TimeWindowEnd2=None)",
       "", "more than the 0.0"},
      {"a hard zone", "RouteZones",
       "rows[0].update(RouteName='Van1', IsHardZone=1); "
       "shapes[0] = {'type': 'Polygon', 'coordinates': [[[0, 0], [0, 0.001], [0.001, 0], [0, 0]]]}",
       "", "outside the hard zone"},
      {"a specialty", "RouteSpecialties", "for r in rows: r['SpecialtyName'] = 'Ladder'", "", "lacks"},
      {"a pair", "OrderPairs",
       "rows[0]['FirstOrderName'], rows[0]['SecondOrderName'] = "
       "rows[0]['SecondOrderName'], rows[0]['FirstOrderName']",
       "", "before pickup"},
      {"an order left out", "Orders",
       "next(r for r in rows if r['RouteName']).update(RouteName=None, "
       "ViolatedConstraint_1=None)",
       "", "neither routed nor says why"},
      {"a cost", "Routes", "next(r for r in rows if r['OrderCount'])['TotalCost'] += 1", "",
       "its time and distance give"},
      {"a break", "Breaks", "next(r for r in rows if r['Sequence'])['MaxTravelTimeBetweenBreaks'] = 1", "",
       "minutes before its break"},
      {"a limit", "Routes", "next(r for r in rows if r['OrderCount'])['MaxTotalDistance'] = 1", "",
       "above its MaxTotalDistance"},
  };
  // Two time zones, U-turns anywhere, breaks by travel time, renewals and a hard zone.
  Town town("vrp", "Fleet");
  ASSERT_NO_FATAL_FAILURE(town.Make(3));
  ASSERT_RUNS(town.project(), "Solve", "Fleet");
  const fs::path folder = town.project().path();
  const std::string solved = ExportFleet(town.project(), "Fleet", false);
  EXPECT_THAT(RunFleetChecker(town.project(), kStreets, solved, town.options(), false), HasSubstr(" 0 problems"));
  for (const Tampering& tampering : kCases) {
    SCOPED_TRACE(tampering.what);
    fs::remove_all(folder / "tampered");
    fs::copy(folder / solved, folder / "tampered");
    if (*tampering.table) {
      Shell(folder, fmt::format("/usr/bin/python3 '{}' tampered/{}.geojson \"{}\"", FleetScript("tamper.py"),
                                tampering.table, tampering.statement));
    }
    const std::string verdict =
        RunFleetChecker(town.project(), kStreets, "tampered", town.options() + " " + tampering.options, false, 1);
    EXPECT_THAT(verdict, HasSubstr(tampering.finding));
  }
}

TEST(FleetOnRandomTowns, EveryLastMileSolveKeepsToTheStreetsAndTheRulesOfTheFleet) {
  std::map<std::string, int> seen;
  for (unsigned seed = 0; seed < 6; ++seed) {
    SCOPED_TRACE(seed);
    Town town("last-mile", "Last");
    ASSERT_NO_FATAL_FAILURE(town.Make(seed));
    ASSERT_RUNS(town.project(), "Solve", "Last", R"(overrides={"VrpMdTimeLimit":1})");
    const std::string verdict = town.Check();
    EXPECT_THAT(verdict, HasSubstr(" 0 problems"));
    EXPECT_THAT(verdict, testing::Not(HasSubstr("checked 0 routes")));
    AddSeen(verdict, seen);
  }
  for (const char* kind : {"anchors", "curbs", "depot times", "late", "specialties", "windows", "zoned"})
    EXPECT_GT(seen[kind], 0) << kind;
  EXPECT_GE(seen["time zones"], 2);
}

/// The cost of all routes of a solved layer, and the number of orders that they serve.
std::pair<double, int> CostAndOrders(const ProjectFolder& project, const std::string& layer) {
  const ProgramResult routes = project.Run({"export", layer + "/Routes"});
  EXPECT_EQ(routes.status, 0) << routes;
  const std::vector<std::wstring> lines = Split(Trim(FromUtf8(routes.out)), L'\n');
  const std::vector<std::wstring> header = Split(lines.at(0), L',');
  const auto column = [&](std::wstring_view name) { return std::ranges::find(header, name) - header.begin(); };
  double cost = 0;
  int orders = 0;
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::wstring> cells = Split(lines[k], L',');
    if (cells.at(column(L"OrderCount")).empty()) continue;
    cost += std::stod(cells.at(column(L"TotalCost")));
    orders += std::stoi(cells.at(column(L"OrderCount")));
  }
  return {cost, orders};
}

TEST(FleetOnRandomTowns, LastMileDeliveryCostsNoMoreThanVehicleRoutingOnTheSameProblem) {
  for (unsigned seed = 0; seed < 6; ++seed) {
    SCOPED_TRACE(seed);
    Town town("last-mile", "Last");
    ASSERT_NO_FATAL_FAILURE(town.Make(seed, "--same-for-vrp"));
    const ProjectFolder& project = town.project();
    std::vector<std::string> make{"MakeVehicleRoutingProblemAnalysisLayer", kNetwork, "layer_name=Fleet"};
    for (const std::string& option : Lines(project.path() / "vrp_layer.args")) make.push_back(option);
    ASSERT_EQ(project.Run(make).status, 0);
    for (const char* sublayer :
         {"Depots", "Routes", "Orders", "Route Zones", "Route Specialties", "Order Specialties"}) {
      std::string table = sublayer;
      std::erase(table, ' ');
      ASSERT_RUNS(project, "AddLocations", "Fleet", sublayer, "vrp.gpkg/" + table);
    }
    ASSERT_RUNS(project, "Solve", "Last", R"(overrides={"VrpMdTimeLimit":1})");
    ASSERT_RUNS(project, "Solve", "Fleet");
    const auto [last_mile, delivered] = CostAndOrders(project, "Last");
    const auto [fleet, routed] = CostAndOrders(project, "Fleet");
    EXPECT_GE(delivered, routed);
    // Serving more orders may cost more; serving as many may not cost more than 5 % above the other solver.
    if (delivered == routed) {
      EXPECT_LE(last_mile, 1.05 * fleet);
    }
  }
}

}  // namespace
}  // namespace kovu::test
