// Detailed polygons stop where a street that the search did not reach is nearer than the trim, wherever a stored
// index draws that street.

#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/network_service_area_index.h"

namespace kovu::test {
namespace {

// ACDB is one street, unreached and joined to nothing: its junctions are A and B, 700 m north of EGF, far beyond
// anything that the trim can reach, but it comes down to run 100 m north of EGF. Trimmed to 75 m, the polygon of G
// grows north from EGF until it meets what grows south from CD, halfway, and not until the trim ends, as it would
// were the street the line from A to B.
TEST(UnreachedStreets, StopDetailedPolygonsWhereTheirStoredCellsRunAndNotAlongTheLineBetweenTheirJunctions) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets(R"(
      A                   B
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      |                   |
      C-------------------D

      E---------G---------F)")
                               .Join("ACDB")
                               .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  sa::NetworkServiceAreaIndex(*town.network()).Rebuild();
  const Vertex g = town.Point('G')->Position();
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(path);
    ServiceAreaAnalysis area(town, {2}, path);
    Check(area->put_UseHierarchy(false));
    Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
    Check(area->put_TrimPolygonDistance(75));
    area.AddPlace(L"Facilities", town, town.At('G'));
    ASSERT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    ASSERT_EQ(rows.size(), 1u);
    const Geometry& polygon = *rows[0]->Shape();
    GeosCheck geos;
    EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
    for (const double x : {g.x - 150, g.x, g.x + 150}) {
      EXPECT_TRUE(geos.Contains(polygon, x, g.y + 30)) << x;
      EXPECT_FALSE(geos.Contains(polygon, x, g.y + 65)) << x;
    }
  }
}

}  // namespace
}  // namespace kovu::test
