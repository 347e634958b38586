#include "travexor/solvers/framework/vrp/route_zone.h"

#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/geometry/geometry.h"

namespace kovu {
namespace {

// A soft zone costs the distance to its edge in meters, however the network's coordinates are given; the engine's
// points come in meters or radians.
TEST(PolygonZone, ASoftZoneCostsTheMetersToItsEdge) {
  const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
  const Ref<SpatialReference> wgs84 = SpatialReference::FromCode(4326);
  const Ref<Geometry> block = MakePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, utm);
  const Ref<Geometry> square = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, wgs84);
  const VRP::Projected_distance_calc plane;
  const VRP::Geographic_distance_calc sphere;
  const EngineCoordinates meters{.projected = true, .factor = 1};
  const EngineCoordinates feet{.projected = true, .factor = 0.3048};
  const EngineCoordinates degrees{.projected = false, .factor = std::numbers::pi / 180};
  // A hundredth of a degree of latitude, on the sphere of the engine's distances.
  const double hundredth = 0.01 * std::numbers::pi / 180 * 6378137.0;
  const struct {
    const char* name;
    const Geometry& polygon;
    const EngineCoordinates& coordinates;
    const VRP::Distance_calc& distances;
    Vertex point;  ///< In the polygon's coordinates.
    double penalty;
  } cases[] = {
      {"inside, meters", *block, meters, plane, {50, 50}, 0},
      {"250 m east, meters", *block, meters, plane, {350, 50}, 250},
      {"250 ft east, feet", *block, feet, plane, {350, 50}, 250 * 0.3048},
      {"inside, degrees", *square, degrees, sphere, {0.5, 0.5}, 0},
      {"a hundredth of a degree north, degrees", *square, degrees, sphere, {0.5, 1.01}, hundredth},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const VRP::Point point = test.coordinates.ToEngine(test.point);
    const PolygonZone soft(test.polygon, false, test.coordinates, test.distances);
    EXPECT_NEAR(soft.penalty_at(point), test.penalty, 1e-6 * (1 + test.penalty));
    const PolygonZone hard(test.polygon, true, test.coordinates, test.distances);
    EXPECT_EQ(hard.penalty_at(point), test.penalty == 0 ? 0 : VRP::kInfinity);
  }
}

// A hole is outside, and so is the space between two parts; each part is inside.
TEST(PolygonZone, HolesAndTheSpaceBetweenPartsAreOutside) {
  const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
  const Ref<Geometry> shape = MakePolygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, utm);
  const std::vector<Vertex> hole{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}};
  const std::vector<Vertex> second{{300, 0}, {300, 100}, {400, 100}, {400, 0}, {300, 0}};
  shape->AddPart(hole);
  shape->AddPart(second);
  const VRP::Projected_distance_calc plane;
  const PolygonZone soft(*shape, false, {}, plane);
  EXPECT_EQ(soft.penalty_at({20, 20}), 0);
  EXPECT_EQ(soft.penalty_at({350, 50}), 0);
  EXPECT_NEAR(soft.penalty_at({50, 45}), 5, 1e-9);
  EXPECT_NEAR(soft.penalty_at({200, 50}), 100, 1e-9);
  const PolygonZone hard(*shape, true, {}, plane);
  EXPECT_EQ(hard.penalty_at({50, 50}), VRP::kInfinity);
  EXPECT_EQ(hard.penalty_at({350, 50}), 0);
}

// A point on a ring, of a part or of a hole, is not contained: a hard zone closes it, and a soft one costs nothing
// there, as it lies no distance from the edge.
TEST(PolygonZone, APointOnARingIsOnTheEdgeOfTheZone) {
  const Ref<Geometry> shape =
      MakePolygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, SpatialReference::FromCode(32632));
  const std::vector<Vertex> hole{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}};
  shape->AddPart(hole);
  const VRP::Projected_distance_calc plane;
  const PolygonZone soft(*shape, false, {}, plane);
  const PolygonZone hard(*shape, true, {}, plane);
  for (const VRP::Point point : {VRP::Point{0, 0}, VRP::Point{0, 50}, VRP::Point{50, 0}, VRP::Point{100, 50},
                                 VRP::Point{50, 100}, VRP::Point{60, 50}, VRP::Point{50, 40}}) {
    SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
    EXPECT_EQ(hard.penalty_at(point), VRP::kInfinity);
    EXPECT_EQ(soft.penalty_at(point), 0);
  }
}

}  // namespace
}  // namespace kovu
