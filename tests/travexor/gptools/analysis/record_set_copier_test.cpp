// The field-by-field copies between a layer's classes and a fleet job's record sets.

#include "travexor/gptools/analysis/solve/record_set_copier.h"

#include <gtest/gtest.h>

#include "platform/com/ole_date.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::test {
namespace {

double Day(int year, int month, int day, int hour = 0, int minute = 0) {
  return OleDate::FromCivil({.year = year, .month = month, .day = day, .hour = hour, .minute = minute})->days;
}

/// Friday 2024-05-10.
const LocalDate kFriday{5, static_cast<int32_t>(Day(2024, 5, 10))};

TEST(WeekdayOnlyDates, BecomeTheFirstSuchDayFromTodayOnAtTheirTimeOfDay) {
  const struct {
    double date;
    double expected;
  } cases[] = {
      {Day(1990, 1, 3, 10, 30), Day(2024, 5, 15, 10, 30)},  // a Wednesday
      {Day(1990, 1, 5, 8), Day(2024, 5, 10, 8)},            // a Friday: today itself
      {Day(1990, 1, 7, 23), Day(2024, 5, 12, 23)},          // a Sunday
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(IsWeekdayOnlyDate(c.date));
    EXPECT_NEAR(ResolveWeekdayOnlyDate(kFriday, c.date), c.expected, 1e-9);
  }
  for (double date : {Day(1990, 1, 8), Day(1989, 12, 31), Day(2024, 5, 6)}) EXPECT_FALSE(IsWeekdayOnlyDate(date));
}

TEST(KeyWhereClause, QuotesTextsAndDoublesTheirQuotes) {
  EXPECT_EQ(BuildKeyWhereClause(L"Name", std::wstring(L"R1")), L"Name='R1'");
  EXPECT_EQ(BuildKeyWhereClause(L"Name", std::wstring(L"O'Hara")), L"Name='O''Hara'");
  EXPECT_EQ(BuildKeyWhereClause(L"ObjectID", 17), L"ObjectID=17");
}

class Copier : public testing::Test {
 protected:
  Ref<Table> MakeTable(const std::wstring& name, std::vector<Field> fields) {
    return workspace_->CreateTable(TableDefinition{.name = name, .fields = std::move(fields)});
  }
  static Field Text(const wchar_t* name) { return Field{.name = name, .type = FieldType::kString}; }
  static Field Number(const wchar_t* name) { return Field{.name = name, .type = FieldType::kDouble}; }
  static Field Integer(const wchar_t* name) { return Field{.name = name, .type = FieldType::kInteger}; }
  static Field Date(const wchar_t* name) { return Field{.name = name, .type = FieldType::kDate}; }

  /// The one row of `source` through the copier into a new row of `target`.
  static Ref<Row> CopyOne(RecordSetFieldCopier& copier, const RecordSetAccessor& source, RecordSetAccessor& target) {
    Ref<Row> row = source.OpenReadCursor()->Next();
    TargetRowHolder buffer = target.CreateInsertRow();
    copier.Apply(*row, buffer);
    return buffer.row;
  }

