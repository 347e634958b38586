/*
 * Checks how values from table fields are cleaned, grouped and numbered, and how coded domains are
 * named and shared when fields are copied into a workspace. The group and GPS tests feed values to
 * one object that keeps state, so an expectation can depend on the calls before it. The domain
 * copying tests start from a workspace whose tables already hold domains, since those decide which
 * names are free. Helpers build domains from bare numbers, so the codes listed in a test show
 * which domains are equal.
 */
#include <gmock/gmock.h>

#include <future>

#include "platform/framework/files.h"
#include "platform/framework/object_stream.h"
#include "platform/store/catalog.h"
#include "platform/store/geopackage/sqlite.h"
#include "tests/support/basics/failures.h"
#include "travexor/context/bit_mask_domain.h"
#include "travexor/context/field_domains.h"
#include "travexor/context/gps_point.h"
#include "travexor/context/group_field.h"

namespace kovu::test {
namespace {

// Each code is named by its own number, so domains made from the same codes match in content
// whatever their names or order: {2, 1} as Other equals {1, 2} as Kinds.
Ref<CodedValueDomain> Codes(std::wstring name, std::initializer_list<int32_t> codes) {
  const auto domain = Make<CodedValueDomain>(DomainInfo{std::move(name)});
  for (const int32_t code : codes) domain->AddCode(code, std::to_wstring(code));
  return domain;
}

// Groups are matched without regard to case, so NORTH goes on from the 10 noted for north. Noting
// 4 afterwards returns 11, as a lower number does not pull the count back. Empty text and null
// share one group, and the number 7 joins the text 7 because the field holds text.
TEST(GroupFieldStateTest, NumbersEachGroupOnFromItsHighestSequence) {
  GroupFieldState routes(Field{L"RouteName", FieldType::kString});
  EXPECT_EQ(routes.NoteSequence(L"north", 10), 10);
  EXPECT_EQ(routes.NextSequence(L"NORTH"), 11);
  EXPECT_EQ(routes.NoteSequence(L"North", 4), 11);
  EXPECT_EQ(routes.NextSequence(L""), 1);
  EXPECT_EQ(routes.NextSequence(Variant::Null()), 2);
  EXPECT_EQ(routes.NextSequence(7), 1);
  EXPECT_EQ(routes.NextSequence(L"7"), 2);
}

// The default of 9 is not among the codes and the field takes no null, so the first code, 1,
// becomes the default group. The values 7, null and 1 then count there together, giving 1, 2 and
// 3.
TEST(GroupFieldStateTest, CountsAValueOutsideTheCodesWithTheDefault) {
  GroupFieldState types(
      Field{.name = L"Type", .nullable = false, .default_value = 9, .domain = Codes(L"Types", {1, 2})});
  EXPECT_EQ(types.DefaultGroup(), Variant(1));
  EXPECT_EQ(types.NextSequence(7), 1);
  EXPECT_EQ(types.NextSequence(Variant::Null()), 2);
  EXPECT_EQ(types.NextSequence(int16_t{1}), 3);
  EXPECT_FALSE(types.SetDefaultGroup(7) || types.SetDefaultGroup(1) || types.SetDefaultGroup(Variant::Null()));
  EXPECT_TRUE(types.SetDefaultGroup(2));
  // The default group is now 2, which has no numbers yet, so the stray 7 starts again at 1.
  EXPECT_EQ(types.NextSequence(7), 1);
}

// A default of 0 lies below the range 3 to 5, so the lowest allowed value takes its place. Text
// that may not be null and has no default falls back to the empty string.
TEST(GroupFieldStateTest, FindsADefaultThatTheFieldAllows) {
  GroupFieldState ranged(Field{.name = L"N", .default_value = 0, .domain = Make<RangeDomain>(DomainInfo{}, 3, 5)});
  EXPECT_EQ(ranged.DefaultGroup(), Variant(3));
  EXPECT_FALSE(ranged.SetDefaultGroup(6));
  EXPECT_EQ(GroupFieldState(Field{.name = L"T", .type = FieldType::kString, .nullable = false}).DefaultGroup(),
            Variant(L""));
}

TEST(GPSPointTest, CleansTheValuesOfEachRow) {
  const Variant null = Variant::Null();
  const auto row = MakeRow(*Make<Fields>(std::vector<Field>{{L"Bearing", FieldType::kString},
                                                            {L"Latency", FieldType::kDouble},
                                                            {L"Tolerance", FieldType::kDouble},
                                                            MakeShapeField({GeometryType::kPoint})}));
  row->SetShape(MakePoint({3, 4}));
  // The numbers 0, 1 and 2 are the positions of the bearing, latency and tolerance fields in the
  // row above, and 30 is the tolerance read when a row has none.
  const auto fix = Make<RZGPSPoint>(RZGPSPoint::Layout{GeometryType::kPoint, nullptr, 0, 1, 2, 30});
  const struct {
    std::array<Variant, 3> given, read;
  } kCases[] = {
      {{L"370", 2.0, 10.0}, {10.0, 2.0, 10.0}},
      {{L"-90", 0.0, null}, {270.0, null, 30.0}},
      {{L"45", null, 180.0}, {null, null, 180.0}},
      {{L"north", -1.0, 10.0}, {null, null, null}},
  };
  for (const auto& [given, read] : kCases) {
    for (int field = 0; field < 3; ++field) row->Set(field, given[field]);
    // The same object is loaded for each case, so nothing may linger from the row before: the
    // tolerance of 180 from the third case must be gone in the fourth.
    ASSERT_OK(fix->Load(row));
    EXPECT_EQ(read, (std::array{Get(fix, &IRZGPSPoint::get_Bearing), Get(fix, &IRZGPSPoint::get_NavLatency),
                                Get(fix, &IRZGPSPoint::get_BearingTol)}));
  }
  EXPECT_EQ(Get(fix, &IRZGPSPoint::get_Point)->Position().y, 4);
  EXPECT_EQ(fix->Load(nullptr), S_FALSE);
  EXPECT_FALSE(Get(fix, &IRZGPSPoint::get_Point));
}

// Bit n gets the code 1 << n and the name Fn. At most 31 bits fit, as the codes are signed 32-bit
// numbers.
Ref<BitMaskCodedValueDomain> Flags(int count) {
  const auto domain = Make<BitMaskCodedValueDomain>();
  for (int bit = 0; bit < count; ++bit) domain->AddCode(1 << bit, L"F" + std::to_wstring(bit));
  return domain;
}

TEST(BitMaskDomainTest, NamesEveryCombinationOfItsBits) {
  const auto domain = Flags(3);
  EXPECT_EQ(domain->CodeCount(), 8);
  EXPECT_EQ(domain->CodeName(5), L"F0, F2");
  EXPECT_FAILS(E_INVALIDARG, domain->CodeName(8));
  // Codes must be added bit by bit: after 1, 2 and 4 only 8 can follow. Names must differ by more
  // than case, and code 2 cannot go while 4 stands above it.
  EXPECT_FAILS(E_INVALIDARG, domain->AddCode(16, L"Skips a bit"));
  EXPECT_FAILS(E_INVALIDARG, domain->AddCode(8, L"f1"));
  EXPECT_FAILS(E_INVALIDARG, domain->DeleteCode(2));
  domain->DeleteCode(4);
  EXPECT_FALSE(domain->MemberOf(4));
  EXPECT_TRUE(Flags(31)->MemberOf(INT32_MAX));
}

// Version 6 keeps the lowest 16 of the 20 bits and version 7 keeps them all, in the binary form
// and in XML alike.
TEST(BitMaskDomainTest, KeepsSixteenBitsInOlderDocuments) {
  const auto domain = Flags(20);
  for (const auto& [version, bits] : {std::pair(6, 16), std::pair(7, 20)}) {
    EXPECT_TRUE(Flags(bits)->IsEqual(As<IClone>(LoadObject(SaveObject(domain, version)))));
    EXPECT_TRUE(Flags(bits)->IsEqual(As<IClone>(ObjectFromXml(ObjectToXml(domain, version)))));
  }
}

TEST(FieldDomainsTest, ShareAnEqualDomainOrTakeAFreeName) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  workspace->CreateTable(
      {L"T", {{.name = L"A", .domain = Codes(L"Kinds", {1, 2})}, {.name = L"B", .domain = Codes(L"Kinds1", {1})}}});
  std::vector<Field> fields = {{.name = L"Same", .domain = Codes(L"Other", {2, 1})},
                               {.name = L"New", .domain = Codes(L"Kinds", {1, 3})},
                               {.name = L"Again", .domain = Codes(L"Kinds", {1, 3})},
                               {.name = L"None"}};
  ASSERT_TRUE(CopyFieldDomains(workspace, fields));
  EXPECT_EQ(fields[0].domain->Name(), L"Kinds");
  // Kinds holds other codes and Kinds1 is taken by field B, so the next free name is Kinds2. The
  // third field then shares that new domain object.
  EXPECT_EQ(fields[1].domain->Name(), L"Kinds2");
  EXPECT_EQ(fields[2].domain, fields[1].domain);
  EXPECT_FALSE(CopyFieldDomains(nullptr, fields));
}

// Another program made the table anew without its integer key and kept its description: its rows cannot be read, but
// its fields still hold the domain whose name a copy must not take.
TEST(FieldDomainsTest, TakeNoNameThatATableWithoutAnIntegerKeyHolds) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "a.lms"));
  workspace->CreateTable({L"T", {{.name = L"A", .domain = Codes(L"Kinds", {1, 2})}}});
  {
    sqlite::Connection other(folder.path() / "a.lms/data.gpkg", sqlite::Connection::Mode::kOpen);
    sqlite::Statement column = other.Query("SELECT type FROM pragma_table_info('T') WHERE name = 'A'");
    ASSERT_TRUE(column.Step());
    const std::string type = ToUtf8(column.Text(0));
    // SQLite will not drop a table that an unfinished query is still reading, so the statement is
    // reset first. The type was copied to a string before that, as the column's text does not
    // outlive the reset.
    column.Reset();
    other.RunScript("CREATE TABLE K (A " + type +
                    "); INSERT INTO K VALUES (1); DROP TABLE T; ALTER TABLE K RENAME TO T");
  }
  std::vector<Field> fields = {{.name = L"New", .domain = Codes(L"Kinds", {1, 3})}};
  ASSERT_TRUE(CopyFieldDomains(workspace, fields));
  EXPECT_EQ(fields[0].domain->Name(), L"Kinds1");
}

