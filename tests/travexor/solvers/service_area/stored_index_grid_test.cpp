// Which of a stored index's grids the polygons are drawn on.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/network_service_area_index.h"

namespace kovu::test {
namespace {

/// How many of the polygon's vertices lie off the corners of the grid's cells.
size_t VerticesOffTheGrid(const Geometry& polygon, const CellGrid& grid) {
  size_t off = 0;
  for (const Vertex& v : polygon.Vertices()) {
    const double column = (v.x - grid.origin_x) / grid.cell_size, row = (v.y - grid.origin_y) / grid.cell_size;
    if (std::abs(column - std::round(column)) > 1e-6 || std::abs(row - std::round(row)) > 1e-6) ++off;
  }
  return off;
}

// Detailed polygons are drawn on the fine grid of a stored index, whatever the trim: their outlines follow the fine
// cells' corners, which the coarse cells' corners do not all hold.
TEST(StoredIndexGrid, DetailedPolygonsTakeTheFineCellsWhateverTheTrim) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets(R"(
      A---------------B---------------C
      |               |               |
      D---------------E---------------F
      |               |               |
      G---------------H---------------I)")
                               .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  sa::NetworkServiceAreaIndex index(*town.network());
  index.Rebuild();
  const CellGrid fine = index.Grids()->Fine(), coarse = index.Grids()->Coarse();
  ASSERT_GT(coarse.cell_size, fine.cell_size);
  for (const SolvePath path : kBothPaths) {
    for (const double trim : {10.0, 100.0}) {
      SCOPED_TRACE(testing::Message() << path << " trim " << trim);
      ServiceAreaAnalysis area(town, {1.5}, path);
      Check(area->put_UseHierarchy(false));
      Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
      Check(area->put_TrimPolygonDistance(trim));
      area.AddPlace(L"Facilities", town, town.At('E'));
      ASSERT_OK(area.Solve());
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 1u);
      const Ref<Geometry> polygon = rows[0]->Shape();
      EXPECT_EQ(VerticesOffTheGrid(*polygon, fine), 0u);
      EXPECT_GT(VerticesOffTheGrid(*polygon, coarse), 0u);
    }
  }
}

}  // namespace
}  // namespace kovu::test
