// The order of SAPolygons rows.

#include <gtest/gtest.h>

#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// Each facility's polygons come from its largest break down, so that a map that draws the rows in their order shows
// the smaller areas over the larger ones; both paths write them so.
TEST(ServiceAreaPolygonRows, RunFromEachFacilitysLargestBreakDown) {
  for (const SolvePath path : kBothPaths) {
    for (const bool overlap : {true, false}) {
      SCOPED_TRACE(testing::Message() << path << (overlap ? " overlapping" : " not overlapping"));
      ServiceAreaAnalysis area(Grid(), {1, 2, 3}, path);
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
      Check(area->put_OverlapPolygons(overlap));
      Check(area->put_TrimPolygonDistance(20));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      EXPECT_THAT(area.Column<double>(L"SAPolygons", L"ToBreak"), ElementsAre(3, 2, 1));
    }
  }
}

}  // namespace
}  // namespace kovu::test