// A layer's classes are made in one edit session, which reads the workspace's domains for the first and counts each
// copy for the next. Outside a session each call reads them again, and so sees a table that another connection added.
TEST(FieldDomainsTest, ACopierCountsItsOwnCopiesInASessionAndReadsAgainOutsideOne) {
  const TemporaryFolder folder;
  const std::wstring path = PathText(folder.path() / "a.lms");
  const Ref<Workspace> workspace = CreateWorkspace(path);
  workspace->CreateTable({L"T", {{.name = L"A", .domain = Codes(L"Kinds", {1, 2})}}});
  FieldDomainCopier copier(workspace);
  {
    EditScope edit(workspace);
    std::vector<Field> first = {{.name = L"Same", .domain = Codes(L"Other", {2, 1})},
                                {.name = L"New", .domain = Codes(L"Kinds", {1, 3})}};
    ASSERT_TRUE(copier.Copy(first));
    workspace->CreateTable({L"U", first});
    std::vector<Field> second = {{.name = L"Again", .domain = Codes(L"Kinds", {3, 1})},
                                 {.name = L"Third", .domain = Codes(L"Kinds", {4})}};
    ASSERT_TRUE(copier.Copy(second));
    EXPECT_EQ(first[0].domain->Name(), L"Kinds");
    EXPECT_EQ(first[1].domain->Name(), L"Kinds1");
    // The codes {3, 1} equal those copied in the first call, so that domain is shared, while {4}
    // is new and moves on to Kinds2.
    EXPECT_EQ(second[0].domain->Name(), L"Kinds1");
    EXPECT_EQ(second[1].domain->Name(), L"Kinds2");
    workspace->CreateTable({L"V", second});
    edit.Commit();
  }
  // Waiting on the future makes sure that table W exists before the next copy, and passes on an
  // exception thrown in the other thread.
  std::async(std::launch::async, [&] {
    OpenWorkspace(path)->CreateTable({L"W", {{.name = L"A", .domain = Codes(L"Sizes", {1})}}});
  }).get();
  std::vector<Field> later = {{.name = L"Size", .domain = Codes(L"Sizes", {2})},
                              {.name = L"Fourth", .domain = Codes(L"Kinds", {5})}};
  ASSERT_TRUE(copier.Copy(later));
  EXPECT_EQ(later[0].domain->Name(), L"Sizes1");
  EXPECT_EQ(later[1].domain->Name(), L"Kinds3");
}

}  // namespace
}  // namespace kovu::test
