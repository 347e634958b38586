// Whole service-area solves on random towns against the plain Dijkstra: every line that a solve writes holds the
// costs of its facility's least-cost paths along all of its length, stays within one band of its facility's breaks,
// and every place that a facility reaches within its largest break lies on a line.

#include <algorithm>
#include <limits>
#include <random>
#include <sstream>

#include "tests/support/solving/solver_rules.h"
#include "tests/support/solving/two_timed_costs.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu::test {
namespace {

constexpr double kTolerance = 1e-6;
constexpr double kNowhere = std::numeric_limits<double>::infinity();

struct Line {
  int32_t facility;
  int32_t oid;
  double from_position, to_position, from_cost, to_cost, from_meters, to_meters;
};

/// The breaks text of a facility's own field.
std::wstring BreaksText(const std::vector<double>& breaks) {
  std::wostringstream text;
  text.precision(17);
  for (size_t i = 0; i < breaks.size(); ++i) text << (i ? L" " : L"") << breaks[i];
  return text.str();
}

TEST(ServiceAreaLines, HoldThePlainDijkstrasCostsWithinEachFacilitysBreaksOnEveryPath) {
  int compared = 0;
  int measured = 0;
  for (int seed = 0; seed < 48 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSolverRules(random, town.map());
    // Costs that change with the time of day are interpolated inside an edge on the engine.
    rules.time.reset();
    std::vector<MapPlace> places = RandomFacilityPlaces(random, town.map(), 1 + seed % 3);
    const auto typical = PlainDijkstra(town.map(), rules, places[0], RandomPlace(random, town.map()));
    const double limit = 1.5 * (typical ? typical->cost : 5);
    // Unsorted, repeated and zero breaks; the second facility has breaks of its own, the third sets out late.
    std::vector<double> defaults{limit / 2, limit, limit / 3};
    if (seed % 3 == 1) defaults.push_back(limit / 2);
    if (seed % 5 == 2) defaults.push_back(0);
    const std::vector<double> own{limit / 4, limit * 0.6};
    const bool away = seed % 4 < 2, overlap = seed % 2 == 0, split = seed % 8 < 4;
    for (const SolvePath path : {SolvePath::kEngine, SolvePath::kClassic}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " " << path << (away ? " away" : " toward")
                                      << (overlap ? " overlap" : " nearest") << (split ? " split" : ""));
      ServiceAreaAnalysis area(town, defaults, path);
      ApplyRules(area, town, rules);
      Check(area->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
      // Beside the lines, polygons of each kind lead the engine into each of its ways of searching a job.
      Check(area->put_OutputPolygons(seed / 3 % 3 == 0 ? OutputPolygonType::kNone : OutputPolygonType::kSimplified));
      Check(area->put_OverlapPolygons(seed / 3 % 3 == 1));
      Check(area->put_IncludeSourceInformationOnLines(true));
      Check(area->put_OverlapLines(overlap));
      Check(area->put_SplitLinesAtBreaks(split));
      Check(area->put_TravelDirection(away ? TravelDirection::kFromFacility : TravelDirection::kToFacility));
      const std::wstring impedance = ImpedanceName(rules);
      // The metres along each facility's least-cost paths, where they are not the impedance.
      const bool metres = rules.impedance != MapCost::kMeters;
      std::vector<int32_t> ids;
      std::vector<std::vector<double>> breaks;
      std::vector<double> delays;
      for (size_t i = 0; i < places.size(); ++i) {
        const int32_t id = area.AddPlace(L"Facilities", town, places[i], {{L"Name", L"F" + std::to_wstring(i)}});
        std::vector<double> own_breaks = defaults;
        if (i == 1) {
          area.Edit(L"Facilities", id, {{L"Breaks_" + impedance, BreaksText(own)}});
          own_breaks = own;
        }
        const double delay = i == 2 ? limit / 5 : 0;
        if (delay > 0) area.Edit(L"Facilities", id, {{L"Attr_" + impedance, delay}});
        ids.push_back(id);
        std::ranges::sort(own_breaks);
        breaks.push_back(own_breaks);
        delays.push_back(delay);
      }
      const HRESULT solved = area.Solve();
      ASSERT_GE(solved, 0) << std::hex << solved;

      std::vector<Line> lines;
      for (const Ref<Row>& row : area.Rows(L"SALines")) {
        const Fields& fields = row->GetFields();
        const auto value = [&](std::wstring_view name) { return row->Double(fields.IndexOf(name)); };
        lines.push_back({static_cast<int32_t>(value(L"FacilityID")), static_cast<int32_t>(value(L"SourceOID")),
                         value(L"FromPosition"), value(L"ToPosition"), value(L"FromCumul_" + impedance),
                         value(L"ToCumul_" + impedance), metres ? value(L"FromCumul_Meters") : 0,
                         metres ? value(L"ToCumul_Meters") : 0});
      }
      const auto street_of = [&](int32_t oid) {
        for (size_t s = 0; s < town.map().streets.size(); ++s) {
          if (town.map().streets[s].oid == oid) return static_cast<int>(s);
        }
        return -1;
      };
      // The plain costs of each facility, where it reaches the place within its largest break.
      std::vector<double> meters;
      const auto costs_at = [&](const MapPlace& point) {
        std::vector<double> costs;
        meters.clear();
        for (size_t f = 0; f < places.size(); ++f) {
          const auto answer = away ? PlainDijkstra(town.map(), rules, places[f], point)
                                   : PlainDijkstra(town.map(), rules, point, places[f]);
          costs.push_back(answer ? answer->cost + delays[f] : kNowhere);
          meters.push_back(answer ? answer->meters : kNowhere);
        }
        return costs;
      };
      for (const Line& line : lines) {
        const auto facility = std::ranges::find(ids, line.facility);
        ASSERT_NE(facility, ids.end()) << line.facility;
        const size_t f = facility - ids.begin();
        const int street = street_of(line.oid);
        ASSERT_GE(street, 0) << line.oid;
        SCOPED_TRACE(testing::Message() << "line of " << f << " on street " << street << " from " << line.from_position
                                        << " to " << line.to_position << " costs " << line.from_cost << " to "
                                        << line.to_cost);
        // The engine's lines run from the facility outward; the classic ones in the direction of travel, so that toward
        // the facilities the cost falls along them.
        const bool rising = away || path == SolvePath::kEngine;
        EXPECT_TRUE(rising ? line.from_cost <= line.to_cost + kTolerance : line.from_cost + kTolerance >= line.to_cost);
        const double low = std::min(line.from_cost, line.to_cost), high = std::max(line.from_cost, line.to_cost);
        EXPECT_LE(high, breaks[f].back() + kTolerance);
        for (const double value : breaks[f])
          EXPECT_FALSE(split && low < value - kTolerance && high > value + kTolerance);
        // The classic search writes the step of a cost added at a point as a line of no length.
        if (line.from_position == line.to_position) continue;
        for (const double t : {0.02, 0.3, 0.7, 0.98}) {
          const double position = line.from_position + t * (line.to_position - line.from_position);
          if (position <= 1e-9 || position >= 1 - 1e-9) continue;
          const std::vector<double> costs = costs_at({.street = street, .position = position});
          const double cost = line.from_cost + t * (line.to_cost - line.from_cost);
          ++compared;
          EXPECT_NEAR(cost, costs[f], kTolerance) << "at " << position;
          // Where another way costs as much, its metres may hold; the plain search knows one best path.
          if (metres) {
            ++measured;
            EXPECT_NEAR(line.from_meters + t * (line.to_meters - line.from_meters), meters[f], 1e-3)
                << "at " << position;
          }
          if (!overlap) {
            for (size_t g = 0; g < places.size(); ++g) {
              if (costs[g] <= breaks[g].back() - kTolerance) {
                EXPECT_LE(cost, costs[g] + kTolerance) << "facility " << g;
              }
            }
          }
        }
      }
      // Every place within a facility's largest break lies on one of its lines, or where lines do not overlap, on the
      // line of a facility that reaches it as cheaply.
      for (size_t s = 0; s < town.map().streets.size(); ++s) {
        for (const double position : {0.02, 0.5, 0.98}) {
          const std::vector<double> costs = costs_at({.street = static_cast<int>(s), .position = position});
          double nearest = kNowhere;
          for (size_t f = 0; f < places.size(); ++f) {
            if (costs[f] <= breaks[f].back() - kTolerance) nearest = std::min(nearest, costs[f]);
          }
          for (size_t f = 0; f < places.size(); ++f) {
            if (costs[f] > breaks[f].back() - kTolerance) continue;
            if (!overlap && costs[f] > nearest + kTolerance) continue;
            const bool covered = std::ranges::any_of(lines, [&](const Line& line) {
              if (line.oid != town.map().streets[s].oid || (overlap && line.facility != ids[f])) return false;
              const auto [a, b] = std::minmax(line.from_position, line.to_position);
              return position >= a - 1e-9 && position <= b + 1e-9;
            });
            EXPECT_TRUE(covered) << "street " << s << " at " << position << " reached by " << f << " at " << costs[f];
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(measured, 200);
}

TEST(ServiceAreaLines, FromAFacilityInsideAStreetWithTrafficReachItsEndsAtThePlainDijkstrasCosts) {
  // The rest of a facility's street is priced from the time it sets out, which a slice of traffic that begins on the
  // way would change for the street as a whole. Inside a street the engine interpolates, so only its ends are exact.
  int compared = 0;
  for (int seed = 0; seed < 80 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.traffic = true}));
    MapRules rules = RandomSolverRules(random, town.map());
    if (!rules.time) continue;
    const MapPlace place = RandomPlaceOnAStreet(random, town.map());
    const bool away = seed % 2 == 0;
    // Toward the facility, the time is that of the arrival there.
    rules.backward = !away;
    ServiceAreaAnalysis area(town, {30}, SolvePath::kEngine);
    ApplyRules(area, town, rules);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    Check(area->put_IncludeSourceInformationOnLines(true));
    Check(area->put_TravelDirection(away ? TravelDirection::kFromFacility : TravelDirection::kToFacility));
    area.AddPlace(L"Facilities", town, {.street = place.street, .position = place.position});
    // A street that the rules close holds no facility.
    const HRESULT solved = area.Solve();
    if (solved == solver_error::kTooFewLocations) continue;
    ASSERT_GE(solved, 0) << "seed " << seed;
    const std::wstring impedance = ImpedanceName(rules);
    for (const Ref<Row>& row : area.Rows(L"SALines")) {
      const Fields& fields = row->GetFields();
      const auto value = [&](std::wstring_view name) { return row->Double(fields.IndexOf(name)); };
      if (value(L"SourceOID") != town.map().streets[place.street].oid) continue;
      for (const auto& [position, cost] : {std::pair(value(L"FromPosition"), value(L"FromCumul_" + impedance)),
                                           std::pair(value(L"ToPosition"), value(L"ToCumul_" + impedance))}) {
        if (position != 0 && position != 1) continue;
        const MapPlace end{.street = place.street, .position = position == 0 ? 1e-9 : 1 - 1e-9};
        const MapPlace facility{.street = place.street, .position = place.position};
        const auto answer =
            away ? PlainDijkstra(town.map(), rules, facility, end) : PlainDijkstra(town.map(), rules, end, facility);
        ASSERT_TRUE(answer) << "seed " << seed;
        ++compared;
        EXPECT_NEAR(cost, answer->cost, 1e-6) << "seed " << seed << (away ? " away" : " toward") << " at " << position;
      }
    }
  }
  EXPECT_GT(compared, 20);
}

// Away from a facility at A as a drive leaves, or toward one at C by its arrival: the costs that the lines give A or C.
// Toward the facility each place is reached at its own start, so the costs are counted back from the arrival.
TEST(ServiceAreaOnBothPaths, AccumulatesTwoCostsThatDependOnTimeByTheClockOfTheImpedance) {
  std::vector<TimedTotals> cases(std::begin(kTwoTimedCostsTotalsBackFromTheEnd),
                                 std::end(kTwoTimedCostsTotalsBackFromTheEnd));
  for (const TimedTotals& away : kTwoTimedCostsTotals) {
    if (!away.arrive) cases.push_back(away);
  }
  for (const TimedDrive& drive : TimedDrives()) {
    const TestNetwork town = TwoTimedCosts(drive);
    for (const SolvePath path : kBothPaths) {
      for (const auto& [impedance, arrive, travel_time, slow] : cases) {
        SCOPED_TRACE(testing::Message() << drive.name << ", " << path << ", " << ToUtf8(impedance)
                                        << (arrive ? ", toward" : ", away"));
        ServiceAreaAnalysis area(town, {400}, path);
        area->put_ImpedanceAttributeName(impedance);
        area.Accumulate({L"TravelTime", L"Slow", L"Minutes"});
        Check(area->put_OutputPolygons(OutputPolygonType::kNone));
        Check(area->put_OutputLines(OutputLineType::kTrueShape));
        Check(area->put_TravelDirection(arrive ? TravelDirection::kToFacility : TravelDirection::kFromFacility));
        Check(area->put_TimeOfDayUsage(arrive ? TimeOfDayUsage::kEndTime : TimeOfDayUsage::kStartTime));
        Check(area->put_TimeOfDay(arrive ? drive.arrive : drive.leave));
        area.Add(L"Facilities", town.Point(arrive ? 'C' : 'A'));
        ASSERT_OK(area.Solve());
        std::map<std::wstring, double> furthest;
        for (const Ref<Row>& line : area.Rows(L"SALines")) {
          for (const std::wstring attribute : {L"TravelTime", L"Slow", L"Minutes"}) {
            for (const std::wstring end : {L"FromCumul_", L"ToCumul_"}) {
              furthest[attribute] = std::max(furthest[attribute], line->Value(end + attribute).ToDouble());
            }
          }
        }
        EXPECT_NEAR(furthest[L"TravelTime"], travel_time, 1e-6);
        EXPECT_NEAR(furthest[L"Slow"], slow, 1e-6);
        EXPECT_NEAR(furthest[L"Minutes"], 20, 1e-6);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
