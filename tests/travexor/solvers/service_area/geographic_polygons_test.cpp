// Service-area polygons on a network in longitude and latitude reach as far on the ground as on the same streets in
// metres: the grid of 100 m blocks drawn at 60 degrees north, where a degree east has half the ground of one north.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/network_service_area_index.h"

namespace kovu::test {
namespace {

constexpr double kLatitude = 60;
/// As the network's metres convert to degrees of latitude.
constexpr double kMetersPerDegree = 111319.49;

double EastScale() { return std::cos(kLatitude * std::numbers::pi / 180); }

/// A point of the metre grid where it lies on a northern one whose A lies at `longitude`.
Vertex InDegreesFrom(double longitude, const Vertex& point) {
  const Vertex a = Grid().Point('A')->Position();
  return {longitude + (point.x - a.x) / (kMetersPerDegree * EastScale()),
          kLatitude + (point.y - a.y) / kMetersPerDegree};
}

/// A point of the metre grid where it lies on the northern one.
Vertex InDegrees(const Vertex& point) { return InDegreesFrom(10, point); }

/// WGS 84 in grads, of which a degree has 10/9.
constexpr std::string_view kWgs84InGrads =
    R"(GEOGCS["WGS 84 in grads",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
    R"(UNIT["grad",0.0157079632679489]])";

/// Degrees in a unit of a geographic spatial reference.
double DegreesPerUnit(const SpatialReference& reference) { return reference.RadiansPerUnit() * 180 / std::numbers::pi; }

using Adapt = std::function<void(NetworkSchema&, Workspace&)>;

/// The grid with A at 10 degrees east and 60 north, a metre east or north of its drawing as one on the ground there;
/// in `workspace`, or in memory, and in the angular unit of `system`.
TestNetwork NorthernGrid(Ref<Workspace> workspace = CreateMemoryWorkspace(), const Adapt& adapt = {},
                         const Ref<SpatialReference>& system = SpatialReference::Wgs84()) {
  StreetMap map = Grid().map();
  const double per_unit = DegreesPerUnit(*system);
  for (MapNode& node : map.nodes) {
    const Vertex at = InDegrees({node.x, node.y});
    node.x = at.x / per_unit, node.y = at.y / per_unit;
  }
  workspace->CreateFeatureDataset(L"main", system);
  return TestNetwork(std::move(map), workspace, adapt);
}

/// The extent of a polygon on the ground, east and north, and its area there.
struct Ground {
  double east = 0;
  double north = 0;
  double area = 0;
};

/// The polygons together: the extent of them all and the sum of their areas.
Ground OnTheGround(const TestNetwork& town, const std::vector<Ref<Row>>& rows) {
  const SpatialReference& system = *town.network()->GetSpatialReference();
  const double per_unit = system.IsGeographic() ? DegreesPerUnit(system) : 0;
  const double east = per_unit > 0 ? kMetersPerDegree * EastScale() * per_unit : 1;
  const double north = per_unit > 0 ? kMetersPerDegree * per_unit : 1;
  Envelope bounds;
  double area = 0;
  for (const Ref<Row>& row : rows) {
    bounds.Add(row->Shape()->Bounds());
    area += std::abs(row->Shape()->Area());
  }
  return {bounds.Width() * east, bounds.Height() * north, area * east * north};
}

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
  return OnTheGround(town, rows);
}

/// Polygons in degrees reach as far on the ground as in metres, within a cell or so.
void ExpectTheSameReach(const Ground& metres, const Ground& degrees) {
  EXPECT_NEAR(degrees.east, metres.east, 10);
  EXPECT_NEAR(degrees.north, metres.north, 10);
  EXPECT_NEAR(degrees.area / metres.area, 1, 0.02);
}

/// The square grid is as wide as it is high, in metres and, on the ground, in degrees.
void ExpectTheSameGround(const Ground& metres, const Ground& degrees) {
  EXPECT_NEAR(metres.east, metres.north, 10);
  EXPECT_NEAR(degrees.east, degrees.north, 10);
  ExpectTheSameReach(metres, degrees);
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

// A trim in metres reaches as far on a network in grads as in degrees, with a stored index and without: a grad is not
// taken for a degree.
TEST(GeographicPolygons, InGradsTrimAsFarAsInDegrees) {
  const TemporaryFolder folder;
  const Ref<SpatialReference> grads = SpatialReference::FromWkt(kWgs84InGrads);
  ASSERT_NEAR(DegreesPerUnit(*grads), 0.9, 1e-12);
  for (const bool stored : {false, true}) {
    const auto at = [&](const char* name) {
      return stored ? CreateWorkspace(PathText(folder.path() / name)) : CreateMemoryWorkspace();
    };
    const TestNetwork degrees = NorthernGrid(at("degrees.gpkg"));
    const TestNetwork in_grads = NorthernGrid(at("grads.gpkg"), {}, grads);
    if (stored) {
      for (const TestNetwork* town : {&degrees, &in_grads}) sa::NetworkServiceAreaIndex(*town->network()).Rebuild();
    }
    for (const SolvePath path : kBothPaths) {
      for (const OutputPolygonType detail : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
        SCOPED_TRACE(testing::Message() << path << (stored ? " stored" : "")
                                        << (detail == OutputPolygonType::kDetailed ? " detailed" : ""));
        // A trim of 100 m that came out as 90 m would leave each side 10 m short.
        ExpectTheSameReach(PolygonRoundM(degrees, path, detail, 100), PolygonRoundM(in_grads, path, detail, 100));
      }
    }
  }
}

// Without an index, polygons follow a street where it runs, not the line between its junctions, in degrees as in
// metres: the street from C to D bows 40 m north of the grid's top row.
TEST(GeographicPolygons, FollowABentStreetOnTheGroundAsInMetres) {
  const StreetMap& map = Grid().map();
  const auto node = [&](char letter) { return map.nodes[NodeOf(map, letter)]; };
  const int64_t cd = map.streets[LinkOf(map, "CD").street].oid;
  const std::vector<Vertex> bent{
      {node('C').x, node('C').y}, {(node('C').x + node('D').x) / 2, node('C').y + 40}, {node('D').x, node('D').y}};
  const auto bend = [&](bool degrees) -> Adapt {
    return [&, degrees](NetworkSchema&, Workspace& tables) {
      std::vector<Vertex> line = bent;
      if (degrees) std::ranges::transform(line, line.begin(), InDegrees);
      const Ref<Row> row = tables.OpenTable(L"Streets")->GetRow(cd);
      row->SetShape(MakePolyline(line, row->Shape()->GetSpatialReference()).get());
      row->Store();
    };
  };
  const TestNetwork metres(map, nullptr, bend(false)), north = NorthernGrid(CreateMemoryWorkspace(), bend(true));
  // Three minutes from M reach the whole of the street from C to D, and the trim 45 m beyond it.
  const auto polygon = [](const TestNetwork& town) {
    ServiceAreaAnalysis area(town, {3}, SolvePath::kEngine);
    Check(area->put_TrimPolygonDistance(45));
    area.AddPlace(L"Facilities", town, town.At('M'));
    EXPECT_OK(area.Solve());
    return OnTheGround(town, area.Rows(L"SAPolygons"));
  };
  EXPECT_GT(polygon(metres).north, polygon(Grid()).north + 30);
  ExpectTheSameReach(polygon(metres), polygon(north));
}

/// How a solve asks for its polygons.
struct Kind {
  const char* name;
  OutputPolygonType detail = OutputPolygonType::kSimplified;
  bool rings = true;
  bool overlap = true;
  bool merge = false;
  /// Simplified polygons of a search with the hierarchy are drawn on a TIN, on the classic path.
  bool tin = false;
};

/// The polygons of G and S at one and two minutes, trimmed by 45 m.
Ground PolygonsOfGAndS(const TestNetwork& town, SolvePath path, const Kind& kind) {
  ServiceAreaAnalysis area(town, {1, 2}, path);
  Check(area->put_UseHierarchy(kind.tin));
  Check(area->put_OutputPolygons(kind.detail));
  Check(area->put_SplitPolygonsAtBreaks(kind.rings));
  Check(area->put_OverlapPolygons(kind.overlap));
  Check(area->put_MergeSimilarPolygonRanges(kind.merge));
  Check(area->put_TrimPolygonDistance(45));
  for (const char at : {'G', 'S'}) area.AddPlace(L"Facilities", town, town.At(at));
  EXPECT_OK(area.Solve());
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  EXPECT_FALSE(rows.empty());
  return OnTheGround(town, rows);
}

// A network in degrees whose streets lie on both sides of the antimeridian spans the whole map from west to east, but
// covers a few kilometres: its polygons are drawn on the cells of their trim, not on cells of 10 km.
TEST(GeographicPolygons, OnBothSidesOfTheAntimeridianReachAsFarOnTheGroundAsInMetres) {
  StreetMap map = Grid().map();
  for (MapNode& node : map.nodes) {
    const Vertex at = InDegreesFrom(179.99, {node.x, node.y});
    node.x = at.x, node.y = at.y;
  }
  // A street of its own across the antimeridian, joined to nothing.
  MapStreet across = map.streets.front();
  across.oid = static_cast<int64_t>(map.streets.size()) + 1;
  across.nodes = {static_cast<int>(map.nodes.size()), static_cast<int>(map.nodes.size()) + 1};
  map.streets.push_back(across);
  map.nodes.push_back({.x = -179.99, .y = kLatitude});
  map.nodes.push_back({.x = -179.99, .y = kLatitude + 0.001});
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  workspace->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
  const TestNetwork town(std::move(map), workspace);
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(testing::Message() << path);
    ExpectTheSameGround(PolygonRoundM(Grid(), path, OutputPolygonType::kSimplified, 45),
                        PolygonRoundM(town, path, OutputPolygonType::kSimplified, 45));
  }
}

// Every kind of polygon is drawn on the ground and each comes back to the map once: overlapping, apart or merged,
// rings or disks, simplified or detailed, on cells or on a TIN.
TEST(GeographicPolygons, EveryKindReachesAsFarOnTheGroundAsInMetres) {
  const TestNetwork north = NorthernGrid();
  const Kind kinds[] = {
      {"rings"},
      {"disks", OutputPolygonType::kSimplified, false},
      {"detailed disks", OutputPolygonType::kDetailed, false},
      {"apart", OutputPolygonType::kSimplified, true, false},
      {"merged", OutputPolygonType::kSimplified, true, false, true},
      {"merged detailed", OutputPolygonType::kDetailed, false, false, true},
      {"TIN rings", OutputPolygonType::kSimplified, true, true, false, true},
      {"TIN merged", OutputPolygonType::kSimplified, false, false, true, true},
  };
  for (const SolvePath path : kBothPaths) {
    for (const Kind& kind : kinds) {
      if (kind.tin && path != SolvePath::kClassic) continue;
      SCOPED_TRACE(testing::Message() << path << " " << kind.name);
      ExpectTheSameReach(PolygonsOfGAndS(Grid(), path, kind), PolygonsOfGAndS(north, path, kind));
    }
  }
}

// An area closed to travel is taken into the frame with the streets: detailed polygons leave it out where it lies.
TEST(GeographicPolygons, DetailedPolygonsLeaveOutAClosedAreaWhereItLies) {
  const TestNetwork north = NorthernGrid();
  const Vertex g = Grid().Point('G')->Position(), m = Grid().Point('M')->Position();
  const double x = (g.x + m.x) / 2, y = (g.y + m.y) / 2;
  std::vector<Vertex> corners{{x - 20, y - 20}, {x - 20, y + 20}, {x + 20, y + 20}, {x + 20, y - 20}, {x - 20, y - 20}};
  for (Vertex& corner : corners) corner = InDegrees(corner);
  const Ref<Geometry> block = MakePolygon(corners, north.network()->GetSpatialReference());
  GeosCheck geos;
  for (const SolvePath path : kBothPaths) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(testing::Message() << path << " closed " << closed);
      ServiceAreaAnalysis area(north, {2}, path);
      Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
      area.AddPlace(L"Facilities", north, north.At('M'));
      if (closed) area.Add(L"PolygonBarriers", block.get(), {{L"BarrierType", 0}});
      ASSERT_OK(area.Solve());
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 1u);
      const double shared =
          geos.SharedArea(*rows[0]->Shape(), *block) * kMetersPerDegree * kMetersPerDegree * EastScale();
      EXPECT_NEAR(shared, closed ? 0 : 1600, 1);
    }
  }
}

}  // namespace
}  // namespace kovu::test
