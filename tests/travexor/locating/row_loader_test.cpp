/*
 * Loads small in-memory tables through FillClassRowsFromFeatureSet and compares the rows that
 * arrive with expected text. A test builds source and target with TableOf, passes the options
 * under test in one initializer, and reads the target back through Listing, where a null shows as
 * nothing between commas. Object IDs count from 1 in the order of insertion, and the expected ID
 * maps and the GetRow(1) calls rest on that.
 */
#include "travexor/context/row_loader.h"

#include "platform/store/memory/plain_workspace.h"
#include "tests/travexor/locating/test_analysis.h"
#include "travexor/locating/class_field_map.h"

// The row loader is tested here, where there are field maps to give it.

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

constexpr FieldType kText = FieldType::kString;
constexpr FieldType kDouble = FieldType::kDouble;

Ref<Table> TableOf(std::vector<Field> fields) {
  return Make<InMemoryTable>(TableDefinition{L"Rows", std::move(fields)});
}

// An entry of the text reads target field, source field, default value, with # where there is no
// source or no default. "Extra # 4" fills Extra with 4 whatever the source holds.
Ref<RZClassFieldMap> MapOf(std::wstring_view text) {
  auto map = Make<RZClassFieldMap>();
  map->SetAsText(text);
  return map;
}

TEST(RowLoader, MatchesByNameAndConvertsValues) {
  const Ref<Table> source =
      TableOf({{L"Name", kText}, {L"Street Name", kText}, {L"Time", kDouble}, {L"Due", FieldType::kDate}, {L"Fixed"}});
  // This row fails the filter Fixed = 1, so source row 2 becomes target row 1, and the IDs stay
  // one apart.
  source->Insert({{L"Name", L"skipped"}, {L"Fixed", 0}});
  source->Insert({{L"Street Name", L"High Street"},
                  {L"Time", 90.0},
                  {L"Due", *OleDate::Parse(L"1990-01-03T10:00")},
                  {L"Fixed", 1}});
  source->Insert({{L"Name", L"A"}, {L"Fixed", 1}});
  source->Insert({{L"Fixed", 1}});
  const Ref<Table> target = TableOf({{L"Name", kText},
                                     {L"Street_Name", kText, 4},
                                     {L"Time", kDouble},
                                     {L"Due", FieldType::kDate},
                                     {.name = L"Fixed", .editable = false}});

  ObjectIdMap new_ids, source_ids;
  ASSERT_OK(FillClassRowsFromFeatureSet(target, source,
                                        {.source_to_new_ids = &new_ids,
                                         .new_to_source_ids = &source_ids,
                                         .unit_conversions = {{L"Time", {Units::kMinutes, Units::kHours}}},
                                         .filter = {.where = L"Fixed = 1"},
                                         .generate_names = true,
                                         .resolve_weekday_dates = true}));
  // Street_Name holds 4 characters, which cuts High Street to High, and 90 minutes become 1.5
  // hours. The generated names count the names made, not the rows: the third row is Item2 because
  // the second brought its own.
  EXPECT_THAT(Listing(*target, {L"Name", L"Street_Name", L"Time", L"Fixed"}),
              ElementsAre("Item1,High,1.5,", "A,,,", "Item2,,,"));
  EXPECT_THAT(new_ids, UnorderedElementsAre(Pair(2, 1), Pair(3, 2), Pair(4, 3)));
  EXPECT_EQ(source_ids.at(3), 4);
  // 1990-01-03 was a Wednesday. The loaded date keeps that weekday, 3 when Sunday is 0, and the
  // hour, but lies in a later year.
  const OleDate due = target->GetRow(1)->Value(L"Due").ToDate();
  EXPECT_GT(due.ToCivil().year, 2000);
  EXPECT_EQ(due.DayOfWeek(), 3);
  EXPECT_EQ(due.ToCivil().hour, 10);
}

