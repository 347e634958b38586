// The hidden Markov model on drawn streets: where the nearest road is the wrong one, and against brute force.

#include <array>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/streets/streets.h"
#include "tests/travexor/snap/gps_track.h"
#include "travexor/snap/hmm_matcher.h"
#include "travexor/snap/match_driver.h"
#include "travexor/snap/observations.h"
#include "travexor/snap/transitions.h"

namespace kovu::test {
namespace {

using snap::SnappedPointResult;

/// A divided road: the north carriageway runs east, the south one west, 50 m apart.
const TestNetwork& DividedRoad() {
  static const TestNetwork town = Streets(R"(
      A-->B-->C-->D
      |           |
      E<--F<--G<--H)")
                                      .Build();
  return town;
}

/// Points along a path, `right` meters to the right of each street's drawn direction, every 5 s.
std::vector<GpsFix> Along(const TestNetwork& town, const std::vector<std::string_view>& streets, double right) {
  std::vector<GpsFix> fixes;
  for (const std::string_view street : streets) {
    for (const double fraction : {0.25, 0.75}) {
      fixes.push_back({.point = town.Point(street, fraction, right)->Position(), .seconds = 5.0 * fixes.size()});
    }
  }
  return fixes;
}

std::vector<int64_t> MatchedFeatures(const std::vector<SnappedPointResult>& results) {
  std::vector<int64_t> features;
  for (const SnappedPointResult& result : results) features.push_back(result.matched ? result.location.oid : -1);
  return features;
}

std::vector<int64_t> FeaturesOf(const TestNetwork& town, const std::vector<std::string_view>& streets) {
  std::vector<int64_t> features;
  for (const std::string_view street : streets) {
    features.insert(features.end(), 2, town.EdgeOf(street).ObjectId());
  }
  return features;
}

// Every point lies 30 m off its own carriageway and 20 m off the other one, so the nearest road is always wrong; only
// the one-way rule tells them apart.
TEST(SnapToRoads, KeepsEachDirectionOnItsOwnCarriagewayWhereTheNearestRoadIsTheOther) {
  const TestNetwork& town = DividedRoad();
  const std::vector<std::string_view> east = {"AB", "BC", "CD"};
  const std::vector<std::string_view> west = {"GH", "FG", "EF"};
  // South of the eastbound road, and north of the westbound one (left of its drawn, eastward, direction).
  std::vector<GpsFix> eastbound = Along(town, east, 30);
  std::vector<GpsFix> westbound;
  for (const std::string_view street : west) {
    for (const double fraction : {0.75, 0.25}) {
      westbound.push_back({.point = town.Point(street, fraction, -30)->Position(), .seconds = 5.0 * westbound.size()});
    }
  }

  for (const auto& [fixes, streets] : {std::pair{eastbound, east}, std::pair{westbound, west}}) {
    const auto result = Solve(*SnapObject(*town.network(), fixes));
    ASSERT_TRUE(result->GetSolveSucceeded());
    EXPECT_EQ(MatchedFeatures(result->builder().point_results), FeaturesOf(town, streets));
    for (const SnappedPointResult& point : result->builder().point_results) {
      EXPECT_NEAR(point.location.distance_to_candidate, 30, 0.1);
    }
  }
}

// The middle point lies only near a street that no route reaches: it stays unmatched, and the chain bridges it, so
// that the third point's route starts where the first point was matched and its distance starts again from 0.
TEST(SnapToRoads, BridgesAPointThatNoRouteReaches) {
  static const TestNetwork town = Streets(R"(
      A-------B-------C

      D---E)")
                                      .Build();
  const std::vector<GpsFix> fixes = {{.point = town.Point("AB", 0.5, 5)->Position(), .seconds = 0, .accuracy = 5},
                                     {.point = town.Point("DE", 0.5, 5)->Position(), .seconds = 10, .accuracy = 5},
                                     {.point = town.Point("BC", 0.5, 5)->Position(), .seconds = 20, .accuracy = 5}};
  const auto result = Solve(*SnapObject(*town.network(), fixes));
  ASSERT_TRUE(result->GetSolveSucceeded());
  const std::vector<SnappedPointResult>& points = result->builder().point_results;
  EXPECT_EQ(MatchedFeatures(points),
            (std::vector<int64_t>{town.EdgeOf("AB").ObjectId(), -1, town.EdgeOf("BC").ObjectId()}));
  EXPECT_EQ(points[1].confidence, 0);
  EXPECT_GT(points[2].confidence, 0);
  std::vector<std::wstring> warnings;
  for (const GPMessage& message : result->builder().messages->All()) {
    if (message.severity == Severity::kWarning) warnings.push_back(message.text);
  }
  EXPECT_EQ(warnings, std::vector<std::wstring>{L"1 out of 3 points could not be snapped to roads. Check the "
                                                L"Confidence field to determine which points were not snapped."});
}

// A fix that noise puts too far ahead for its time (45 m in 0.3 s) leaves the chain only the end of the street behind,
// at the junction that the vehicle passed, reached by turning back there. Leaving that state again means turning
// back at the junction, as the travel mode allows; were it impossible, no later fix could be reached from it and the
// rest of the track would stay unsnapped. A travel mode that allows no turn back at a junction of two streets leaves
// that fix alone unsnapped, and the track goes on along the street ahead without turning at all.
TEST(SnapToRoads, GoesOnFromAStateReachedAtAJunction) {
  for (const UTurnPolicy policy : {UTurnPolicy::kAlways, UTurnPolicy::kAtDeadEndsAndIntersections,
                                   UTurnPolicy::kAtDeadEnds, UTurnPolicy::kNever}) {
    const TestNetwork town = Streets("B---J---A").UTurns(policy).Build();
    const std::vector<GpsFix> fixes = {{.point = town.Point("BJ", 0.5, 0)->Position(), .seconds = 0},
                                       {.point = town.Point("JA", 0.05, 0)->Position(), .seconds = 5},
                                       {.point = town.Point("JA", 0.5, 0)->Position(), .seconds = 5.3},
                                       {.point = town.Point("JA", 0.9, 0)->Position(), .seconds = 10},
                                       {.point = town.Point("JA", 0.95, 0)->Position(), .seconds = 11}};
    const auto snap = SnapObject(*town.network(), fixes);
    snap->SetReturnLines(true);
    const auto result = Solve(*snap);
    ASSERT_TRUE(result->GetSolveSucceeded());
    const std::vector<SnappedPointResult>& points = result->builder().point_results;
    const int64_t bj = town.EdgeOf("BJ").ObjectId();
    const int64_t ja = town.EdgeOf("JA").ObjectId();
    const bool turns = policy == UTurnPolicy::kAlways;
    EXPECT_EQ(MatchedFeatures(points), (std::vector<int64_t>{bj, ja, turns ? bj : -1, ja, ja}))
        << static_cast<int>(policy);
    EXPECT_GT(points[3].confidence, 0) << static_cast<int>(policy);
    EXPECT_GT(points[4].confidence, 0) << static_cast<int>(policy);
    // Without the turn, the lines run once from B to A.
    if (!turns) {
      EXPECT_EQ(result->builder().line_pieces.size(), 2u) << static_cast<int>(policy);
    }
  }
}

// A street that closes on itself is one edge, left at its end and entered again at its start: each lap round it is a
// line of its own, as is the way on past its start.
TEST(SnapToRoads, KeepsEachLapRoundAStreetThatClosesOnItself) {
  struct Case {
    std::string_view name;
    Streets streets;
    std::vector<std::pair<std::string_view, double>> track;
    std::vector<std::array<double, 2>> lines;
  };
  const Streets tail_and_loop = Streets(R"(
      A---B   C

              D)")
                                    .Add("BCDB");
  const Streets loop = Streets(R"(
      K---L
       \ /
        M)")
                           .Join("KLMK");
  const std::vector<Case> cases = {
      {"round the loop and on",
       loop,
       {{"KK", 0.1}, {"KK", 0.4}, {"KK", 0.7}, {"KK", 0.95}, {"KK", 0.2}},
       {{0.1, 1}, {0, 0.2}}},
      {"twice round the turning circle",
       tail_and_loop,
       {{"AB", 0.3}, {"BB", 0.2}, {"BB", 0.5}, {"BB", 0.8}, {"BB", 0.2}, {"BB", 0.5}, {"BB", 0.8}, {"AB", 0.3}},
       {{0.3, 1}, {0, 1}, {0, 1}, {1, 0.3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestNetwork town = c.streets.Build();
    std::vector<GpsFix> fixes;
    for (const auto& [letters, fraction] : c.track) {
      fixes.push_back({.point = town.Point(letters, fraction, 3)->Position(), .seconds = 5.0 * fixes.size()});
    }
    const auto snap = SnapObject(*town.network(), fixes);
    snap->SetReturnLines(true);
    const auto result = Solve(*snap);
    ASSERT_TRUE(result->GetSolveSucceeded());
    std::vector<std::array<double, 2>> lines;
    for (const snap::MatchedLinePiece& piece : result->builder().line_pieces) {
      lines.push_back({piece.from_position, piece.to_position});
    }
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i][0], c.lines[i][0], 1e-9) << i;
      EXPECT_NEAR(lines[i][1], c.lines[i][1], 1e-9) << i;
    }
  }
}

// Ratios of network to straight distance of 1, 10, 100 and 1000.
TEST(SnapToRoads, ScoresConfidenceByTheRatioOfNetworkToStraightDistance) {
  EXPECT_NEAR(snap::MatchConfidence(0), 0.4 / 0.41, 1e-12);
  EXPECT_NEAR(snap::MatchConfidence(0), 0.9756, 5e-5);
  EXPECT_NEAR(snap::MatchConfidence(std::log(10)), 0.834, 5e-4);
  EXPECT_NEAR(snap::MatchConfidence(-std::log(100)), 0.388, 5e-4);
  EXPECT_NEAR(snap::MatchConfidence(std::log(1000)), 0.074, 5e-4);
  EXPECT_EQ(snap::MatchConfidence(INFINITY), 0);
}

TEST(SnapToRoads, JoinsRoutesOnTheirCommonElementAndKeepsATurnBack) {
  std::vector<snap::RouteSegment> route = {{.eid = 1, .from = 0.2, .to = 1}, {.eid = 2, .from = 0, .to = 0.5}};
  snap::AppendRoute(route, {{.eid = 2, .from = 0.5, .to = 0.9}});
  ASSERT_EQ(route.size(), 2u);
  EXPECT_DOUBLE_EQ(route.back().to, 0.9);
  snap::AppendRoute(route, {{.eid = 2, .from = 0.9, .to = 0.4}});
  ASSERT_EQ(route.size(), 3u);
  EXPECT_THROW(snap::AppendRoute(route, {{.eid = 7, .from = 0, .to = 1}}), HrException);
}

/// The matcher's parts on one small track, as the Viterbi pass and a brute force both see them.
class TinyTrack : public ::testing::Test {
 protected:
  TinyTrack() {
    engine.Initialize(town.network());
    engine.PrepareSolve();
    engine.tolerance_in_map_units = 60;
    snap::GPSPointTable table;
    snap::SnapToRoadsTimings timings;
    std::vector<GpsFix> fixes = {{.point = town.Point("AB", 0.5, 15)->Position()},
                                 {.point = town.Point("BC", 0.3, 12)->Position()},
                                 {.point = town.Point("BE", 0.6, -8)->Position()},
                                 {.point = town.Point("EF", 0.5, 20)->Position()}};
    table.Load(*GpsTable(fixes, town.network()->GetSpatialReference()), snap::kNoRowLimit, timings);
    points = snap::BuildObservations(engine, table);
    snap::EdgeInfoCache cache(engine);
    for (const snap::GPSPoint& point : points) states.push_back(snap::FindCandidateStates(engine, cache, point));
  }

