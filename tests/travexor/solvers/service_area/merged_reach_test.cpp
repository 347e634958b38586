// Merged polygons are searched a little past their last break, so that network reached only beyond it cuts a hole.

#include <gtest/gtest.h>

#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

// A ring road 400 m square, 4 minutes a side, round a block that only a fast lane crosses. Each of two facilities
// stands a few seconds from a corner, one on AB by A and one on CD by C, and reaches half the ring by 4 minutes; the
// halves meet near B and D and enclose the block. The lane leaves B by a short street, which the facility by A
// passes at its break, and runs on to X in a second: merged polygons trimmed at 20 m, which are searched 0.05 minutes
// past their break, find the lane beyond it and leave the block out. Without the lane the block lies within the
// polygon, as a gap that nothing unreached crosses stays filled.
TestNetwork Ring(bool lane) {
  Streets streets(lane ? R"(
      A---------------B
      |              /|
      |             Q |
      |            /  |
      |           /   |
      |          X    |
      |               |
      |               |
      D---------------C)"
                       : R"(
      A---------------B
      |               |
      |               |
      |               |
      |               |
      |               |
      |               |
      |               |
      D---------------C)");
  streets.Minutes("AB", 4).Minutes("BC", 4).Minutes("CD", 4).Minutes("DA", 4);
  if (lane) streets.Minutes("BQ", 0.05).Minutes("QX", 0.02);
  return streets.Build();
}

TEST(MergedServiceAreaPolygons, LeaveOutTheBlockThatOnlyNetworkBeyondTheLastBreakCrosses) {
  for (const SolvePath path : kBothPaths) {
    for (const bool lane : {true, false}) {
      SCOPED_TRACE(testing::Message() << path << (lane ? " with" : " without") << " the lane");
      const TestNetwork ring = Ring(lane);
      ServiceAreaAnalysis area(ring, {4}, path);
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
      Check(area->put_MergeSimilarPolygonRanges(true));
      Check(area->put_OverlapPolygons(false));
      Check(area->put_TrimPolygonDistance(20));
      area.AddPlace(L"Facilities", ring, ring.Midway("AB", 0.01));
      area.AddPlace(L"Facilities", ring, ring.Midway("CD", 0.01));
      ASSERT_OK(area.Solve());
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 1u);
      const Geometry& polygon = *rows[0]->Shape();
      const Junction a = ring.JunctionOf('A'), c = ring.JunctionOf('C');
      GeosCheck geos;
      EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
      EXPECT_EQ(geos.Contains(polygon, (a.X() + c.X()) / 2, (a.Y() + c.Y()) / 2), !lane);
      // The ring road itself is inside either way.
      EXPECT_TRUE(geos.Contains(polygon, (a.X() + c.X()) / 2, a.Y() - 5));
    }
  }
}

}  // namespace
}  // namespace kovu::test
