// The disks of a facility's breaks, with the default trim of 100 m, on the grid of 100 m blocks.

#include <gtest/gtest.h>

#include <map>

#include "platform/store/cursor.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

// From M the search reaches a block further at each minute, so that each disk holds more than the one before, and
// each ring between two breaks has area. A break reached by only a few ranges ends them where the search stopped as
// one reached by many does, so the disk of the first minute is not that of the second.
TEST(ServiceAreaBreakDisks, EachHoldsMoreThanTheOneBeforeWhereTheSearchReachesFurther) {
  for (const SolvePath path : kBothPaths) {
    for (const bool rings : {false, true}) {
      SCOPED_TRACE(testing::Message() << path << (rings ? " rings" : " disks"));
      ServiceAreaAnalysis area(Grid(), {1, 2, 3}, path);
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
      Check(area->put_SplitPolygonsAtBreaks(rings));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      GeosCheck geos;
      std::map<double, double> areas;
      for (const Ref<Row>& row : area.Rows(L"SAPolygons")) {
        if (row->Shape()) areas[row->Double(row->GetFields().IndexOf(L"ToBreak"))] = geos.Area(*row->Shape());
      }
      EXPECT_EQ(areas.size(), 3u);
      if (!rings && areas.size() == 3) {
        EXPECT_LT(areas[1], areas[2]);
        EXPECT_LT(areas[2], areas[3]);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
