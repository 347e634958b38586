// Allocation polygons read from the traversal result of a solve: around a route along one street of a town whose
// blocks are 100 m long and take a minute each.

#include <gmock/gmock.h>

#include "platform/com/error.h"
#include "platform/framework/gp_messages.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/topology.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/solving/analysis.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/solvers/route/route_solver.h"
#include "travexor/solvers/service_area/allocation/allocation_polygon_objects.h"
#include "travexor/solvers/service_area/allocation/traversal_reading.h"
#include "travexor/solvers/service_area/allocation/traversed_edge_pieces.h"

namespace kovu::test {
namespace {

using allocation::AccumulationRanges;
using allocation::AllocationPolygonGenerator;
using allocation::FacilityPolygons;
using allocation::GeneratorSettings;

// Built on the first call and shared by all tests of this program that use it.
const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C---D---E
      |   |   |   |   |
      F---G---H---I---J
      |   |   |   |   |
      K---L---M---N---O)")
                                      .Build();
  return town;
}

// Solves a route from A to E anew for each test, since gtest constructs the fixture each time. A
// test may therefore change the rows of its result without touching the others.
class RouteTraversal : public testing::Test {
 protected:
  RouteTraversal() : route_(Town().network(), Make<RZRouteSolver>()) {
    route_.AddPlace(L"Stops", Town(), Town().At('A'));
    route_.AddPlace(L"Stops", Town(), Town().At('E'));
    Check(route_.Solve());
    result_ = As<RZTraversalResult>(Get(route_.context(), &IRZContext::get_Result));
  }

  bool Inside(const Geometry& polygon, char letter) const {
    return Contains(polygon, *Town().PointOf(Town().At(letter)));
  }

  Analysis route_;
  Ref<RZTraversalResult> result_;
};

TEST_F(RouteTraversal, TheRouteGetsABandAlongItsStreet) {
  // The fields are the cost of an edge, the cost accumulated up to its end, and the partition that
  // serves as the facility.
  const auto data = allocation::ReadTraversalResult(*result_, {L"Attr_Minutes", L"Cumul_Minutes", L"RouteID"});
  // One row for each of the streets AB, BC, CD and DE.
  ASSERT_EQ(data->rows.size(), 4u);
  GeneratorSettings settings;
  settings.trim_metres = 40;
  settings.rings = false;
  AllocationPolygonGenerator generator;
  // Asks for breaks 2 and 4 of partition 1, the only route.
  const auto polygons = generator.CreatePolygons(data->input, std::vector<AccumulationRanges>{{1, {2, 4}}}, settings);
  ASSERT_EQ(polygons.size(), 2u);
  // The generator returns the largest break first, though the breaks are given in rising order.
  EXPECT_EQ(polygons[0].value, 4);
  EXPECT_EQ(polygons[0].facility_id, 1);
  // B, C and D cost 1, 2 and 3, all under the break of 4. The row below is 100 m away, well beyond
  // the trim of 40 m.
  for (char on : std::string("BCD")) EXPECT_TRUE(Inside(*polygons[0].polygon, on)) << on;
  for (char off : std::string("FGHIJ")) EXPECT_FALSE(Inside(*polygons[0].polygon, off)) << off;
  // For the break of 2, B at cost 1 is inside and D at cost 3 outside. C costs exactly 2 and lies
  // on the contour, so it isn't checked.
  EXPECT_TRUE(Inside(*polygons[1].polygon, 'B'));
  EXPECT_FALSE(Inside(*polygons[1].polygon, 'D'));
  // A band about 2 x 40 m wide along the 400 m of the street.
  EXPECT_NEAR(polygons[0].polygon->Area(), 400 * 80, 400 * 20);
}

