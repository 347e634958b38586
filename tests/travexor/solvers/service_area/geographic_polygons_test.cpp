// Service-area polygons on a network in longitude and latitude reach as far on the ground as on the same streets in
// metres: the grid of 100 m blocks drawn at 60 degrees north, where a degree east has half the ground of one north.

#include <cmath>
#include <numbers>

#include "tests/support/streets/redrawn.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

constexpr double kLatitude = 60;
/// As the network's metres convert to degrees of latitude.
constexpr double kMetersPerDegree = 111319.49;

double EastScale() { return std::cos(kLatitude * std::numbers::pi / 180); }

/// The grid with A at 10 degrees east and 60 north, a metre east or north of its drawing as one on the ground there.
const TestNetwork& NorthernGrid() {
  static const TestNetwork town = [] {
    StreetMap map = Grid().map();
    const Vertex a = Grid().Point('A')->Position();
    for (MapNode& node : map.nodes) {
      node.x = 10 + (node.x - a.x) / (kMetersPerDegree * EastScale());
      node.y = kLatitude + (node.y - a.y) / kMetersPerDegree;
    }
    const Ref<Workspace> workspace = CreateMemoryWorkspace();
    workspace->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
    return TestNetwork(std::move(map), workspace);
  }();
  return town;
}

/// The extent of a polygon on the ground, east and north, and its area there.
struct Ground {
  double east = 0;
  double north = 0;
  double area = 0;
};

Ground GroundOf(const Geometry& polygon, bool geographic) {
  const Envelope bounds = polygon.Bounds();
  const double east = geographic ? kMetersPerDegree * EastScale() : 1;
  const double north = geographic ? kMetersPerDegree : 1;
  return {bounds.Width() * east, bounds.Height() * north, std::abs(polygon.Area()) * east * north};
}

/// The polygon of the two minutes round M, trimmed by 45 m.
Ground PolygonRoundM(const TestNetwork& town, SolvePath path, OutputPolygonType detail) {
  ServiceAreaAnalysis area(town, {2}, path);
  Check(area->put_OutputPolygons(detail));
  Check(area->put_TrimPolygonDistance(45));
  area.AddPlace(L"Facilities", town, town.At('M'), {{L"Name", L"Middle"}});
  EXPECT_OK(area.Solve());
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  if (rows.size() != 1) {
    ADD_FAILURE() << rows.size() << " polygons";
    return {};
  }
  return GroundOf(*rows.front()->Shape(), &town == &NorthernGrid());
}

TEST(GeographicPolygons, ReachAsFarOnTheGroundEveryWayAsInMetres) {
  for (const SolvePath path : kBothPaths) {
    for (const OutputPolygonType detail : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
      SCOPED_TRACE(testing::Message() << path << (detail == OutputPolygonType::kDetailed ? " detailed" : ""));
      const Ground metres = PolygonRoundM(Grid(), path, detail);
      const Ground degrees = PolygonRoundM(NorthernGrid(), path, detail);
      // The two minutes run 200 m along the streets each way, and the trim 45 m beyond: the square grid is as wide
      // as it is high, in metres and, on the ground, in degrees.
      EXPECT_NEAR(metres.east, metres.north, 10);
      EXPECT_NEAR(degrees.east, degrees.north, 10);
      EXPECT_NEAR(degrees.east, metres.east, 10);
      EXPECT_NEAR(degrees.area / metres.area, 1, 0.02);
    }
  }
}

}  // namespace
}  // namespace kovu::test