TEST(RowLoader, RemapsIdsAndKeepsObjectIds) {
  const Ref<Table> source = TableOf({{L"FacilityOID"}, {L"Other"}, {L"Kind"}});
  for (const int32_t id : {1, 2, 3}) source->Insert({{L"FacilityOID", id}, {L"Other", id}, {L"Kind", id}});
  const Ref<Table> target = TableOf({{L"FacilityID"}, {L"Other"}, {L"Label", kText}, {L"Extra"}});
  // Row 2 finds 20 in the first map but nothing in the second, so Other falls back to the field
  // map's default of 9. Row 3 finds 33 in the second but nothing in the first, and FacilityID,
  // which has no default, stays null.
  const ObjectIdMap first{{2, 20}}, second{{3, 33}};
  ASSERT_OK(FillClassRowsFromFeatureSet(target, source,
                                        {.first_remap = {&first, L"FacilityOID"},
                                         .second_remap = {&second, L"Other"},
                                         .field_map = MapOf(L"Other Other 9;Extra # 4;ObjectID ObjectID #"),
                                         .object_ids = std::vector<int64_t>{3, 2},
                                         .remapped_fields = {{L"Kind", L"Label", {{2, L"two"}}}}}));
  // The ObjectID entry of the field map keeps the source IDs, where the target would otherwise
  // number its rows from 1. Kind 3 has no replacement value, so Label stays null.
  EXPECT_THAT(Listing(*target, {L"ObjectID", L"FacilityID", L"Other", L"Label", L"Extra"}),
              ElementsAre("2,20,9,two,4", "3,,33,,4"));
}

TEST(RowLoader, SpreadsQuantitiesAndCollectsSpecialties) {
  const Ref<Table> source = TableOf({{L"Name", kText}, {L"Capacities", kText}, {L"Skills", kText}});
  // One text fills the numbered fields in turn. Extra spaces are skipped and the comma is a
  // decimal sign, which gives 5 and 7.5 and leaves Capacity_3 null.
  source->Insert({{L"Name", L"Van"}, {L"Capacities", L" 5  7,5"}, {L"Skills", L"Lift"}});
  source->Insert({{L"Name", L"Bus"}, {L"Capacities", L"5 x"}});
  const Ref<Table> target =
      TableOf({{L"Name", kText}, {L"Capacity_1", kDouble}, {L"Capacity_2", kDouble}, {L"Capacity_3", kDouble}});
  const auto map = MapOf(
      L"Name Name #;Capacity_1 Capacities #;Capacity_2 Capacities #;Capacity_3 Capacities #;SpecialtyName Skills #");
  std::vector<std::pair<std::wstring, std::wstring>> specialties;
  std::wstring error;
  EXPECT_EQ(FillClassRowsFromFeatureSet(target, source->Search(),
                                        {.field_map = map, .specialty_pairs = &specialties, .error_message = &error}),
            kRowDataError);
  EXPECT_EQ(error, LR"(Could not convert "x" from field "Capacities" to a numeric value (Name = "Bus").)");
  // Van was written before Bus failed, and it stays: the error does not undo rows already loaded.
  EXPECT_THAT(Listing(*target, {L"Name", L"Capacity_1", L"Capacity_2", L"Capacity_3"}), ElementsAre("Van,5,7.5,"));
  EXPECT_THAT(specialties, ElementsAre(Pair(L"Van", L"Lift")));
  EXPECT_EQ(map->Entries().size(), 4);
}

TEST(RowLoader, FitsShapesToTheTarget) {
  // The source names its shape field geom and the target does not, so the shape cannot be matched
  // by name. M_Values is no field of either table; as a key it converts the measures of the
  // vertices.
  const auto loaded = [](Ref<Geometry> shape, GeometryDef geometry) {
    const Ref<Table> source =
        TableOf({MakeShapeField({shape->Type(), nullptr, shape->HasZ(), shape->HasM()}, L"geom")});
    source->Insert({{L"geom", shape}});
    const Ref<Table> target = TableOf({MakeShapeField(geometry)});
    Check(FillClassRowsFromFeatureSet(target, source,
                                      {.unit_conversions = {{L"M_Values", {Units::kMinutes, Units::kHours}}}}));
    return target->GetRow(1)->Shape();
  };
  EXPECT_EQ(
      loaded(MakeMultipoint(std::vector<Vertex>{{1, 2}, {3, 4}}), {GeometryType::kPoint, nullptr, true})->Position(),
      (Vertex{1, 2, 0}));
  EXPECT_EQ(
      loaded(MakePolyline({{0, 0, 5, 0}, {1, 1, 5, 90}}), {GeometryType::kPolyline, nullptr, false, true})->ToPoint(),
      (Vertex{1, 1, kNoOrdinate, 1.5}));
  EXPECT_FALSE(loaded(MakeCircle({0, 0}, 1), {GeometryType::kPoint}));
}

}  // namespace
}  // namespace kovu::test
