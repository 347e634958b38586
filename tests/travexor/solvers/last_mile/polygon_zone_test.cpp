#include "travexor/solvers/last_mile/polygon_zone.h"

#include <numbers>

#include <gtest/gtest.h>

#include "platform/geometry/geometry.h"

namespace kovu::lmd {
namespace {

// A soft zone costs the distance to its edge in meters, however the network's coordinates are given.
TEST(PolygonZone, ASoftZoneCostsTheMetersToItsEdge) {
  const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
  const Ref<SpatialReference> wgs84 = SpatialReference::FromCode(4326);
  const Ref<Geometry> block = MakePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, utm);
  const Ref<Geometry> square = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, wgs84);
  // A hundredth of a degree of latitude, on the sphere of the engine's distances.
  const double hundredth = 0.01 * std::numbers::pi / 180 * 6378137.0;
  const struct {
    const char* name;
    const Geometry& polygon;
    double scale;
    bool geographic;
    VRP::Point point;
    double penalty;
  } cases[] = {
      {"inside, projected", *block, 1, false, {50, 50}, 0},
      {"250 m east, projected", *block, 1, false, {350, 50}, 250},
      {"in feet, projected", *block, 0.3048, false, {350 * 0.3048, 50 * 0.3048}, 250 * 0.3048},
      {"inside, geographic", *square, 1, true, {0.5, 0.5}, 0},
      {"a hundredth of a degree north, geographic", *square, 1, true, {0.5, 1.01}, hundredth},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const PolygonZone soft(test.polygon, test.scale, false, test.geographic);
    EXPECT_NEAR(soft.penalty_at(test.point), test.penalty, 1e-6 * (1 + test.penalty));
    const PolygonZone hard(test.polygon, test.scale, true, test.geographic);
    EXPECT_EQ(hard.penalty_at(test.point), test.penalty == 0 ? 0 : VRP::kInfinity);
  }
}

}  // namespace
}  // namespace kovu::lmd