  const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                               .Build();
  snap::SnapToRoadsEngine engine;
  std::vector<snap::GPSPoint> points;
  std::vector<std::vector<snap::GPSPointState>> states;
};

// Every sequence of states is scored by itself, with the same emissions and transitions.
TEST_F(TinyTrack, ChoosesTheStatesThatABruteForceFindsBest) {
  for (const auto& list : states) ASSERT_GE(list.size(), 2u);
  snap::SnapToRoadsTimings timings;
  snap::HiddenMarkovModel hmm{.observations = points, .states = states};
  snap::StateSearch search(engine);
  snap::TransitionCalculator transitions(hmm, engine.spatial_reference().reference(), search, 1.0, timings);
  const std::vector<int64_t> path = snap::RunViterbi(hmm, transitions, search);

  // Every step's matrix as the pass saw it: a move's probability depends on the route by which its state was best
  // reached, which the table keeps.
  std::vector<std::vector<std::vector<double>>> steps;
  for (size_t k = 0; k + 1 < points.size(); ++k) steps.push_back(transitions.ComputeTransitionProbabilities(k, k + 1));

  double best = -INFINITY;
  std::vector<int64_t> best_path;
  std::vector<int64_t> chosen(points.size());
  const std::function<void(size_t, double)> enumerate = [&](size_t k, double score) {
    if (k == points.size()) {
      if (score > best) best = score, best_path = chosen;
      return;
    }
    for (size_t j = 0; j < states[k].size(); ++j) {
      chosen[k] = static_cast<int64_t>(j);
      const double step = k == 0 ? 0 : steps[k - 1][static_cast<size_t>(chosen[k - 1])][j];
      enumerate(k + 1, score + step + snap::ComputeEmissionProbability(hmm, k, j));
    }
  };
  enumerate(0, 0);
  ASSERT_TRUE(std::isfinite(best));
  EXPECT_EQ(path, best_path);
}

TEST_F(TinyTrack, AStraightTransitionCostsTheLogOfTheMeanAndADetourTwoPerTwentyMeters) {
  // The first two points lie 15 m and 12 m off AB and BC; the route between their nearest states is what it is, and
  // the transition falls by one for every 10 m that it is longer than the straight distance.
  snap::SnapToRoadsTimings timings;
  snap::HiddenMarkovModel hmm{.observations = points, .states = states};
  hmm.table.assign(points.size(), snap::HMMRow{.cells = std::vector<snap::HMMCell>(hmm.SlotCount(), {.total = 0})});
  snap::StateSearch search(engine);
  snap::TransitionCalculator transitions(hmm, engine.spatial_reference().reference(), search, 1.0, timings);
  const auto& matrix = transitions.ComputeTransitionProbabilities(0, 1);
  for (size_t i = 0; i < states[0].size(); ++i) {
    for (size_t j = 0; j < states[1].size(); ++j) {
      const std::optional<double> cost = search.Cost(i, j);
      if (!cost || *cost <= 0) {
        EXPECT_EQ(matrix[i][j], -INFINITY);
        continue;
      }
      const double expected = -std::log(10) - std::abs(*cost - points[0].distance_to_next) / 10;
      EXPECT_GE(expected, matrix[i][j]);  // heading and U-turn factors only lower it
      EXPECT_NEAR(matrix[i][j] / expected, std::round(matrix[i][j] / expected * 2) / 2, 1e-9);
    }
  }
}

// On a straight street drawn eastwards, a move east is scaled by how far the destination's course is from east: not at
// 0 degrees, by 1.5 at 90 and by 3 at 180.
TEST(SnapToRoads, ScalesATransitionByTheCourseAgainstTheRoute) {
  static const TestNetwork town = Streets("A-------B").Build();
  std::optional<double> straight;
  for (const auto& [course, factor] : std::vector<std::pair<double, double>>{{90, 1}, {180, 1.5}, {270, 3}}) {
    snap::SnapToRoadsEngine engine;
    engine.Initialize(town.network());
    engine.PrepareSolve();
    engine.tolerance_in_map_units = 30;
    snap::GPSPointTable table;
    snap::SnapToRoadsTimings timings;
    table.Load(*GpsTable({{.point = town.Point("AB", 0.25, 5)->Position(), .course = 90},
                          {.point = town.Point("AB", 0.75, 5)->Position(), .course = course}},
                         town.network()->GetSpatialReference()),
               snap::kNoRowLimit, timings);
    std::vector<snap::GPSPoint> points = snap::BuildObservations(engine, table);
    snap::EdgeInfoCache cache(engine);
    std::vector<std::vector<snap::GPSPointState>> states;
    for (const snap::GPSPoint& point : points) states.push_back(snap::FindCandidateStates(engine, cache, point));
    ASSERT_EQ(states[0].size(), 1u);
    ASSERT_EQ(states[1].size(), 1u);
    ASSERT_TRUE(states[1][0].location.has_bearings);
    snap::HiddenMarkovModel hmm{.observations = points, .states = states};
    hmm.table.assign(2, snap::HMMRow{.cells = std::vector<snap::HMMCell>(1, {.total = 0})});
    snap::StateSearch search(engine);
    snap::TransitionCalculator transitions(hmm, engine.spatial_reference().reference(), search, 1.0, timings);
    const double value = transitions.ComputeTransitionProbabilities(0, 1)[0][0];
    if (!straight) straight = value;
    EXPECT_NEAR(value, *straight * factor, 1e-9) << course;
  }
  // 100 m of route for 100 m of straight distance, which the geodesic measures a few centimetres apart.
  EXPECT_NEAR(*straight, -std::log(10), 0.01);
}

// A vehicle that turns back in the middle of a dead-end street: the travel mode's U-turn policy decides whether it may
// turn where it stood (a direct route back of 30 m), only at the dead end (a detour of 90 m, within the cutoff of 3.5
// times the straight distance), or nowhere (no route at all).
TEST(SnapToRoads, TurnsBackOnlyWhereTheTravelModeAllowsIt) {
  for (const auto& [policy, least, most] : std::vector<std::tuple<UTurnPolicy, double, double>>{
           {UTurnPolicy::kAlways, 0.975, 0.976}, {UTurnPolicy::kAtDeadEnds, 0.9, 0.974}, {UTurnPolicy::kNever, 0, 0}}) {
    const TestNetwork town = Streets("A-------B").UTurns(policy).Build();
    const std::vector<GpsFix> fixes = {{.point = town.Point("AB", 0.2, 3)->Position(), .seconds = 0},
                                       {.point = town.Point("AB", 0.85, 3)->Position(), .seconds = 10},
                                       {.point = town.Point("AB", 0.7, 3)->Position(), .seconds = 20}};
    const auto snap = SnapObject(*town.network(), fixes);
    snap->SetReturnLines(true);
    const auto result = Solve(*snap);
    ASSERT_TRUE(result->GetSolveSucceeded());
    const SnappedPointResult& back = result->builder().point_results[2];
    EXPECT_EQ(back.matched, policy != UTurnPolicy::kNever) << static_cast<int>(policy);
    EXPECT_GE(back.confidence, least) << static_cast<int>(policy);
    EXPECT_LE(back.confidence, most) << static_cast<int>(policy);
    // The lines are cut where the track begins and ends, and a turn back starts a new piece.
    std::vector<std::pair<double, double>> pieces;
    for (const snap::MatchedLinePiece& piece : result->builder().line_pieces) {
      pieces.emplace_back(std::round(piece.from_position * 100) / 100, std::round(piece.to_position * 100) / 100);
    }
    const std::vector<std::pair<double, double>> expected =
        policy == UTurnPolicy::kAlways       ? std::vector<std::pair<double, double>>{{0.2, 0.85}, {0.85, 0.7}}
        : policy == UTurnPolicy::kAtDeadEnds ? std::vector<std::pair<double, double>>{{0.2, 1}, {1, 0.7}}
                                             : std::vector<std::pair<double, double>>{{0.2, 0.85}};
    EXPECT_EQ(pieces, expected) << static_cast<int>(policy);
  }
}

// Two features drawn over each other explain the track equally well: of the equal totals at the end of the chain the
// lowest index wins, and the path keeps to that feature.
TEST(SnapToRoads, TakesTheLowestIndexOfEqualTotals) {
  static const TestNetwork town = Streets("A-------B").Add("AB").Build();
  snap::SnapToRoadsEngine engine;
  engine.Initialize(town.network());
  engine.PrepareSolve();
  engine.tolerance_in_map_units = 30;
  snap::GPSPointTable table;
  snap::SnapToRoadsTimings timings;
  table.Load(*GpsTable({{.point = town.Point("AB", 0.2, 5)->Position(), .seconds = 0},
                        {.point = town.Point("AB", 0.5, 5)->Position(), .seconds = 5},
                        {.point = town.Point("AB", 0.8, 5)->Position(), .seconds = 10}},
                       town.network()->GetSpatialReference()),
             snap::kNoRowLimit, timings);
  std::vector<snap::GPSPoint> points = snap::BuildObservations(engine, table);
  snap::EdgeInfoCache cache(engine);
  std::vector<std::vector<snap::GPSPointState>> states;
  for (const snap::GPSPoint& point : points) {
    states.push_back(snap::FindCandidateStates(engine, cache, point));
    ASSERT_EQ(states.back().size(), 2u);
  }
  snap::HiddenMarkovModel hmm{.observations = points, .states = states};
  snap::StateSearch search(engine);
  snap::TransitionCalculator transitions(hmm, engine.spatial_reference().reference(), search, 1.0, timings);
  const std::vector<int64_t> path = snap::RunViterbi(hmm, transitions, search);
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[2], 0);
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_GE(path[k], 0);
    EXPECT_EQ(states[k][static_cast<size_t>(path[k])].location.oid, states[2][0].location.oid) << k;
  }
  EXPECT_EQ(hmm.table[2].cells[0].total, hmm.table[2].cells[1].total);
}

}  // namespace
}  // namespace kovu::test
