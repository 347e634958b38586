/*
 * Checks how RegionSeeding splits the elements that a break reaches into regions. Seed lays out a
 * window and an empty region and runs BuildRegionsForBreak with a Recording, which notes the
 * elements new to each call and passes the call on to a real CellPolygonBuilder. The tests then
 * compare those calls, the region's cells and the outcome with what the drawn streets should give.
 * The last test makes one allocation fail instead.
 */
#include "engines/polygons/region_seeding.h"

#include <gtest/gtest.h>

#include <new>

#include "engines/polygons/cell_polygon_builder.h"
#include "tests/support/basics/failing_allocations.h"

namespace kovu {
namespace {

// The grid's origin lies south-west of everything, as an index puts it.
const CellGrid kGrid{-1000, -1000, 1};

ServiceAreaLineRecord Element(double x0, double y0, double x1, double y1, double from_cost, double to_cost) {
  ServiceAreaLineRecord element;
  element.from_x = x0, element.from_y = y0, element.to_x = x1, element.to_y = y1;
  element.from_cost = from_cost, element.to_cost = to_cost;
  return element;
}

/// Builds with the cell builder and notes, for each call, the elements that it consumed.
struct Recording : CellRegionBuilder {
  CellPolygonBuilder cells{CellPolygonSettings{.grid = kGrid}};
  std::vector<std::vector<uint32_t>> calls;

