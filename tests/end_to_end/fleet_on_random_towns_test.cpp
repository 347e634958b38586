// Vehicle routing and last-mile delivery on random towns from the command line, each solve checked by a program that
// shares no code with the product. The towns come as a GeoPackage of streets that the product builds into a network;
// their problems have capacities of two kinds, hard and soft windows, breaks, renewals, pairs, specialties, zones,
// delays per drive, curb approaches, U-turn policies and, on odd seeds, two time zones on the day the clocks go
// forward.

#include <fmt/format.h>

#include <map>
#include <span>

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

  /// A town with a problem for the vehicle routing layer Fleet, or for the last-mile delivery layer Last.
  static Town Of(const std::string& kind) { return Town(kind, kind == "last-mile" ? "Last" : "Fleet"); }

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

  /// Solves the layer; the last-mile engine gets a second.
  void Solve() const {
    if (last_mile_) {
      ASSERT_RUNS(project_, "Solve", layer_, R"(overrides={"VrpMdTimeLimit":1})");
    } else {
      ASSERT_RUNS(project_, "Solve", layer_);
    }
  }

  const ProjectFolder& project() const { return project_; }
  const std::string& layer() const { return layer_; }
  const std::string& options() const { return options_; }
  bool last_mile() const { return last_mile_; }
  std::string Check() const { return CheckFleet(project_, layer_, kStreets, options_, last_mile_); }

 private:
  ProjectFolder project_;
  std::string kind_;
  std::string layer_;
  bool last_mile_;
  std::string options_;
};

/// Solves the problem of `kind` on the towns of `seeds` and checks each solve; returns how often the checker met each
/// kind of rule.
std::map<std::string, int> SolveAndCheckTowns(const std::string& kind, std::initializer_list<unsigned> seeds) {
  std::map<std::string, int> seen;
  for (const unsigned seed : seeds) {
    SCOPED_TRACE(seed);
    Town town = Town::Of(kind);
    town.Make(seed);
    if (testing::Test::HasFatalFailure()) return seen;
    town.Solve();
    if (testing::Test::HasFatalFailure()) return seen;
    const std::string verdict = town.Check();
    EXPECT_THAT(verdict, HasSubstr(" 0 problems"));
    EXPECT_THAT(verdict, testing::Not(HasSubstr("checked 0 routes")));
    AddSeen(verdict, seen);
  }
  return seen;
}

TEST(FleetOnRandomTowns, EveryVehicleRoutingSolveKeepsToTheStreetsAndTheRulesOfTheFleet) {
  std::map<std::string, int> seen = SolveAndCheckTowns("vrp", {0, 1, 2, 3, 4, 5, 6, 7});
  // The towns hold every kind of rule, and the solves meet them.
  for (const char* kind : {"anchors", "breaks", "curbs", "delays", "depot windows", "late", "pairs", "renewals",
                           "specialties", "windows", "zoned"})
    EXPECT_GT(seen[kind], 0) << kind;
  EXPECT_GE(seen["time zones"], 2);
}

TEST(FleetOnRandomTowns, EveryLastMileSolveKeepsToTheStreetsAndTheRulesOfTheFleet) {
  // Seed 21 puts an order without U-turns up a dead end of a town where vans may not turn: no van can serve it. Van2,
  // the only van with a lift, drives with a delay on every seed, whatever the second of the search found.
  std::map<std::string, int> seen = SolveAndCheckTowns("last-mile", {0, 1, 2, 3, 4, 5, 21});
  for (const char* kind : {"anchors", "curbs", "delays", "depot times", "late", "left out", "specialties",
                           "unreachable", "windows", "zoned"})
    EXPECT_GT(seen[kind], 0) << kind;
  EXPECT_GE(seen["time zones"], 2);
}

/// A solved layer changed in one way, and what the checker must say of it.
struct Tampering {
  const char* what;
  const char* table;  ///< Empty for a change of the checker's options alone.
  const char* statement;
  const char* options;
  const char* finding;
  /// A second table changed with it, and how.
  const char* second_table = "";
  const char* second_statement = "";
};

/// Solves the problem of `kind` on the town of `seed`, which the checker passes, then changes the solution in each way
/// of `cases` in turn: the checker finds each change.
void ExpectEachTamperingFound(const std::string& kind, unsigned seed, std::span<const Tampering> cases) {
  Town town = Town::Of(kind);
  ASSERT_NO_FATAL_FAILURE(town.Make(seed));
  ASSERT_NO_FATAL_FAILURE(town.Solve());
  const fs::path folder = town.project().path();
  const std::string solved = ExportFleet(town.project(), town.layer(), town.last_mile());
  EXPECT_THAT(RunFleetChecker(town.project(), kStreets, solved, town.options(), town.last_mile()),
              HasSubstr(" 0 problems"));
  for (const Tampering& tampering : cases) {
    SCOPED_TRACE(tampering.what);
    fs::remove_all(folder / "tampered");
    fs::copy(folder / solved, folder / "tampered");
    for (const auto& [table, statement] : {std::pair{tampering.table, tampering.statement},
                                           std::pair{tampering.second_table, tampering.second_statement}}) {
      if (!*table) continue;
      Shell(folder, fmt::format("/usr/bin/python3 '{}' tampered/{}.geojson \"{}\"", FleetScript("tamper.py"), table,
                                statement));
    }
    const std::string verdict = RunFleetChecker(town.project(), kStreets, "tampered",
                                                town.options() + " " + tampering.options, town.last_mile(), 1);
    EXPECT_THAT(verdict, HasSubstr(tampering.finding));
  }
}

