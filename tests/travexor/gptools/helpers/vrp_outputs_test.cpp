/*
 * Checks the helpers that turn rows of the fleet classes into output values: quantities joined as
 * text, violation codes packed into a mask, and the rows of unassigned stops. The first two read a
 * single row through a list of field positions, which the fixture supplies from a table in memory.
 * The last runs over whole tables of orders and depots and is judged by the rows it leaves in the
 * output table. Nulls get the most attention, since each helper must tell a missing value from a
 * real one.
 */
#include "travexor/gptools/helpers/vrp_outputs.h"

#include <gmock/gmock.h>

#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::test {
namespace {

/// A row of nine numbered fields and four codes, as the fleet classes hold them.
class NumberedRow : public ::testing::Test {
 protected:
  NumberedRow() {
    std::vector<Field> fields;
    for (int k = 1; k <= 9; ++k) fields.push_back({Format(L"Q{}", k), FieldType::kDouble});
    for (int k = 1; k <= 4; ++k) fields.push_back({Format(L"V{}", k), FieldType::kInteger});
    table_ = CreateMemoryWorkspace()->CreateTable({L"Rows", std::move(fields)});
  }

  // Fields that are not named stay null, and the tests rely on it: an empty list gives a row of
  // nulls.
  Ref<Row> RowOf(std::initializer_list<std::pair<const wchar_t*, Variant>> values) const {
    const Ref<Row> row = table_->CreateRowBuffer();
    for (const auto& [name, value] : values) row->Set(name, value);
    return row;
  }
  // The helpers take positions and not names, and the order given here is the order in which they
  // read the fields.
  std::vector<int> Fields(std::initializer_list<const wchar_t*> names) const {
    std::vector<int> indexes;
    for (const wchar_t* name : names) indexes.push_back(table_->FindField(name));
    return indexes;
  }

  Ref<Table> table_;
};

TEST_F(NumberedRow, QuantitiesJoinInTheirOrderUntilTheFirstThatIsNoNumber) {
  const std::vector<int> three = Fields({L"Q1", L"Q2", L"Q3"});
  // Q3 is null, so the list stops after two values. Whole numbers are written without decimals:
  // 5.0 becomes "5".
  EXPECT_EQ(JoinQuantityValues(*RowOf({{L"Q1", 5.0}, {L"Q2", 2.5}}), three), L"5 2.5");
  // A null in the second ends the list, even with a value after it.
  EXPECT_EQ(JoinQuantityValues(*RowOf({{L"Q1", 5.0}, {L"Q3", 7.0}}), three), L"5");
  // A field that is absent is passed over, and the blank stands for its place.
  EXPECT_EQ(JoinQuantityValues(*RowOf({{L"Q2", 2.5}}), std::vector<int>{-1, table_->FindField(L"Q2")}), L" 2.5");
  // The null in Q1 ends the list before anything is written.
  EXPECT_EQ(JoinQuantityValues(*RowOf({}), three), L"");
}

TEST_F(NumberedRow, TheMaskHasTheBitOfEachCode) {
  const std::vector<int> codes = Fields({L"V1", L"V2", L"V3", L"V4"});
  // Code n sets bit n: 3 gives 8 and 11 gives 2048, together 2056. The two null codes add nothing.
  EXPECT_EQ(ViolatedConstraintsOf(*RowOf({{L"V1", 3}, {L"V2", 11}}), codes), 2056u);
  // Codes wrap at the 32 bits of the mask: 33 leaves 1, and bit 1 has the value 2.
  EXPECT_EQ(ViolatedConstraintsOf(*RowOf({{L"V1", 33}}), codes), 2u);
  EXPECT_EQ(ViolatedConstraintsOf(*RowOf({}), codes), 0u);
}

TEST(UnassignedStops, ARowWithoutAMapEntryOrAStatusIsNotGivenItsNeighboursValues) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  std::vector<Field> order_fields{
      {L"Name", FieldType::kString}, {L"Status", FieldType::kInteger}, {L"AssignmentRule", FieldType::kInteger}};
  for (int k = 1; k <= 4; ++k) order_fields.push_back({Format(L"ViolatedConstraint_{}", k), FieldType::kInteger});
  const Ref<Table> orders = workspace->CreateTable({L"Orders", order_fields});
  const Ref<Table> depots =
      workspace->CreateTable({L"Depots", {{L"Name", FieldType::kString}, {L"Status", FieldType::kInteger}}});
  std::vector<Field> output_fields{{L"Name", FieldType::kString},
                                   {L"ViolatedConstraints", FieldType::kInteger},
                                   {L"Status", FieldType::kInteger},
                                   {L"StopType", FieldType::kSmallInteger},
                                   {L"ORIG_FID", FieldType::kInteger}};
  for (int k = 1; k <= 4; ++k) output_fields.push_back({Format(L"ViolatedConstraint_{}", k), FieldType::kInteger});
  const Ref<Table> output = workspace->CreateTable({L"Unassigned", output_fields});

  orders->Insert({{L"Name", L"late"}, {L"Status", 5}, {L"AssignmentRule", 3}});
  orders->Insert({{L"Name", L"unknown"}, {L"AssignmentRule", 3}});
  orders->Insert({{L"Name", L"served"}, {L"Status", 0}});
  // Only the first order, "late", has an entry, so its ORIG_FID becomes 10. The second has none,
  // and the third is kept out by its status of 0.
  const auto ids = std::make_shared<const FeatureIdMap>(FeatureIdMap{{1, 10}});
  // The depots table is empty, so whatever reaches the output comes from the orders.
  WriteUnassignedStops(*orders, *depots, true, *output, ids);

  std::vector<std::wstring> names;
  for (const Row& row : output->Search()) {
    names.push_back(row.Text(output->FindField(L"Name")));
    const int orig_fid = output->FindField(L"ORIG_FID");
    if (names.back() == L"late") {
      EXPECT_EQ(row.Int(orig_fid), 10);
    } else {
      // "late" is written before this row, so a value carried over from it would show up here as
      // 10 where a null belongs.
      EXPECT_TRUE(row.IsNull(orig_fid)) << "ORIG_FID of " << testing::PrintToString(names.back());
    }
  }
  // No status is no sign of service; a null rule is no "Exclude".
  EXPECT_THAT(names, testing::ElementsAre(L"late", L"unknown"));
}

}  // namespace
}  // namespace kovu::test