  // The fresh numbers are gathered before the call is passed on, so they reflect the consumed set
  // as this call found it. Numbers consumed by earlier calls are left out, and while there is no
  // consumed set yet, each number counts as fresh.
  void BuildCellRegion(RegionSeeding& seeding, CellSet& region, std::span<const ServiceAreaLineRecord> elements,
                       const std::vector<uint32_t>& numbers, double break_value, CellBox& box, int64_t& current,
                       int64_t& largest) override {
    std::vector<uint32_t> fresh;
    for (uint32_t n : numbers) {
      if (!seeding.Consumed() || !seeding.Consumed()->Contains(n)) fresh.push_back(n);
    }
    calls.push_back(fresh);
    cells.BuildCellRegion(seeding, region, elements, numbers, break_value, box, current, largest);
  }
};

/// A square of streets from (20, 20) to (100, 100) whose south side leaves a gap from 50 to 70, and, in the middle,
/// an island that is reached first. The square's coarse cells close the island in, but the raster's do not.
std::vector<ServiceAreaLineRecord> SquareWithAnIsland(size_t& island) {
  // Makes 30 streets, numbered 0 to 29, with costs that rise by one from 10, so the last street
  // ends at cost 40. The island follows as element 30 and ends at cost 2.
  std::vector<ServiceAreaLineRecord> elements;
  double cost = 10;
  auto street = [&](double x0, double y0, double x1, double y1) {
    elements.push_back(Element(x0, y0, x1, y1, cost, cost + 1));
    cost += 1;
  };
  for (double a = 20; a < 100; a += 10) {
    street(a, 100, a + 10, 100);
    street(20, a, 20, a + 10);
    street(100, a, 100, a + 10);
    // Skips a = 50 and a = 60, which leaves the gap in the south side.
    if (a + 10 <= 50 || a >= 70) street(a, 20, a + 10, 20);
  }
  island = elements.size();
  elements.push_back(Element(60, 60, 60, 62, 0, 2));
  return elements;
}

struct Seeded {
  CellSet region;
  Recording builder;
  RegionSeeding::Outcome outcome;
};

// The region's cell numbers mean something only in a window of this grid and envelope, so a test
// that looks up cells has to build its window from the same values.
Seeded Seed(const std::vector<ServiceAreaLineRecord>& elements, double break_value, bool whole_list = false) {
  const Envelope envelope{-10, -10, 130, 130};
  const CellWindow window(kGrid, envelope, 0);
  Seeded seeded;
  seeded.region.SetColumns(window.Width());
  seeded.region.Reset(window.CellCount());
  RegionSeeding seeding(window, envelope);
  seeded.outcome = seeding.BuildRegionsForBreak(seeded.region, elements, break_value, whole_list, seeded.builder);
  return seeded;
}

TEST(RegionSeeding, BuildsTheClustersThatTouchTheOutsideFirstThenFindsTheIsland) {
  size_t island = 0;
  const std::vector<ServiceAreaLineRecord> elements = SquareWithAnIsland(island);
  Seeded seeded = Seed(elements, 100);
  ASSERT_GE(seeded.builder.calls.size(), 2u);
  // The island comes last although it has the lowest cost, so the order of regions follows
  // position and not cost.
  EXPECT_EQ(seeded.builder.calls.back(), std::vector<uint32_t>{static_cast<uint32_t>(island)});
  std::vector<int> times(elements.size());
  for (const auto& call : seeded.builder.calls) {
    for (uint32_t n : call) ++times[n];
  }
  EXPECT_EQ(times, std::vector<int>(elements.size(), 1)) << "every element in one region";
  // The street added last has the highest cost, 40, which lies below the break of 100: the outcome
  // gives the cost reached, not the break.
  EXPECT_DOUBLE_EQ(seeded.outcome.max_cost, elements[island - 1].to_cost);

  // The regions hold the cells of every street, and no other.
  const CellWindow window(kGrid, Envelope{-10, -10, 130, 130}, 0);
  CellSet expected;
  expected.Reset(window.CellCount());
  std::vector<int64_t> cells;
  for (const ServiceAreaLineRecord& e : elements) {
    // AppendLineCells adds to the list, so it is emptied for each street.
    cells.clear();
    window.AppendLineCells({e.from_x, e.from_y}, {e.to_x, e.to_y}, cells);
    expected.AddList(cells);
  }
  CellSet different = expected;
  // XorWith leaves the cells that just one of the two sets holds, so a count of zero means that
  // they are equal.
  different.XorWith(seeded.region);
  EXPECT_EQ(different.Count(), 0);
  EXPECT_EQ(seeded.outcome.largest_cell, window.LocalAt(100, 100));
}

TEST(RegionSeeding, BuildsNothingWhereTheBreakReachesNoElement) {
  size_t island = 0;
  for (const auto& elements : {std::vector<ServiceAreaLineRecord>{}, SquareWithAnIsland(island)}) {
    for (const bool whole_list : {false, true}) {
      // The island starts at cost 0 but ends at 2, beyond the break of 0.5, so an element reached
      // only in part is not built.
      Seeded seeded = Seed(elements, 0.5, whole_list);
      for (const auto& call : seeded.builder.calls) EXPECT_TRUE(call.empty());
      EXPECT_EQ(seeded.region.Count(), 0);
      EXPECT_EQ(seeded.outcome.largest_cell, 0);
    }
  }
}

TEST(RegionSeeding, HandsTheWholeListAtOnceWhenAskedTo) {
  size_t island = 0;
  const std::vector<ServiceAreaLineRecord> elements = SquareWithAnIsland(island);
  // Streets 0 to 9 end at costs 11 to 20 and the island at 2, so eleven elements are expected, in
  // list order. Street 9 ends exactly at the break and still belongs.
  Seeded seeded = Seed(elements, 20, true);
  ASSERT_EQ(seeded.builder.calls.size(), 1u);
  std::vector<uint32_t> within;
  for (uint32_t i = 0; i < elements.size(); ++i) {
    if (elements[i].to_cost <= 20) within.push_back(i);
  }
  EXPECT_EQ(seeded.builder.calls[0], within);
  EXPECT_DOUBLE_EQ(seeded.outcome.max_cost, 20);
}

TEST(RegionSeeding, AConsumedSetThatCannotBeHadIsAnError) {
#ifndef KOVU_FAILS_ALLOCATIONS
  GTEST_SKIP() << "The sanitizers' allocators stand in for the one that fails on purpose.";
#else
  // One word of the consumed set for every 32 elements: 777 words is an allocation that nothing else here makes.
  const std::vector<ServiceAreaLineRecord> elements(32 * 777, Element(60, 60, 61, 60, 0, 1));
  const CellWindow window(kGrid, Envelope{50, 50, 70, 70}, 4);
  CellSet region;
  region.SetColumns(window.Width());
  region.Reset(window.CellCount());
  RegionSeeding seeding(window, Envelope{50, 50, 70, 70});
  Recording builder;
  // Set only once the window, region and seeding exist, so that the failure falls within
  // BuildRegionsForBreak. The size is 777 words of four bytes, 3108 bytes.
  test::fail_allocation_of = 777 * sizeof(uint32_t);
  EXPECT_THROW(seeding.BuildRegionsForBreak(region, elements, 5, false, builder), std::bad_alloc);
  EXPECT_EQ(test::fail_allocation_of, 0u) << "the consumed set was asked for";
  // Disarms the failure even if the check above did not hold, so that it cannot strike a later
  // test.
  test::fail_allocation_of = 0;
  EXPECT_TRUE(builder.calls.empty());
  EXPECT_EQ(region.Count(), 0);
#endif
}

}  // namespace
}  // namespace kovu
