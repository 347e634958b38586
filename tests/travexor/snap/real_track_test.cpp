// Tracks along known routes on Liechtenstein's streets, sampled with seeded GPS noise.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "platform/geometry/curve.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/real_streets.h"
#include "tests/travexor/snap/gps_track.h"
#include "travexor/search/multi_astar_search.h"

namespace kovu::test {
namespace {

constexpr double kSpeed = 12.0;  ///< Meters per second along the route.

/// A route as the edges it runs over, each with its stretch of the line.
struct KnownRoute {
  struct Step {
    Edge edge;
    double start = 0;  ///< Meters from the start of the route.
    double end = 0;
    Ref<Geometry> line;  ///< In the direction of travel.
  };
  std::vector<Step> steps;
  double length = 0;
  int one_way_steps = 0;
};

class Liechtenstein {
 public:
  Liechtenstein() : streets_("liechtenstein") {
    star_ = streets_->CreateForwardStar();
    star_->AddRestriction(streets_->schema().FindAttribute(L"Oneway")->id);
    meters_ = streets_->schema().FindAttribute(L"Meters")->id;
    places_ = streets_.Places();
  }

  NetworkDataset& network() const { return *streets_.network(); }
  const std::vector<RealPlace>& places() const { return places_; }

  KnownRoute Route(const RealPlace& from, const RealPlace& to) const {
    MultiAStarSearch search(*star_, {.AttributeIDs = {meters_}});
    const SearchLocation ends[] = {Place(from), Place(to)};
    search.Solve({.origins = {&ends[0], 1}, .destinations = {&ends[1], 1}, .KeepPairPaths = true});
    KnownRoute route;
    for (const PathElement& element : search.PairPath(0, 0)) {
      if (!element.edge) continue;
      const Ref<Geometry> shape = streets_->SourceTable(1)->GetRow(element.edge.ObjectId())->ShapeCopy();
      const Ref<Geometry> line =
          shape->SubCurve(element.edge.PositionAt(element.from), element.edge.PositionAt(element.to));
      const double length = line->Length();
      route.steps.push_back({element.edge, route.length, route.length + length, line});
      route.length += length;
      if (star_->IsRestricted(element.edge.Opposite())) ++route.one_way_steps;
    }
    return route;
  }

 private:
  SearchLocation Place(const RealPlace& place) const {
    const Edge edge = streets_->EdgeAt(1, place.street_oid, place.position);
    return {.EID = edge.Id(), .PercentAlong = edge.FractionAt(place.position)};
  }

