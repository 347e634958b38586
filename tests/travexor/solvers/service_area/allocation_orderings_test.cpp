// The orderings, tolerances, extents and steps of the allocation polygon generator.

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "platform/geometry/spatial_reference.h"
#include "travexor/solvers/service_area/allocation/facility_extent.h"
#include "travexor/solvers/service_area/allocation/map_units.h"
#include "travexor/solvers/service_area/allocation/orderings.h"

namespace kovu::allocation {
namespace {

// Sets the facility and the two ends only. Costs, positions and source fields keep the record's
// defaults, so tests that need those fill them in themselves.
TraversalEdgeRecord Piece(int32_t facility, double x1, double y1, double x2, double y2) {
  TraversalEdgeRecord piece;
  piece.facility_id = facility;
  piece.from_x = x1;
  piece.from_y = y1;
  piece.to_x = x2;
  piece.to_y = y2;
  return piece;
}

// The ids are random() % 6 - 1, so they run from -1 to 4, and the fixed seed gives the same pieces
// on each run.
TEST(AllocationOrderings, ByFacilityIDIsAStrictOrderWithAllFacilitiesLast) {
  std::mt19937 random(7);
  std::vector<TraversalEdgeRecord> pieces;
  for (int i = 0; i < 3000; ++i) pieces.push_back(Piece(static_cast<int32_t>(random() % 6) - 1, 0, 0, 0, 0));
  std::sort(pieces.begin(), pieces.end(), ByFacilityID());
  // No piece may sort before its left neighbour. Equal ids must also compare false, as std::sort
  // needs a strict order.
  for (size_t i = 1; i < pieces.size(); ++i) {
    ASSERT_FALSE(ByFacilityID()(pieces[i], pieces[i - 1])) << i;
  }
  // Facility -1 is the smallest number, yet it sorts behind 0 to 4.
  EXPECT_EQ(pieces.front().facility_id, 0);
  EXPECT_EQ(pieces.back().facility_id, -1);
  // A full scan gives the expected size. No piece has id 9, so its range must be empty.
  for (int32_t facility : {0, 2, 4, 9}) {
    const auto of = OfFacility(pieces, facility);
    EXPECT_EQ(of.size(), std::count_if(pieces.begin(), pieces.end(),
                                       [&](const auto& piece) { return piece.facility_id == facility; }));
    for (const auto& piece : of) EXPECT_EQ(piece.facility_id, facility);
  }
  EXPECT_EQ(OfFacility(pieces, kAllFacilities).size(), pieces.size());
}

// By source edge the order is c (1, 4), b (1, 5), a (2, 5). With the facility first, c leads as
// the only piece of facility 0, and source_id then splits b from a.
TEST(AllocationOrderings, SourceEdgeOrdersGroupPiecesOfOneFeature) {
  TraversalEdgeRecord a, b, c;
  a.source_id = 2, a.source_oid = 5, a.facility_id = 1;
  b.source_id = 1, b.source_oid = 5, b.facility_id = 1;
  c.source_id = 1, c.source_oid = 4, c.facility_id = 0;
  std::vector pieces{a, b, c};
  std::sort(pieces.begin(), pieces.end(), BySourceEdge());
  EXPECT_EQ(pieces[0].source_oid, 4);
  EXPECT_EQ(pieces[1].source_id, 1);
  std::sort(pieces.begin(), pieces.end(), ByFacilitySourceEdge());
  EXPECT_EQ(pieces[0].facility_id, 0);
  EXPECT_EQ(pieces[1].source_id, 1);
  EXPECT_EQ(pieces[2].source_id, 2);
}

// The tolerance is 1e-14 times the power of ten at or above the absolute value: 7.5 and -10 both
// go to 10 and give 1e-13, 12345 goes to 1e5 and gives 1e-9. Zero gives 1e-14 itself.
TEST(AllocationOrderings, ToleranceFollowsTheMagnitude) {
  EXPECT_EQ(ToleranceFromMagnitude(0), 1e-14);
  EXPECT_EQ(ToleranceFromMagnitude(7.5), 1e-13);
  EXPECT_EQ(ToleranceFromMagnitude(-10), 1e-13);
  EXPECT_DOUBLE_EQ(ToleranceFromMagnitude(12345.0), 1e-9);
  EXPECT_DOUBLE_EQ(ToleranceFromMagnitude(-4.5e6), 1e-7);
}

TEST(AllocationMapUnits, MetresBecomeTheUnitsOfTheSystem) {
  // In degrees the length gets a tenth on top: 1000 m is 0.009 degrees, which becomes 0.0099.
  EXPECT_NEAR(ConvertMetresToMapUnits(SpatialReference::Wgs84().get(), 1000), 1000 / 111111.11111111 * 1.1, 1e-12);
  EXPECT_DOUBLE_EQ(ConvertMetresToMapUnits(SpatialReference::FromCode(3857).get(), 250), 250);
  EXPECT_EQ(ConvertMetresToMapUnits(SpatialReference::Unknown().get(), 250), 0);
  EXPECT_EQ(ConvertMetresToMapUnits(SpatialReference::Wgs84().get(), 0), 0);
  EXPECT_THROW(ConvertMetresToMapUnits(nullptr, 1), HrException);
}

TEST(AllocationExtent, CoversTheFacilitysKnownEndsWithItsMargins) {
  std::vector<TraversalEdgeRecord> pieces;
  for (int i = 0; i < 6000; ++i) pieces.push_back(Piece(3, i, 0, i, 100));
  for (int i = 0; i < 6000; ++i) pieces.push_back(Piece(4, -500, -500, 9000, 9000));
  // The start at 1e6 is known, but the width of 5999 expected below shows that the whole piece is
  // skipped, not just its unknown end.
  pieces.push_back(Piece(3, 1e6, 1e6, TraversalEdgeRecord::kUnknown, 0));  // an end not known: left out
  const auto extent = ComputeFacilityExtent(pieces, 3, {});
  ASSERT_TRUE(extent);
  EXPECT_NEAR(extent->Width(), 5999 * 1.025, 1e-9);
  EXPECT_NEAR(extent->Height(), 100 * 1.025, 1e-9);
  EXPECT_NEAR(extent->Center().x, 2999.5, 1e-9);

  // Exclusive polygons get a factor of 1.1, and the trim is added on both sides after the scaling:
  // 5999 * 1.1 + 2 * 50 = 6698.9.
  const auto trimmed = ComputeFacilityExtent(pieces, 3, {.exclusive = true, .trim_map_units = 50});
  ASSERT_TRUE(trimmed);
  EXPECT_NEAR(trimmed->Width(), 5999 * 1.1 + 100, 1e-9);

  // There is no extent for a facility without pieces, nor for one whose only piece has an unknown
  // end.
  EXPECT_FALSE(ComputeFacilityExtent(pieces, 7, {}));
  EXPECT_FALSE(ComputeFacilityExtent(std::vector{Piece(1, TraversalEdgeRecord::kUnknown, 0, 1, 1)}, 1, {}));

  // A street without height would give an empty surface. The scaled width, 102.5, is added on
  // every side: the height becomes 0 + 205 and the width 102.5 + 205.
  const auto flat = ComputeFacilityExtent(std::vector{Piece(1, 0, 0, 100, 0)}, 1, {});
  ASSERT_TRUE(flat);
  EXPECT_NEAR(flat->Height(), 2 * 102.5, 1e-9);
  EXPECT_NEAR(flat->Width(), 3 * 102.5, 1e-9);

  // The extent comes from the junctions, so no pieces are needed. Here the trim goes on before the
  // scaling: (100 + 2 * 10) * 1.025 = 123.
  const auto junctions = ComputeFacilityExtent(
      {}, 5, {.source = FacilityExtentSource::kJunctions, .junctions_extent = {0, 0, 100, 200}, .trim_map_units = 10});
  ASSERT_TRUE(junctions);
  EXPECT_NEAR(junctions->Width(), 120 * 1.025, 1e-9);
}

TEST(AllocationExtent, TheStepIsFineOnlyOnSmallExtents) {
  const auto metres = SpatialReference::FromCode(3857);
  EXPECT_DOUBLE_EQ(ChooseSurfaceSteps({0, 0, 500, 300}, metres.get(), 2e-4).surface, 0.05);
  const SurfaceSteps wide = ChooseSurfaceSteps({0, 0, 5000, 300}, metres.get(), 2e-4);
  EXPECT_DOUBLE_EQ(wide.surface, 1.0);
  EXPECT_DOUBLE_EQ(wide.metre, 1.0);
  // Without a known unit the surface step is the third argument as given, and the step for a metre
  // is a hundred times that.
  const SurfaceSteps unknown = ChooseSurfaceSteps({0, 0, 5, 5}, SpatialReference::Unknown().get(), 0.002);
  EXPECT_DOUBLE_EQ(unknown.surface, 0.002);
  EXPECT_DOUBLE_EQ(unknown.metre, 0.2);
}

}  // namespace
}  // namespace kovu::allocation
