// The hidden Markov model on drawn streets: where the nearest road is the wrong one, and against brute force.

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
  for (size_t k = 0; k + 1 < points.size(); ++k) steps.push_back(transitions.Compute(k, k + 1));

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
  const auto& matrix = transitions.Compute(0, 1);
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

}  // namespace
}  // namespace kovu::test