  const Ref<Workspace> workspace_ = CreateMemoryWorkspace();
};

TEST_F(Copier, PacksAndUnpacksQuantitiesInThePlainNumberFormat) {
  const Ref<Table> local = MakeTable(
      L"Local", {Number(L"Q_1"), Number(L"Q_2"), Number(L"Q_3"), Number(L"Q_4"), Number(L"Q_5"), Text(L"Codes")});
  const Ref<Table> service = MakeTable(L"Service", {Text(L"Quantities"), Integer(L"ViolatedConstraints")});
  local->Insert({{L"Q_1", 7.0}, {L"Q_3", 2.5}});
  service->Insert({{L"Quantities", std::wstring(L"3 4.5")}, {L"ViolatedConstraints", int32_t{(1 << 0) | (1 << 10)}}});
  RecordSetAccessor locals(local), services(service);

  RecordSetFieldCopier pack(services, locals, std::nullopt);
  pack.AddPackedList(L"Quantities", {L"Q_1", L"Q_2", L"Q_3", L"Q_4", L"Q_5"});
  EXPECT_EQ(CopyOne(pack, locals, services)->Text(services.FindFieldIndex(L"Quantities")), L"7 0 2.5");

  const std::vector<std::wstring> numbered{L"Q_1", L"Q_2", L"Q_3", L"Q_4", L"Q_5"};
  const Ref<Table> codes = MakeTable(L"Codes", {Integer(L"ViolatedConstraint_1"), Integer(L"ViolatedConstraint_2"),
                                                Integer(L"ViolatedConstraint_3"), Integer(L"ViolatedConstraint_4")});
  RecordSetAccessor unpacked(local), constraints(codes);
  RecordSetFieldCopier unpack(unpacked, services, std::nullopt);
  unpack.AddUnpackedList(numbered, L"Quantities");
  const Ref<Row> row = CopyOne(unpack, services, unpacked);
  EXPECT_EQ(row->Value(L"Q_1").ToDouble(), 3.0);
  EXPECT_EQ(row->Value(L"Q_2").ToDouble(), 4.5);
  for (const wchar_t* empty : {L"Q_3", L"Q_4", L"Q_5"}) EXPECT_TRUE(row->IsNull(row->FindField(empty))) << empty;

  RecordSetFieldCopier decode(constraints, services, std::nullopt);
  decode.AddViolatedConstraintFields();
  const Ref<Row> decoded = CopyOne(decode, services, constraints);
  EXPECT_EQ(decoded->Value(L"ViolatedConstraint_1").ToInt32(), 10);
  EXPECT_EQ(decoded->Value(L"ViolatedConstraint_2").ToInt32(), 0);
  EXPECT_TRUE(decoded->IsNull(decoded->FindField(L"ViolatedConstraint_3")));
}

TEST_F(Copier, CopiesByNameResolvesWeekdaysAndTranslatesKeysThroughTheirOwner) {
  const Ref<Table> source = MakeTable(
      L"Source", {Text(L"Name"), Date(L"TimeWindowStart"), Integer(L"RouteID"), Number(L"Additional"), Text(L"Extra")});
  const Ref<Table> target = MakeTable(L"Target", {Text(L"Name"), Date(L"TimeWindowStart1"), Integer(L"RouteID"),
                                                  Number(L"Additional"), Text(L"Extra"), Text(L"Unrelated")});
  source->Insert({{L"Name", std::wstring(L"A")},
                  {L"TimeWindowStart", OleDate{Day(1990, 1, 3, 10, 30)}},
                  {L"RouteID", int32_t{12}},
                  {L"Additional", 2.0},
                  {L"Extra", std::wstring(L"kept")}});
  RecordSetAccessor from(source), to(target), routes(nullptr);
  routes.key_map[12] = 407;
  RecordSetFieldCopier copier(to, from, kFriday);
  copier.AddSameNameCopies({L"Name", L"Missing"});
  copier.AddCrossNameCopy(L"TimeWindowStart1", L"TimeWindowStart");
  copier.AddCrossNameCopy(L"Additional", L"Additional");
  copier.AddScaling(L"Additional", 60);
  copier.AddKeyRemapping(L"RouteID", routes);
  copier.AddRemainingSameNameCopies();
  const Ref<Row> row = CopyOne(copier, from, to);
  EXPECT_EQ(row->Text(row->FindField(L"Name")), L"A");
  EXPECT_NEAR(row->Value(L"TimeWindowStart1").ToDate().days, Day(2024, 5, 15, 10, 30), 1e-9);
  EXPECT_EQ(row->Value(L"RouteID").ToInt32(), 407);
  EXPECT_EQ(row->Value(L"Additional").ToDouble(), 120.0);
  EXPECT_EQ(row->Text(row->FindField(L"Extra")), L"kept");
  EXPECT_TRUE(row->IsNull(row->FindField(L"Unrelated")));
}

TEST_F(Copier, FindsTheFirstRowOfANameAndRecordsItsIdUnderTheSourceKey) {
  const Ref<Table> routes = MakeTable(L"Routes", {Text(L"Name"), Number(L"TotalTime")});
  for (int i = 0; i < 3; ++i) routes->Insert({{L"Name", std::wstring(i < 2 ? L"O'Hara" : L"B")}});
  RecordSetAccessor accessor(routes);
  TargetRowHolder found = accessor.FindRowForUpdate(L"Name", std::wstring(L"O'Hara"));
  ASSERT_TRUE(found);
  found.row->Set(L"TotalTime", 5.0);
  accessor.UpdateHeldRow(found, 70);
  EXPECT_EQ(accessor.key_map.at(70), found.row->Id32());
  EXPECT_EQ(routes->RowCount({.where = L"TotalTime=5"}), 1);
  EXPECT_FALSE(accessor.FindRowForUpdate(L"Name", std::wstring(L"C")));

  accessor.key_map.clear();
  accessor.BuildRowNumberIndex();
  const std::vector<int64_t> ids = routes->SelectIds();
  EXPECT_EQ(accessor.key_map.at(2), ids[1]);
}

}  // namespace
}  // namespace kovu::test