// A solve that the checker passes, changed in one way each time: the checker finds each change.
TEST(FleetOnRandomTowns, TheCheckerFindsEachWayInWhichAVehicleRoutingSolutionCanBreakTheRules) {
  const Tampering kCases[] = {
      {"a leg", "Orders", "next(r for r in rows if r['Sequence'] == 3)['FromPrevTravelTime'] += 0.5", "",
       "where the streets give"},
      {"a U-turn", "", "", "--u-turns never", "where the streets give"},
      {"a local time", "Orders", "r = next(r for r in rows if r['RouteName']); r['ArriveTime'] = r['ArriveTimeUTC']",
       "", "local at"},
      {"a time zone", "", "", "--time-zones 1=America/Chicago,2=America/Chicago", "local at"},
      {"a break's local time", "Breaks",
       "r = next(r for r in rows if r['Sequence'] and r['RelativePosition'] in (0, 1)); "
       "r['ArriveTime'] = r['ArriveTimeUTC']",
       "", "local at"},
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
       "rows[0].update(RouteName='Van2', IsHardZone=1); "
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
      {"an anchor", "Orders", "next(r for r in rows if r['AssignmentRule'] == 4)['AssignmentRule'] = 5", "",
       "is anchored last"},
  };
  // Two time zones, U-turns anywhere, breaks by travel time, renewals, delays per drive and a depot window.
  ExpectEachTamperingFound("vrp", 7, kCases);
}

TEST(FleetOnRandomTowns, TheCheckerFindsEachWayInWhichALastMileSolutionCanBreakTheRules) {
  const Tampering kCases[] = {
      {"a leg", "Orders", "next(r for r in rows if r['RouteName'])['FromPrevDistance'] += 50", "",
       "where the streets give"},
      {"an offset", "Orders",
       "r = next(r for r in rows if r['RouteName']); "
       "r['ArriveTime'] = r['ArriveTime'][:-6] + ('-07:00' if r['ArriveTime'][-6:] != '-07:00' else '-08:00')",
       "", "has not the offset"},
      {"an anchor", "Orders", "next(r for r in rows if r['AnchorRule'] == 1)['AnchorRule'] = 2", "",
       "is anchored last"},
      {"the inbound time", "Orders",
       "next(r for r in rows if r['InboundArriveTime'])['InboundArriveTime'] = '2026-03-08T20:00:00'", "",
       "before the goods of"},
      {"the start flexibility", "Routes",
       "for r in rows: r['StartFlexibility'] = 0; r['EarliestStartTime'] = '23:00:00'", "", ", before 2026-03-09"},
      {"a specialty", "RouteSpecialties", "for r in rows: r['SpecialtyName'] = 'fridge'", "", "lacks"},
      // A route that serves orders, whichever the solve made, is held to a zone that holds none of them.
      {"a hard zone", "Routes", "next(r for r in rows if r['OrderCount']).update(ZoneName='East', IsHardZone=1)", "",
       "outside the hard zone", "Zones",
       "k = next(k for k, r in enumerate(rows) if r['Name'] == 'East'); "
       "shapes[k] = {'type': 'Polygon', 'coordinates': [[[0, 0], [0, 0.001], [0.001, 0], [0, 0]]]}"},
      {"an excluded route", "Routes", "next(r for r in rows if r['OrderCount'])['AssignmentRule'] = 2", "",
       "the excluded route"},
      {"a sequence", "Orders", "r = [r for r in rows if r['RouteName'] == 'Van1']; r[0]['Sequence'] = r[1]['Sequence']",
       "", "repeats a sequence"},
      {"an order left out", "Orders", "next(r for r in rows if r['RouteName']).update(RouteName=None)", "",
       "neither routed nor says why"},
      {"a load", "Routes", "for r in rows: r['Capacity_1'] = 3", "", "outside 0 to its capacity"},
      {"a delay", "Routes", "for r in rows: r['ArriveDepartDelay'] = 5", "", "where the streets give"},
      {"a reason", "Orders", "next(r for r in rows if r['RouteName']).update(RouteName=None, ViolatedConstraint_1=10)",
       "", "is said to be unreachable"},
  };
  // Two time zones, U-turns anywhere, anchors, depot times, specialties and a hard zone.
  ExpectEachTamperingFound("last-mile", 3, kCases);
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