  RealStreets streets_;
  Ref<ForwardStar> star_;
  int32_t meters_ = 0;
  std::vector<RealPlace> places_;
};

struct Sample {
  GpsFix fix;
  Vertex truth;
  ElementId edge = 0;
};

/// A fix every `interval` seconds, moved by Gaussian noise whose mean distance is about `noise` meters.
std::vector<Sample> SampleRoute(const KnownRoute& route, double interval, double noise, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> offset(0, noise / std::sqrt(2.0));
  std::vector<Sample> samples;
  size_t step = 0;
  for (double at = 0; at <= route.length; at += kSpeed * interval) {
    while (step + 1 < route.steps.size() && route.steps[step].end < at) ++step;
    const KnownRoute::Step& on = route.steps[step];
    const double length = on.end - on.start;
    const Vertex truth = PointAt(on.line->Curve(), length > 0 ? (at - on.start) / length : 0);
    samples.push_back({.fix = {.point = {truth.x + offset(random), truth.y + offset(random)},
                               .seconds = at / kSpeed,
                               .accuracy = noise},
                       .truth = truth,
                       .edge = on.edge.Id()});
  }
  return samples;
}

struct Shares {
  double snapped = 0;  ///< Of all fixes: those with a road within their radius (35 m at least).
  double right = 0;    ///< Of the snapped fixes: those on the right edge.
};

/// A snapped fix is right on an edge of the route, within three times the noise of its true place: the noise may move
/// it over a junction, but not onto another road.
Shares ShareMatchedRight(const NetworkDataset& network, const KnownRoute& route, const std::vector<Sample>& samples,
                         const std::vector<snap::SnappedPointResult>& results, double noise) {
  std::set<ElementId> edges;
  for (const KnownRoute::Step& step : route.steps) edges.insert(step.edge.Id());
  int right = 0;
  int snapped = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const snap::SnappedPointResult& result = results[i];
    if (!result.matched) continue;
    ++snapped;
    const Edge edge = network.EdgeAt(result.location.sid, result.location.oid, result.location.position_along_feature);
    const double miss = std::hypot(result.location.x - samples[i].truth.x, result.location.y - samples[i].truth.y);
    if (edges.contains(edge.Id()) && miss < 3 * noise) {
      ++right;
    } else if (std::getenv("SNAP_TEST_MISSES")) {
      std::printf("    miss at %zu: %.1f m from the truth, confidence %.3f\n", i, miss, result.confidence);
    }
  }
  return {static_cast<double>(snapped) / static_cast<double>(samples.size()),
          static_cast<double>(right) / std::max(snapped, 1)};
}

std::vector<GpsFix> FixesOf(const std::vector<Sample>& samples) {
  std::vector<GpsFix> fixes;
  for (const Sample& sample : samples) fixes.push_back(sample.fix);
  return fixes;
}

// The route between two places and back runs over one-way streets, and so on both sides of divided roads. Each
// direction is sampled every 5, 15 and 30 s with noise of 5 to 30 m.
TEST(SnapToRoadsOnLiechtenstein, MatchesTheEdgesOfKnownRoutesUnderNoise) {
  SKIP_WITHOUT_TEST_DATA();
  const Liechtenstein country;
  // Of the routes between the first places, the one over most one-way edges.
  std::pair<size_t, size_t> chosen{0, 1};
  int most = -1;
  for (size_t a = 0; a < 6; ++a) {
    for (size_t b = 0; b < 6; ++b) {
      if (a == b) continue;
      const KnownRoute route = country.Route(country.places()[a], country.places()[b]);
      if (route.length < 20000 && route.one_way_steps > most) most = route.one_way_steps, chosen = {a, b};
    }
  }
  // A fix further than 35 m from every road, or than its reported accuracy, has no candidate; with 30 m of noise a
  // quarter of them do. Of the others, the share on the right edge must reach at least this.
  const std::map<double, double> least_share = {{5, 0.98}, {10, 0.97}, {20, 0.95}, {30, 0.88}};
  for (const auto& [from, to] : {chosen, std::pair{chosen.second, chosen.first}}) {
    const KnownRoute route = country.Route(country.places()[from], country.places()[to]);
    ASSERT_GT(route.one_way_steps, 0);
    std::printf("route %ls to %ls: %.0f m over %zu edges, %d of them one-way\n", country.places()[from].name.c_str(),
                country.places()[to].name.c_str(), route.length, route.steps.size(), route.one_way_steps);
    for (const double interval : {5.0, 15.0, 30.0}) {
      for (const auto& [noise, least] : least_share) {
        const std::vector<Sample> samples =
            SampleRoute(route, interval, noise, static_cast<uint32_t>(noise * interval));
        const auto snap = SnapObject(country.network(), FixesOf(samples));
        snap->SetReturnLines(true);
        const auto result = Solve(*snap);
        ASSERT_TRUE(result->GetSolveSucceeded());
        const Shares share =
            ShareMatchedRight(country.network(), route, samples, result->builder().point_results, noise);
        std::printf("  every %2.0f s, noise %2.0f m: %zu points, %.1f %% snapped, %.1f %% of them right\n", interval,
                    noise, samples.size(), 100 * share.snapped, 100 * share.right);
        EXPECT_GE(share.right, least) << "every " << interval << " s with " << noise << " m of noise";
      }
    }
  }
}

// With little noise and frequent fixes the matched lines are the route's own features, in order.
TEST(SnapToRoadsOnLiechtenstein, MatchedLinesRunOverTheRoutesFeatures) {
  SKIP_WITHOUT_TEST_DATA();
  const Liechtenstein country;
  const KnownRoute route = country.Route(country.places()[0], country.places()[1]);
  const std::vector<Sample> samples = SampleRoute(route, 5, 5, 1);
  const auto snap = SnapObject(country.network(), FixesOf(samples));
  snap->SetReturnLines(true);
  const auto result = Solve(*snap);
  ASSERT_TRUE(result->GetSolveSucceeded());
  std::vector<int64_t> matched;
  for (const snap::MatchedLinePiece& piece : result->builder().line_pieces) matched.push_back(piece.oid);
  std::vector<int64_t> expected;
  for (const KnownRoute::Step& step : route.steps) {
    if (expected.empty() || expected.back() != step.edge.ObjectId()) expected.push_back(step.edge.ObjectId());
  }
  EXPECT_EQ(matched, expected);
}

}  // namespace
}  // namespace kovu::test
