// Allocation polygons on a uniform grid of streets: the area within a cost of a junction is the known diamond.

#include <gmock/gmock.h>

#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"
#include "travexor/solvers/service_area/allocation/contour_polygons.h"
#include "travexor/solvers/service_area/allocation/facility_extent.h"
#include "travexor/solvers/service_area/allocation/surface_population.h"

namespace kovu::allocation {
namespace {

constexpr double kBlock = 100;  // metres; each block costs 1
// Junction (7, 7) is 7 blocks from each side, so a search from it with a cutoff of 5 never meets
// the edge of the grid.
constexpr int kSize = 15;       // junctions along a side

struct Junction {
  int column;
  int row;
};

/// The pieces that a search from `centre` up to `cutoff` gives on the grid: every street from its cheaper end, cut
/// where the cost reaches the cutoff.
std::vector<TraversalEdgeRecord> GridPieces(const std::vector<std::pair<int32_t, Junction>>& facilities,
                                            double cutoff) {
  std::vector<TraversalEdgeRecord> pieces;
  int32_t oid = 0;
  auto street = [&](Junction a, Junction b) {
    // Counted once per street, before the loop over facilities, so that the pieces of several
    // facilities on one street share their source_oid.
    ++oid;
    for (const auto& [facility, centre] : facilities) {
      // On a uniform grid the cheapest path costs the column distance plus the row distance. The
      // two ends of a street therefore differ by exactly 1, and there is never a tie over the
      // cheaper end.
      const double cost_a = std::abs(a.column - centre.column) + std::abs(a.row - centre.row);
      const double cost_b = std::abs(b.column - centre.column) + std::abs(b.row - centre.row);
      const bool forward = cost_a < cost_b;
      const Junction from = forward ? a : b, to = forward ? b : a;
      const double from_cost = std::min(cost_a, cost_b);
      // A street whose cheaper end is already at the cutoff would give a piece of zero or negative
      // length.
      if (from_cost >= cutoff) continue;
      // The part of the block that the search still covers: with a cutoff of 2.5 and a start at
      // cost 2, the piece covers 0.5 of the block and ends at cost 2.5.
      const double reach = std::min(1.0, cutoff - from_cost);
      TraversalEdgeRecord piece;
      piece.source_id = 1;
      piece.source_oid = oid;
      piece.object_id = static_cast<int32_t>(pieces.size() + 1);
      piece.facility_id = facility;
      // Positions run from a to b whatever the direction of travel. A piece entered from b starts
      // at 1 and falls to 1 - reach.
      piece.from_position = forward ? 0 : 1;
      piece.to_position = forward ? reach : 1 - reach;
      piece.from_cost = from_cost;
      piece.to_cost = from_cost + reach;
      piece.from_x = from.column * kBlock;
      piece.from_y = from.row * kBlock;
      piece.to_x = (from.column + reach * (to.column - from.column)) * kBlock;
      piece.to_y = (from.row + reach * (to.row - from.row)) * kBlock;
      pieces.push_back(piece);
    }
  };
  for (int column = 0; column < kSize; ++column) {
    for (int row = 0; row < kSize; ++row) {
      if (column + 1 < kSize) street({column, row}, {column + 1, row});
      if (row + 1 < kSize) street({column, row}, {column, row + 1});
    }
  }
  return pieces;
}

// Builds the polygons of one facility step by step: extent, steps, surface, lines of the pieces,
// frame, contours. Each step uses what the ones before it made. The cutoff isn't passed in but
// taken as the largest cost on any piece, so the pieces must reach it.
std::vector<FacilityPolygonRecord> Polygons(const std::vector<TraversalEdgeRecord>& pieces, int32_t facility,
                                            std::vector<double> breaks, bool rings = false, bool untrimmed = false) {
  const auto reference = SpatialReference::FromCode(3857);
  double cutoff = 0;
  for (const auto& piece : pieces) cutoff = std::max({cutoff, piece.from_cost, piece.to_cost});
  const auto extent = ComputeFacilityExtent(pieces, facility, {});
  EXPECT_TRUE(extent);
  const SurfaceSteps steps = ChooseSurfaceSteps(*extent, reference.get(), 2 * reference->XYResolution());
  Tin surface(SurfaceEnvelope(*extent));
  std::vector<TraversalEdgeRecord> own;
  // AddPieceLines isn't told the facility. Pieces of another one would bring costs counted from a
  // different centre into this surface.
  for (const auto& piece : pieces) {
    if (piece.facility_id == facility) own.push_back(piece);
  }
  AddPieceLines(surface, own, {.cutoff = cutoff, .surface_step = steps.surface, .untrimmed = untrimmed});
  EXPECT_TRUE(AddSurfaceFrame(surface, cutoff, 0));
  std::vector<FacilityPolygonRecord> results;
  AssembleFacilityPolygons(surface, breaks, facility, {.cutoff = cutoff, .rings = rings, .reference = reference},
                           results);
  return results;
}

double CostFrom(Junction centre, int column, int row) {
  return std::abs(column - centre.column) + std::abs(row - centre.row);
}

bool Inside(const Geometry& polygon, int column, int row) {
  return Contains(polygon, *MakePoint({column * kBlock, row * kBlock}, polygon.GetSpatialReference()));
}

/// Without any trimming, the raised nodes just past the ends at the cutoff pull the outer contour in across the
/// blocks between them, by less than half a block.
class AllocationDiamond : public testing::TestWithParam<bool> {};

TEST_P(AllocationDiamond, AGridGivesTheDiamondWithinOneBlock) {
  const bool untrimmed = GetParam();
  const Junction centre{7, 7};
  const auto results = Polygons(GridPieces({{4, centre}}, 5), 4, {2, 5}, false, untrimmed);
  ASSERT_EQ(results.size(), 2u);
  for (const FacilityPolygonRecord& result : results) {
    SCOPED_TRACE(result.break_value);
    EXPECT_EQ(result.facility_id, 4);
    const double b = result.break_value;
    EXPECT_TRUE(b == 2 || b == 5);
    // The diamond |dx| + |dy| <= b blocks has the area 2 b^2 blocks.
    const double tolerance = untrimmed && b == 5 ? 2 * b : b / 2;
    // For b = 2 the area is 8 blocks, give or take 1. For b = 5 it is 50, give or take 2.5, or 10
    // where nothing is trimmed.
    EXPECT_NEAR(result.polygon->Area() / (kBlock * kBlock), 2 * b * b, tolerance);
    for (int column = 0; column < kSize; ++column) {
      for (int row = 0; row < kSize; ++row) {
        const double cost = CostFrom(centre, column, row);
        // Junction costs are whole numbers, so this skips just those that cost exactly b. They lie
        // on the contour, where rounding decides the side. For b = 5, costs up to 4 must be inside
        // and costs from 6 outside.
        if (cost <= b - 1 || cost >= b + 1) {
          EXPECT_EQ(Inside(*result.polygon, column, row), cost < b) << column << "," << row;
        }
      }
    }
  }
  // AssembleFacilityPolygons adds the polygons from the smallest break up, so the outer one is
  // second.
  EXPECT_TRUE(Contains(*results[1].polygon, *results[0].polygon));
}

INSTANTIATE_TEST_SUITE_P(AllocationPolygons, AllocationDiamond, testing::Bool());

// The second polygon covers costs 2 to 4: the centre at cost 0 falls in its hole, and (10, 7) at
// cost 3 lies in the ring. Together the two make the full diamond of 2 * 4 * 4 = 32 blocks.
TEST(AllocationPolygons, RingsLeaveTheInnerBreakOut) {
  const Junction centre{7, 7};
  const auto results = Polygons(GridPieces({{1, centre}}, 4), 1, {2, 4}, true);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(Inside(*results[0].polygon, 7, 7));
  EXPECT_FALSE(Inside(*results[1].polygon, 7, 7));
  EXPECT_TRUE(Inside(*results[1].polygon, 10, 7));
  EXPECT_NEAR((results[0].polygon->Area() + results[1].polygon->Area()) / (kBlock * kBlock), 32, 8);
}

// A break above the cutoff is lowered to it, as 15 becomes 12, and a break of zero is dropped. The
// cutoff isn't added where all breaks lie below it: {0, 5} with a cutoff of 10 leaves just 5.
TEST(AllocationPolygons, CleaningBreaksKeepsTheCutoff) {
  EXPECT_THAT(CleanBreaks(std::vector{5.0, 10.0, 15.0}, 12), testing::ElementsAre(5, 10, 12));
  EXPECT_THAT(CleanBreaks(std::vector{5.0, 10.0}, 10), testing::ElementsAre(5, 10));
  EXPECT_THAT(CleanBreaks(std::vector{0.0, 5.0}, 10), testing::ElementsAre(5));
}

TEST(AllocationPolygons, ClippingGivesEachPlaceToOneFacility) {
  // The centres are 6 blocks apart and each search reaches 4, so the two diamonds overlap between
  // columns 6 and 8.
  const auto pieces = GridPieces({{1, {4, 7}}, {2, {10, 7}}}, 4);
  auto results = Polygons(pieces, 1, {4});
  const auto second = Polygons(pieces, 2, {4});
  results.insert(results.end(), second.begin(), second.end());
  ASSERT_EQ(results.size(), 2u);
  // The overlap has to exist before the clipping, or finding none afterwards would prove nothing.
  ASSERT_GT(Intersection(*results[0].polygon, *results[1].polygon, Dimension::kAreas)->Area(), 0);
  // Changes the polygons in place, and needs those of both facilities in the one vector.
  ClipPolygonsBetweenFacilities(results);
  EXPECT_NEAR(Intersection(*results[0].polygon, *results[1].polygon, Dimension::kAreas)->Area(), 0, 1e-3);
  EXPECT_TRUE(Inside(*results[0].polygon, 4, 7));
  EXPECT_TRUE(Inside(*results[1].polygon, 10, 7));
}

}  // namespace
}  // namespace kovu::allocation
