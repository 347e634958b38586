/*
 * Exercises the building blocks of dissolving edges one by one: joining polylines, measuring them,
 * storing chains, listing which original edge went where, hashing street names, and moving turn
 * and landmark rows onto the dissolved edges. The tests of geometry, files and hashing build their
 * input inline. The remapping tests share a fixture with an in-memory workspace and fixed
 * mappings: rows go into an input table, are copied to an output table with the same fields, and
 * are compared there. Positions are fractions of an edge, so expected values come from linear
 * interpolation between the two ends of a mapping.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/com/error.h"
#include "platform/store/catalog.h"
#include "travexor/netdata/dissolve/chain_file.h"
#include "travexor/netdata/dissolve/edge_mappings.h"
#include "travexor/netdata/dissolve/edge_merge.h"
#include "travexor/netdata/dissolve/edge_reference_remap.h"
#include "travexor/netdata/dissolve/undissolvable_junctions.h"

namespace kovu {
namespace {

// Keeps x and y alone, so a test that cares about measures has to look at the vertices itself.
// Boundaries between parts do not show in the result either.
std::vector<std::pair<double, double>> PointsOf(const Geometry& line) {
  std::vector<std::pair<double, double>> points;
  for (const Vertex& vertex : line.Vertices()) points.emplace_back(vertex.x, vertex.y);
  return points;
}

TEST(JoinPolylines, MeetsTheLinesWhereverTheyTouchAndLeavesThemAlone) {
  const Ref<Geometry> a = MakePolyline({{0, 0}, {1, 0}, {2, 0}});
  const Ref<Geometry> b = MakePolyline({{5, 0}, {4, 0}, {3, 0}, {2, 0}});
  // b ends where a ends, so b is reversed: 3 + 4 points that share one give 6.
  const Ref<Geometry> joined = JoinPolylines(*a, *b, 0.01);
  // Comparing the whole list fixes the order as well as the count: a keeps its direction, and the
  // shared point (2, 0) appears once.
  EXPECT_EQ(PointsOf(*joined),
            (std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
  // b still starts at x = 5, so the reversal must not reach the line that was passed in.
  EXPECT_EQ(b->FromPoint().x, 5);
  // a starts where b starts: a is reversed.
  EXPECT_EQ(PointsOf(*JoinPolylines(*b->Copy(), *MakePolyline({{5, 0}, {5, 1}}), 0.01)).back(),
            (std::pair<double, double>{5, 1}));
}

// Vertices are given as x, y, z, m, with kNoOrdinate in the place of z. The join happens at the
// last part of a, which b extends, while the first part stays as it is: 2 vertices there and 2 + 2
// - 1 = 3 in the second part make 5.
TEST(JoinPolylines, KeepsMeasuresAndFurtherParts) {
  Ref<Geometry> a = MakePolyline({{0, 0, kNoOrdinate, 0}, {1, 0, kNoOrdinate, 10}});
  a->SetHasM(true);
  a->AddPart(std::vector<Vertex>{{0, 5, kNoOrdinate, 20}, {0, 6, kNoOrdinate, 30}});
  // The second part of a ends at (0, 6), where b begins.
  Ref<Geometry> b = MakePolyline({{0, 6, kNoOrdinate, 30}, {0, 7, kNoOrdinate, 40}});
  b->SetHasM(true);
  const Ref<Geometry> joined = JoinPolylines(*a, *b, 0.01);
  EXPECT_TRUE(joined->HasM());
  EXPECT_EQ(joined->PartCount(), 2u);
  // The last vertex comes from b, so 40 shows that measures travel with the points of both inputs.
  EXPECT_EQ(joined->Vertices().back().m, 40);
  EXPECT_EQ(joined->VertexCount(), 5u);
}

// Coordinates in degrees must still give metres: one degree on the equator is 6378137 * pi / 180,
// about 111319.49, where std::acos(-1) supplies pi.
TEST(EdgeMeasure, GeographicLengthsFollowGreatCircles) {
  const EdgeMeasure measure(SpatialReference::FromCode(4326));
  // One degree of longitude on the equator.
  EXPECT_NEAR(measure.Meters(*MakePolyline({{0, 0}, {1, 0}})), 6378137.0 * std::acos(-1) / 180, 1e-6);
  // Projected coordinates are measured in the plane instead: the square root of 30 * 30 + 40 * 40
  // is 50.
  const EdgeMeasure projected(SpatialReference::FromCode(32632));
  EXPECT_DOUBLE_EQ(projected.Meters(*MakePolyline({{0, 0}, {30, 40}})), 50);
}

// The size check pins the stored layout, 28 bytes for a chain of two, so a change of format shows
// even if writer and reader change together. At the end of the stream the reader returns an empty
// chain instead of throwing, which is how a reading loop can tell that it is done.
TEST(ChainFile, ReadsBackWhatWasWritten) {
  std::stringstream file;
  const FeatureChain chain{{7, true, 1, 2}, {9, false, 3, 2}};
  WriteChain(file, chain);
  EXPECT_EQ(file.str().size(), 4u + 24u);
  ChainFileReader reader(file);
  EXPECT_EQ(reader.ReadNext(), chain);
  EXPECT_TRUE(reader.ReadNext().empty());
}

// The unmerged edge 3 is added first yet written last, and 4 precedes 9 although it was added
// after it. Thirds are rounded to 0.333 and 0.667, while whole positions keep one decimal. An edge
// without an entry in the ID map still gets its last comma, so each row has five columns.
TEST(EdgeMappings, FileLinesGiveThreeDecimalsAndMergedMembersFirst) {
  EdgeMappings mappings;
  mappings.AddSingle(3, 2);
  mappings.AddMerged({9, 1, 1.0 / 3, 2.0 / 3});
  mappings.AddMerged({4, 1, 0, 1.0 / 3});
  std::ostringstream file;
  mappings.WriteCsv(file, {{4, "{A}"}});
  EXPECT_EQ(file.str(),
            "OriginalOID,DissolvedOID,FromPosition,ToPosition,FeatID\r\n4,1,0.0,0.333,{A}\r\n9,1,0.333,0.667,\r\n"
            "3,2,0.0,1.0,\r\n");
  EXPECT_EQ(mappings.Find(9)->dissolved, 1);
  EXPECT_EQ(mappings.Find(5), nullptr);
}

// Each character is added after multiplying the sum so far by 37, so order counts: "AB" gives 65 *
// 37 + 66 = 2471, whereas "BA" would give 2507.
TEST(StreetNameHash, MultipliesBy37) {
  EXPECT_EQ(StreetNameHash(L""), 0u);
  EXPECT_EQ(StreetNameHash(L"AB"), 65u * 37 + 66);
}

class EdgeReferenceRemap : public ::testing::Test {
 protected:
  // Edges 10 and 11 cover the same stretch of edge 1 in opposite directions; a from position above
  // the to position marks 11 as reversed. A position p on a member becomes from + p * (to - from).
  // Edge 12 became edge 2 on its own, so its positions do not change.
  EdgeReferenceRemap() {
    mappings_.AddMerged({10, 1, 0.25, 0.6});
    mappings_.AddMerged({11, 1, 0.6, 0.25});
    mappings_.AddSingle(12, 2);
  }

  Ref<Table> MakeTable(const std::wstring& name, const std::vector<std::pair<const wchar_t*, FieldType>>& fields) {
    TableDefinition definition{.name = name, .fields = {MakeIdField()}};
    for (const auto& [field, type] : fields) definition.fields.push_back({field, type});
    return workspace_->CreateTable(definition);
  }

  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  EdgeMappings mappings_;
};

TEST_F(EdgeReferenceRemap, TurnsMoveOntoTheDissolvedEdges) {
  const std::vector<std::pair<const wchar_t*, FieldType>> fields = {
      {L"Edge1End", FieldType::kString}, {L"Edge1FCID", FieldType::kInteger}, {L"Edge1FID", FieldType::kInteger},
      {L"Edge1Pos", FieldType::kDouble}, {L"Edge2FCID", FieldType::kInteger}, {L"Edge2FID", FieldType::kInteger},
      {L"Edge2Pos", FieldType::kDouble}, {L"Banned", FieldType::kInteger}};
  const Ref<Table> input = MakeTable(L"In", fields);
  const Ref<Table> output = MakeTable(L"Out", fields);
  struct Case {
    Variant fcid;
    int32_t first;
    double position;
    int32_t second;
    // Expected:
    int32_t first_out;
    double position_out;
    const wchar_t* end_out;
    int32_t second_out;
  };
  // Halfway along edge 10 is 0.25 + 0.5 * 0.35 = 0.425, and halfway along 11 is 0.6 - 0.5 * 0.35,
  // the same point, but there the end flag turns from Y to N. In the third row edge 10 stays 10
  // although it has a mapping, because the empty first reference stops the remapping of that row.
  // In the last row edge 99 comes out as 0 with its position and end kept, and the second
  // reference still moves to 2.
  const Case cases[] = {
      {1, 10, 0.5, 11, 1, 0.425, L"Y", 1},                // both members of one dissolved edge
      {1, 11, 0.5, 10, 1, 0.425, L"N", 1},                // the first edge was reversed
      {Variant::Null(), 11, 0.5, 10, 11, 0.5, L"Y", 10},  // an empty reference, and all after it, stay
      {1, 99, 0.5, 12, 0, 0.5, L"Y", 2},                  // in no mapping; written unchanged
  };
  for (const Case& c : cases) {
    input->Insert({{L"Edge1End", L"Y"},
                   {L"Edge1FCID", c.fcid},
                   {L"Edge1FID", c.first},
                   {L"Edge1Pos", c.position},
                   {L"Edge2FCID", 1},
                   {L"Edge2FID", c.second},
                   {L"Edge2Pos", 0.5},
                   {L"Banned", 1}});
  }
  // 77 is the class ID that remapped references receive in place of 1; the checks after the loop
  // look for it in the first row and for a null in the third.
  CopyRowsWithEdgeRemapping(*input, *output, 77, TurnReferences(*input), mappings_);
  ASSERT_EQ(output->RowCount(), 4);
  // Object IDs count from 1 in order of insertion, hence cases[id - 1].
  for (int64_t id = 1; id <= 4; ++id) {
    SCOPED_TRACE(id);
    const Case& c = cases[id - 1];
    const Ref<Row> row = output->GetRow(id);
    EXPECT_EQ(row->Int(row->FindField(L"Edge1FID")), c.first_out);
    EXPECT_NEAR(row->Double(row->FindField(L"Edge1Pos")), c.position_out, 1e-12);
    EXPECT_EQ(row->Text(row->FindField(L"Edge1End")), c.end_out);
    EXPECT_EQ(row->Int(row->FindField(L"Edge2FID")), c.second_out);
    EXPECT_EQ(row->Int(row->FindField(L"Banned")), 1);
  }
  EXPECT_EQ(output->GetRow(1)->Int(output->FindField(L"Edge1FCID")), 77);
  EXPECT_TRUE(output->GetRow(3)->IsNull(output->FindField(L"Edge1FCID")));
}

TEST_F(EdgeReferenceRemap, LandmarksOnAReversedMemberChangeSides) {
  const std::vector<std::pair<const wchar_t*, FieldType>> fields = {{L"Edge1FCID", FieldType::kInteger},
                                                                    {L"Edge1FID", FieldType::kInteger},
                                                                    {L"Edge1FrmPos", FieldType::kDouble},
                                                                    {L"Edge1ToPos", FieldType::kDouble},
                                                                    {L"Side", FieldType::kInteger}};
  const Ref<Table> input = MakeTable(L"Landmarks", fields);
  const Ref<Table> output = MakeTable(L"LandmarksOut", fields);
  input->Insert({{L"Edge1FCID", 1}, {L"Edge1FID", 11}, {L"Edge1FrmPos", 0.2}, {L"Edge1ToPos", 0.4}, {L"Side", 1}});
  // Against the member, so along the dissolved edge: the order of the positions follows.
  input->Insert({{L"Edge1FCID", 1}, {L"Edge1FID", 11}, {L"Edge1FrmPos", 0.75}, {L"Edge1ToPos", 0.25}, {L"Side", 2}});
  // The description is built by hand here: one reference with two positions, and a side field that
  // swaps 1 and 2 where the turn rows swap Y and N.
  const EdgeReferenceTable kind{.references = {{L"Edge1FCID", L"Edge1FID", L"Edge1FrmPos", L"Edge1ToPos"}},
                                .directed_field = L"Side",
                                .directed_kind = DirectedField::kSide};
  CopyRowsWithEdgeRemapping(*input, *output, 77, kind, mappings_);
  const Ref<Row> row = output->GetRow(1);
  EXPECT_EQ(row->Int(row->FindField(L"Side")), 2);
  // Edge 11 runs from 0.6 down to 0.25, so 0.2 becomes 0.6 - 0.2 * 0.35 = 0.53 and 0.4 becomes
  // 0.46. The two are not sorted afterwards: their order tells the direction.
  EXPECT_NEAR(row->Double(row->FindField(L"Edge1FrmPos")), 0.53, 1e-12);
  EXPECT_NEAR(row->Double(row->FindField(L"Edge1ToPos")), 0.46, 1e-12);
  const Ref<Row> against = output->GetRow(2);
  EXPECT_EQ(against->Int(against->FindField(L"Side")), 1);
  // 0.6 - 0.75 * 0.35 = 0.3375 and 0.6 - 0.25 * 0.35 = 0.5125, now in ascending order.
  EXPECT_NEAR(against->Double(against->FindField(L"Edge1FrmPos")), 0.3375, 1e-12);
  EXPECT_NEAR(against->Double(against->FindField(L"Edge1ToPos")), 0.5125, 1e-12);
}

}  // namespace
}  // namespace kovu