// An empty field name and an unknown one both throw. A partition field that exists but holds
// doubles has an error code of its own, which callers can tell apart.
TEST_F(RouteTraversal, FieldsMustBeThereAndThePartitionAnInteger) {
  EXPECT_THROW(allocation::ReadTraversalResult(*result_, {L"", L"Cumul_Minutes", {}}), HrException);
  EXPECT_THROW(allocation::ReadTraversalResult(*result_, {L"Attr_Minutes", L"Cumul_Nothing", {}}), HrException);
  try {
    allocation::ReadTraversalResult(*result_, {L"Attr_Minutes", L"Cumul_Minutes", L"Cumul_Minutes"});
    ADD_FAILURE();
  } catch (const HrException& error) {
    // HRESULT is signed, while the literal is unsigned because of its high bit. The cast lets the
    // two compare without a sign mismatch.
    EXPECT_EQ(static_cast<uint32_t>(error.Code()), 0x80045013u);
  }
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST_F(RouteTraversal, LinesReadThePiecesOfEachEdgeRow) {
  std::vector<std::wstring> warnings;
  const allocation::TraversedEdgePieces pieces(*result_, {L"Attr_Minutes", L"Cumul_Minutes", L"RouteID"}, warnings);
  EXPECT_TRUE(warnings.empty());
  double total = 0;
  for (const Row& row : result_->ElementClass(ElementType::kEdge)->Search()) {
    const int32_t id = row.Id32();
    // With a single route each edge is traversed once, so Find and Get with index 0 must give the
    // same piece.
    ASSERT_EQ(pieces.Count(id), 1u);
    const auto piece = pieces.Find(id);
    ASSERT_TRUE(piece);
    EXPECT_NEAR(piece->to_cost - piece->from_cost, 1, 1e-9);
    EXPECT_EQ(pieces.Get(id, 0).to_cost, piece->to_cost);
    // Index 1 is one past the only piece: Get throws, whereas Find and Count answer an unknown id
    // with an empty value and 0.
    EXPECT_THROW(pieces.Get(id, 1), HrException);
    total = std::max(total, piece->to_cost);
  }
  // The largest end cost is that of the whole route, four blocks of a minute each.
  EXPECT_NEAR(total, 4, 1e-9);
  EXPECT_FALSE(pieces.Find(999));
  EXPECT_EQ(pieces.Count(999), 0u);
  // The street is exactly 400 m long, so a larger width shows that the extent has a margin.
  EXPECT_GT(pieces.Extent().Width(), 400);
}

TEST_F(RouteTraversal, RowsWithoutACostOrPartitionAreLeftOut) {
  // Each row loses one value: read as 0, it would make a piece that costs nothing, or one of no facility.
  Table& edges = *result_->ElementClass(ElementType::kEdge);
  // The ids are gathered first, so that no search is open over the table while its rows are
  // stored.
  std::vector<int32_t> ids;
  for (const Row& row : edges.Search()) ids.push_back(row.Id32());
  ASSERT_EQ(ids.size(), 4u);
  // Row k loses field k. The fourth row stays whole, as proof that the reading still works on the
  // changed table.
  const wchar_t* emptied[] = {L"Cumul_Minutes", L"Attr_Minutes", L"RouteID"};
  for (size_t k = 0; k < std::size(emptied); ++k) {
    const Ref<Row> row = edges.GetRow(ids[k]);
    row->Set(emptied[k], Variant::Null());
    row->Store();
  }
  std::vector<std::wstring> warnings;
  const allocation::TraversedEdgePieces pieces(*result_, {L"Attr_Minutes", L"Cumul_Minutes", L"RouteID"}, warnings);
  for (size_t k = 0; k < std::size(emptied); ++k) EXPECT_EQ(pieces.Count(ids[k]), 0u) << ToUtf8(emptied[k]);
  ASSERT_EQ(pieces.Count(ids[3]), 1u);
  // The emptied rows next to it don't disturb the cost of the piece that remains.
  EXPECT_NEAR(pieces.Get(ids[3], 0).to_cost - pieces.Get(ids[3], 0).from_cost, 1, 1e-9);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

// With follow_edge_shapes the streets that the route didn't take enter the surface too, at a cost
// above the cutoff, so that the contour has to turn back before them.
TEST_F(RouteTraversal, AlongTheShapesTheUnreachedStreetsAreWalls) {
  const auto data = allocation::ReadTraversalResult(*result_, {L"Attr_Minutes", L"Cumul_Minutes", L"RouteID"});
  GeneratorSettings settings;
  // Without a trim, nothing but the costs on the surface limits the polygon, and the effect of the
  // walls shows by itself.
  settings.trim_metres = 0;
  settings.rings = false;
  settings.follow_edge_shapes = true;
  AllocationPolygonGenerator generator;
  const auto polygons = generator.CreatePolygons(data->input, std::vector<AccumulationRanges>{{1, {4}}}, settings);
  ASSERT_EQ(polygons.size(), 1u);
  for (char on : std::string("BCD")) EXPECT_TRUE(Inside(*polygons[0].polygon, on)) << on;
  // The row below is walled off at 1.2 times the cutoff: the polygon ends before it.
  for (char off : std::string("FGHIJKLMNO")) EXPECT_FALSE(Inside(*polygons[0].polygon, off)) << off;
  // The next row is 100 m below the street, and the polygon must stop short of it.
  EXPECT_LT(polygons[0].polygon->Bounds().ymax - polygons[0].polygon->Bounds().ymin, 200);
  // Nothing else changes between the two runs, so the difference in area comes from this setting.
  settings.follow_edge_shapes = false;
  const auto straight = generator.CreatePolygons(data->input, std::vector<AccumulationRanges>{{1, {4}}}, settings);
  // Straight pieces alone leave the unreached streets out of the surface, and the contour runs far over them.
  ASSERT_EQ(straight.size(), 1u);
  EXPECT_LT(polygons[0].polygon->Area(), straight[0].polygon->Area() / 10);
}

TEST(AllocationShapes, UnreachedIntervalsAreWhatNoPieceCovers) {
  TraversalEdgeRecord a, b;
  a.from_position = 0.2, a.to_position = 0.5;
  b.from_position = 1, b.to_position = 0.8;
  const std::vector pieces{a, b};
  using Interval = std::pair<double, double>;
  EXPECT_THAT(allocation::ComputeUnreachedIntervals(pieces),
              testing::UnorderedElementsAre(Interval{0, 0.2}, Interval{0.5, 0.8}));
  // Only the end is set: the piece covers the whole edge because from_position is 0 by default,
  // and no interval is left.
  EXPECT_TRUE(allocation::ComputeUnreachedIntervals(std::vector{[] {
                TraversalEdgeRecord whole;
                whole.to_position = 1;
                return whole;
              }()})
                  .empty());
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST(AllocationObjects, TheEnumeratorHandsOutWhatWasAddedInOrder) {
  const auto polygons = Make<EnumAllocationPolygon>();
  Ref<IAllocationPolygon> next;
  EXPECT_EQ(Get(polygons, &IEnumAllocationPolygon::get_Count), 0);
  // At the end Next returns S_FALSE, which is a success code, so a caller must compare with S_OK
  // rather than test for failure.
  EXPECT_EQ(polygons->Next(&next), S_FALSE);
  EXPECT_FALSE(next);
  // A polygon is required. The refused call leaves nothing behind, as the first one handed out
  // below is that of value 3.
  EXPECT_EQ(polygons->Add(nullptr, 1, Variant::Null()), E_INVALIDARG);
  for (double value : {3.0, 2.0, 1.0}) {
    Check(polygons->Add(MakeEnvelope({0, 0, value, value}).get(), value, Variant(int32_t{7})));
  }
  // The second round shows that Reset goes back to the first polygon once the end has been
  // reached.
  for (int round = 0; round < 2; ++round) {
    for (double value : {3.0, 2.0, 1.0}) {
      ASSERT_EQ(polygons->Next(&next), S_OK);
      EXPECT_EQ(Get(next, &IAllocationPolygon::get_Value), value);
      EXPECT_EQ(Get(next, &IAllocationPolygon::get_FacilityID).ToInt32(), 7);
    }
    EXPECT_EQ(polygons->Next(&next), S_FALSE);
    Check(polygons->Reset());
  }
  const auto ranges = Make<PartitionAccumulationRanges>();
  // A new object has no ranges until putref_Ranges is called, and the getter then gives null.
  EXPECT_FALSE(Get(ranges, &IPartitionAccumulationRanges::get_Ranges));
}

TEST_F(RouteTraversal, TheGeneratorObjectFillsTheEnumerator) {
  const auto ranges = Make<PartitionAccumulationRanges>();
  Check(ranges->put_PartitionID(1));
  Check(ranges->putref_Ranges(Make<DoubleArray>(std::vector{2.0, 4.0}).get()));
  // No edge of the route belongs to partition 5, so these ranges can't give a polygon and must
  // lead to a warning instead.
  const auto missing = Make<PartitionAccumulationRanges>();
  Check(missing->put_PartitionID(5));
  Check(missing->putref_Ranges(Make<DoubleArray>(std::vector{4.0}).get()));
  AllocationPolygonRequest request{.attribute_cost_field = L"Attr_Minutes",
                                   .cumulative_cost_field = L"Cumul_Minutes",
                                   .partition_field = L"RouteID",
                                   .trim_distance = 40,
                                   .facility_names = {L"Route"},
                                   .facility_ids = {5},
                                   .accumulation_ranges = {ranges, missing},
                                   .rings = false,
                                   .facility_class_name = L"Routes"};
  // The qualifier is needed: the using declaration above makes the plain name mean the generator
  // in kovu::allocation, not this object.
  const auto generator = Make<kovu::AllocationPolygonGenerator>();
  const auto messages = Make<Messages>();
  bool warned = false;
  Ref<IEnumAllocationPolygon> polygons;
  Check(generator->CreatePolygons(result_.get(), request, messages.get(), &warned, &polygons));
  // Both polygons come from partition 1, one for each break. Partition 5 adds none, but it doesn't
  // fail the call either.
  EXPECT_EQ(Get(polygons, &IEnumAllocationPolygon::get_Count), 2);
  Ref<IAllocationPolygon> first;
  Check(polygons->Next(&first));
  EXPECT_EQ(Get(first, &IAllocationPolygon::get_Value), 4);
  EXPECT_EQ(Get(first, &IAllocationPolygon::get_FacilityID).ToInt32(), 1);
  EXPECT_TRUE(warned);
  // One message for the one partition without pieces.
  EXPECT_EQ(messages->size(), 1u);

  request.accumulation_ranges.clear();
  EXPECT_EQ(
      static_cast<uint32_t>(generator->CreatePolygons(result_.get(), request, messages.get(), &warned, &polygons)),
      0x80045012u);
  // The ranges are still empty here, so E_POINTER rather than the code above shows that the output
  // pointers are checked first.
  EXPECT_EQ(generator->CreatePolygons(result_.get(), request, messages.get(), nullptr, &polygons), E_POINTER);
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST_F(RouteTraversal, ACancelledGeneratorObjectKeepsThePolygonsMadeBeforeIt) {
  // The route twice: where polygons may overlap, a cancel while the second is built keeps the polygons of the first in
  // the enumerator. Exclusive polygons are made only by the clipping at the end, so a cancel keeps none.
  std::vector<Ref<IPartitionAccumulationRanges>> ranges;
  // Both entries name partition 1, so each gives the same two polygons and a complete run has
  // four.
  for (int k = 0; k < 2; ++k) {
    const auto route = Make<PartitionAccumulationRanges>();
    Check(route->put_PartitionID(1));
    Check(route->putref_Ranges(Make<DoubleArray>(std::vector{2.0, 4.0}).get()));
    ranges.push_back(route);
  }
  for (const auto& [overlapping, kept] : {std::pair{true, 2}, std::pair{false, 0}}) {
    SCOPED_TRACE(overlapping ? "overlapping" : "exclusive");
    int32_t whole = 0;
    int32_t kept_on_cancel = 0;
    int cancels = 0;
    // Each pass lets the generator get one poll further before the cancel, until a run finishes.
    // The bound keeps a generator that never finishes from looping for ever.
    for (int answers = 0; answers < 1000; ++answers) {
      const auto stop = Make<StopAfter>(answers);
      AllocationPolygonRequest request{.attribute_cost_field = L"Attr_Minutes",
                                       .cumulative_cost_field = L"Cumul_Minutes",
                                       .overlapping = overlapping,
                                       .partition_field = L"RouteID",
                                       .trim_distance = 40,
                                       .accumulation_ranges = ranges,
                                       .rings = false,
                                       .track_cancel = stop.get()};
      const auto generator = Make<kovu::AllocationPolygonGenerator>();
      bool warned = false;
      Ref<IEnumAllocationPolygon> polygons;
      const HRESULT hr = generator->CreatePolygons(result_.get(), request, Make<Messages>().get(), &warned, &polygons);
      // Read before the result is checked, because the enumerator is handed out on E_ABORT as
      // well.
      const int32_t count = Get(polygons, &IEnumAllocationPolygon::get_Count);
      if (hr == S_OK) {
        whole = count;
        break;
      }
      ASSERT_EQ(hr, E_ABORT);
      ++cancels;
      // Early cancels keep nothing, so the largest count over all passes is what matters.
      kept_on_cancel = std::max(kept_on_cancel, count);
    }
    // Stays 0 if no pass finished, so this also catches a loop that ran out.
    EXPECT_EQ(whole, 4);
    // With fewer cancels the count kept would say little about the moments in between.
    EXPECT_GT(cancels, 1);
    // Two are the complete set of the first route: a cancel never leaves part of the second.
    EXPECT_EQ(kept_on_cancel, kept);
  }
}

TEST_F(RouteTraversal, TheGeneratorObjectServesTheLines) {
  const auto generator = Make<kovu::AllocationPolygonGenerator>();
  const auto messages = Make<Messages>();
  bool warned = false;
  Envelope extent;
  // Has to come first, as it reads the pieces that FindEdgePiece, GetEdgePieceCount and
  // GetEdgePiece look up.
  Check(generator->PrepareForLines(result_.get(), L"Attr_Minutes", L"Cumul_Minutes", L"RouteID", &warned,
                                   messages.get(), &extent));
  EXPECT_FALSE(warned);
  EXPECT_GT(extent.Width(), 400);
  int32_t first = 0;
  for (const Row& row : result_->ElementClass(ElementType::kEdge)->Search()) {
    first = row.Id32();
    break;
  }
  // Starts at the opposite of the expected answer, so that a call which doesn't write it fails the
  // test. The costs start at equal values for the same reason.
  bool not_found = true;
  double from = -1, to = -1, from_cost = -1, to_cost = -1;
  Check(generator->FindEdgePiece(first, &not_found, &from, &to, &from_cost, &to_cost));
  EXPECT_FALSE(not_found);
  EXPECT_NEAR(to_cost - from_cost, 1, 1e-9);
  EXPECT_EQ(Get(generator, &IAllocationPolygonGeneratorImpl::GetEdgePieceCount, first), 1);
  // An index past the last piece comes back as an error code here, where TraversedEdgePieces
  // throws.
  EXPECT_EQ(generator->GetEdgePiece(first, 1, &from, &to, &from_cost, &to_cost), E_INVALIDARG);
  // An unknown edge isn't an error: the call succeeds and says so through not_found.
  Check(generator->FindEdgePiece(999, &not_found, &from, &to, &from_cost, &to_cost));
  EXPECT_TRUE(not_found);
}

}  // namespace
}  // namespace kovu::test
