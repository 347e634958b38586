// Service-area polygons on a network in longitude and latitude reach as far on the ground as on the same streets in
// metres: the grid of 100 m blocks drawn at 60 degrees north, where a degree east has half the ground of one north.

#include <cmath>
#include <numbers>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/network_service_area_index.h"

namespace kovu::test {
namespace {

constexpr double kLatitude = 60;
/// As the network's metres convert to degrees of latitude.
constexpr double kMetersPerDegree = 111319.49;

double EastScale() { return std::cos(kLatitude * std::numbers::pi / 180); }

/// The grid with A at 10 degrees east and 60 north, a metre east or north of its drawing as one on the ground there;
/// in `workspace`, or in memory.
TestNetwork NorthernGrid(Ref<Workspace> workspace = CreateMemoryWorkspace()) {
  StreetMap map = Grid().map();
  const Vertex a = Grid().Point('A')->Position();
  for (MapNode& node : map.nodes) {
    node.x = 10 + (node.x - a.x) / (kMetersPerDegree * EastScale());
    node.y = kLatitude + (node.y - a.y) / kMetersPerDegree;
  }
  workspace->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
  return TestNetwork(std::move(map), workspace);
}

/// The extent of a polygon on the ground, east and north, and its area there.
struct Ground {
  double east = 0;
  double north = 0;
  double area = 0;
};

/// The polygon of the two minutes round M.
Ground PolygonRoundM(const TestNetwork& town, SolvePath path, OutputPolygonType detail, double trim) {
  ServiceAreaAnalysis area(town, {2}, path);
  Check(area->put_OutputPolygons(detail));
  Check(area->put_TrimPolygonDistance(trim));
  area.AddPlace(L"Facilities", town, town.At('M'), {{L"Name", L"Middle"}});
  EXPECT_OK(area.Solve());
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  if (rows.size() != 1) {
    ADD_FAILURE() << rows.size() << " polygons";
    return {};
  }
  const Geometry& polygon = *rows.front()->Shape();
  const bool geographic = town.network()->GetSpatialReference()->IsGeographic();
  const double east = geographic ? kMetersPerDegree * EastScale() : 1;
  const double north = geographic ? kMetersPerDegree : 1;
  const Envelope bounds = polygon.Bounds();
  return {bounds.Width() * east, bounds.Height() * north, std::abs(polygon.Area()) * east * north};
}

/// The square grid is as wide as it is high, in metres and, on the ground, in degrees, within a cell or so.
void ExpectTheSameGround(const Ground& metres, const Ground& degrees) {
  EXPECT_NEAR(metres.east, metres.north, 10);
  EXPECT_NEAR(degrees.east, degrees.north, 10);
  EXPECT_NEAR(degrees.east, metres.east, 10);
  EXPECT_NEAR(degrees.north, metres.north, 10);
  EXPECT_NEAR(degrees.area / metres.area, 1, 0.02);
}

TEST(GeographicPolygons, ReachAsFarOnTheGroundEveryWayAsInMetres) {
  const TestNetwork north = NorthernGrid();
  for (const SolvePath path : kBothPaths) {
    for (const OutputPolygonType detail : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
      SCOPED_TRACE(testing::Message() << path << (detail == OutputPolygonType::kDetailed ? " detailed" : ""));
      // The two minutes run 200 m along the streets each way, and the trim 45 m beyond them, by cells of 15 m.
      ExpectTheSameGround(PolygonRoundM(Grid(), path, detail, 45), PolygonRoundM(north, path, detail, 45));
    }
  }
}

TEST(GeographicPolygons, OnAStoredIndexTrimAsFarAsInMetres) {
  const TemporaryFolder folder;
  const TestNetwork metres = GridStreets().Build(CreateWorkspace(PathText(folder.path() / "metres.gpkg")));
  const TestNetwork degrees = NorthernGrid(CreateWorkspace(PathText(folder.path() / "degrees.gpkg")));
  for (const TestNetwork* town : {&metres, &degrees}) sa::NetworkServiceAreaIndex(*town->network()).Rebuild();
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(testing::Message() << path);
    // A trim of 100 m is four cells of the index's coarse grid, in degrees as in metres.
    ExpectTheSameGround(PolygonRoundM(metres, path, OutputPolygonType::kSimplified, 100),
                        PolygonRoundM(degrees, path, OutputPolygonType::kSimplified, 100));
  }
}

}  // namespace
}  // namespace kovu::test
