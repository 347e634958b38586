/*
 * Holds a store in memory and one in a GeoPackage to the same expectations, so that callers need
 * not know which they have. Most tests fill a table of stops through the fixture, change or load
 * it, often reopen it so that a database has to answer from its file, and then read it back by
 * search, ID or envelope. The loader tests compare rows written in groups, on the calling thread
 * or the loader's own, with what single inserts would have stored. Two tests stand apart from the
 * stores: one compares schema checks with a plain rule, the other drives NextReadable with a
 * scripted cursor.
 */
#include <algorithm>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/framework/object_stream.h"
#include "platform/store/errors.h"
#include "platform/store/names.h"
#include "platform/store/random_access_cursor.h"
#include "platform/store/row_loader.h"
#include "platform/store/selection_set.h"
#include "platform/store/table_sort.h"
#include "tests/platform/store/fixtures.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/shell_word.h"

namespace kovu::test {
namespace {

using enum FieldType;

/// Each test runs in memory and in a GeoPackage.
class AnyStore : public InFolder, public ::testing::WithParamInterface<bool> {
 protected:
  // The tests rely on what this gives: IDs 1 to 5, names S1 to S5, ranks of the ID modulo 3 (1, 2,
  // 0, 1, 2) and a point whose x is the ID.
  Ref<Table> FiveStops() { return Filled(workspace_->CreateTable(Stops()), 5); }

  /// In a database, so that what follows comes from the file.
  void Reopen(Ref<Table>& table) {
    // Taken first, because the table that knows its path is let go below.
    const std::wstring path = table->CatalogPath();
    // Both references have to go, or the database would stay open and answer from what it holds. A
    // workspace in memory must be kept, since letting go of it would lose its tables.
    if (GetParam()) {
      table.reset();
      workspace_.reset();
    }
    table = OpenTable(path);
    workspace_ = table->GetWorkspace();
  }

  Ref<Workspace> workspace_ = GetParam() ? CreateWorkspace(PathOf(L"city.lms")) : CreateMemoryWorkspace();
};

INSTANTIATE_TEST_SUITE_P(Stores, AnyStore, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GeoPackage" : "Memory"; });

TEST_P(AnyStore, ValuesComeBackInTheirFieldsType) {
  const struct {
    FieldType type;
    Variant given, expected;
  } cases[] = {
      {kSmallInteger, L"12", int16_t{12}},
      {kInteger, 2.5, 2},
      {kBigInteger, int64_t{1} << 60, int64_t{1} << 60},
      {kSingle, 0.1, 0.1f},
      {kDouble, 3, 3.0},
      {kDouble, std::nan(""), Variant::Null()},
      {kString, 7, L"7"},
      {kString, L"", L""},
      {kString, std::wstring(300, L'ж'), std::wstring(300, L'ж')},
      {kDate, 45000.75, OleDate{45000.75}},
      {kDate, OleDate{-1.25}, OleDate{-1.25}},
      {kDateOnly, OleDate{45000.75}, OleDate{45000}},
      {kTimeOnly, OleDate{45000.75}, OleDate{0.75}},
      {kBlob, Bytes{0, 1, 0}, Bytes{0, 1, 0}},
      {kBlob, Bytes(), Bytes()},
      {kGuid, L"0a8aa208-3d4a-420f-b82c-f58194a72cb0", L"{0A8AA208-3D4A-420F-B82C-F58194A72CB0}"},
      {kInteger, Variant(), Variant::Null()},
      {kString, OleDate{45000.75}, L"2023-03-15T18:00:00"},
      {kString, OleDate{45000}, L"2023-03-15"},
  };
  TableDefinition definition{L"All"};
  // Each field is named by its position, so F9 in the condition below is the case at index 9,
  // counted from 0.
  for (const auto& one : cases) definition.fields.push_back({Format(L"F{}", definition.fields.size()), one.type});
  definition.fields.push_back({L"Zoned", kTimestampOffset});
  Ref<Table> table = workspace_->CreateTable(definition);
  {
    const Ref<Row> buffer = table->CreateRowBuffer();
    // The index of a case serves as its field's index, which works because the ID field is added
    // behind the given ones.
    for (int i = 0; i < std::ssize(cases); ++i) buffer->Set(i, cases[i].given);
    // The offset is in minutes: -210 is -03:30. So 18:00 there is 21:30 in universal time, which
    // is the time that the condition below compares with.
    buffer->Set(L"Zoned", Make<TimestampOffset>(OleDate{45000.75}, -210));
    // 70,000 does not fit into 16 bits. The refusal must leave the 12 set before, as that is the
    // value read back.
    EXPECT_FAILS(store_error::kInvalidValue, buffer->Set(0, 70'000));
    EXPECT_FAILS(store_error::kFieldNotFound, buffer->Set(-1, 0));
    table->Insert(*buffer);
  }
  Reopen(table);
  const Ref<Row> row = table->GetRow(1);
  for (int i = 0; i < std::ssize(cases); ++i) EXPECT_TRUE(row->Value(i) == cases[i].expected) << "case " << i;
  EXPECT_EQ(Require<TimestampOffset>(row->Value(L"Zoned").GetObject())->ToString(), L"2023-03-15T18:00:00.000-03:30");
  // F9 is 2023-03-15 at 18:00, F10 lies before it, F12 holds only its time and F11 only its day.
  // F14 is an empty blob, which must not have turned into null.
  EXPECT_EQ(table->RowCount({.where = L"Zoned = TIMESTAMP '2023-03-15 21:30' AND F9 > '2023-03-15' AND F10 < F9 AND "
                                      L"F12 = TIME '18:00' AND F11 IN (DATE '2023-03-15') AND F14 IS NOT NULL"}),
            1);
  // A date is no text that a pattern could match.
  EXPECT_FAILS(store_error::kInvalidSql, table->RowCount({.where = L"F9 LIKE '2023%'"}));
}

TEST_P(AnyStore, DescriptionsAreKept) {
  const auto sides = Make<CodedValueDomain>(DomainInfo{L"Side"});
  sides->AddCode(1, L"Right");
  TableDefinition definition = Stops();
  // The default 2 is not among the domain's codes, and must be kept all the same.
  definition.fields.push_back(
      {.name = L"Side", .nullable = false, .default_value = 2, .alias = L"Side of edge", .domain = sides});
  definition.fields.push_back({.name = L"Code", .type = kString, .nullable = false});
  // The field is given no spatial reference of its own, so it has to take that of the feature
  // dataset, as the comparison after reopening expects.
  definition.fields[0].geometry.spatial_reference = nullptr;
  // Takes class ID 1, so that the table of interest gets 2 and has to keep it after this one is
  // deleted.
  workspace_->CreateTable({L"First"});
  Ref<Table> table = workspace_->CreateFeatureDataset(L"Route", Utm())->CreateTable(definition);
  table->AlterExtensionProperties(PropertySet::Of({{L"Data", Bytes{1, 2}}}));
  workspace_->DeleteDataset(L"first");
  Reopen(table);

  definition.fields[0].geometry.spatial_reference = Utm();
  EXPECT_TRUE(table->GetFields()->List() == definition.fields);
  EXPECT_EQ(table->ClassId(), 2);
  EXPECT_TRUE(table->CatalogPath().ends_with(L"/Route/Stops"));
  EXPECT_TRUE(table->ExtensionProperties()->GetProperty(L"Data") == Variant(Bytes{1, 2}));
  // Null in a field that takes none becomes the field's default, here 2. Side is at index 4,
  // behind the four fields of the stops.
  EXPECT_EQ(table->GetRow(table->Insert({{L"Side", Variant::Null()}}))->Int(4), 2);
  // 9 is no code of the domain either, yet the insert takes it: the domain describes values and
  // does not restrict them here.
  EXPECT_EQ(table->GetRow(table->Insert({{L"Side", 9}}))->Int(4), 9);
  // Code takes no null and has no default to put in its place, so the row is refused.
  EXPECT_FAILS(store_error::kInvalidValue, table->Insert({{L"Code", Variant::Null()}}));
  EXPECT_TRUE(SameObject(Require<DatasetName>(LoadObject(SaveObject(table->FullName())))->Open(), table));
  // The other table lies within a feature dataset, but names are shared by the whole workspace and
  // compared without regard to case.
  EXPECT_FAILS(store_error::kAlreadyExists, workspace_->CreateTable({L"STOPS"}));
  EXPECT_FAILS(store_error::kInvalidName, workspace_->CreateTable({L"gpkg_x"}));
  // The table exists, but not under that feature dataset, and the path has to be right as a whole.
  EXPECT_FAILS(store_error::kTableNotFound, OpenTable(workspace_->Path() + L"/Other/Stops"));

  // Deleting the feature dataset takes its table along, so nothing is left in the workspace.
  workspace_->OpenFeatureDataset(L"route")->Delete();
  EXPECT_TRUE(workspace_->Datasets().empty());
}

TEST_P(AnyStore, IdsAreNotReusedUntilTheTableIsEmpty) {
  const Ref<Table> table = FiveStops();
  // Deletes the highest ID, the one that a counter worked out from the remaining rows would give
  // again.
  table->GetRow(5)->Delete();
  EXPECT_EQ(table->CreateRow()->Id(), 6);

  const Ref<Row> buffer = table->CreateRowBuffer();
  buffer->SetId(6);
  EXPECT_FAILS(store_error::kRowExists, table->InsertKeepingId(*buffer));
  // Beyond 32 bits, so that the counter and the ID itself are seen to have 64.
  buffer->SetId(int64_t{1} << 40);
  table->InsertKeepingId(*buffer);
  // A plain insert ignores the ID in the buffer and gives the one after the highest ever given.
  EXPECT_EQ(table->Insert(*buffer), (int64_t{1} << 40) + 1);
  EXPECT_FAILS(store_error::kIdTooLarge, table->GetRow(buffer->Id())->Id32());

  // The condition passes every row, so the table is emptied by an ordinary deletion; that must
  // start the IDs again just as DeleteAllRows does.
  table->DeleteRows({.where = L"ObjectID > 0"});
  EXPECT_EQ(table->Insert(*buffer), 1);
  table->DeleteAllRows();
  EXPECT_EQ(table->Insert(*buffer), 1);
}

// Enough rows for whole groups and a rest, after a gap in the IDs, with a shape that its writer moves in place.
TEST_P(AnyStore, ALoaderStoresEveryRowAsAnInsertCursorWould) {
  Ref<Table> table = FiveStops();
  table->GetRow(5)->Delete();
  // One geometry is moved for every row. The loader therefore has to take what it needs before
  // Insert returns, or the waiting rows would all end up at the last position.
  const Ref<Geometry> point = MakePoint({0, 0});
  {
    // The loader's block ends before the table is reopened, so that it no longer uses the table by
    // then.
    RowLoader rows(*table);
    // Set once only: the buffer keeps its values from row to row, so each of the rows must have
    // rank 7.
    rows.buffer().Set(L"Rank", 7);
    for (int n = 6; n <= 600; ++n) {
      point->SetVertices(std::array{Vertex{1.0 * n, 2.0 * n}});
      rows.buffer().SetShape(point);
      rows.buffer().Set(L"Name", n % 5 == 0 ? Variant::Null() : Variant(Format(L"S{}", n)));
      rows.Insert();
    }
    // Writes the rows that did not fill a whole group.
    rows.Flush();
  }
  Reopen(table);
  // Four rows were left of the five, and 6 to 600 add 595.
  EXPECT_EQ(table->RowCount(), 599);
  int64_t expected = 6;
  for (const Row& row : table->Search({.where = L"ObjectID > 4"})) {
    ASSERT_EQ(row.Id(), expected);
    EXPECT_EQ(row.Value(2), expected % 5 == 0 ? Variant::Null() : Variant(Format(L"S{}", expected)));
    EXPECT_EQ(row.Int(3), 7);
    EXPECT_EQ(row.Shape()->ToPoint().x, 1.0 * expected);
    EXPECT_EQ(row.Shape()->ToPoint().y, 2.0 * expected);
    ++expected;
  }
  // Shows that the loop went through to row 600; a search that ended early would pass all the
  // checks within it.
  EXPECT_EQ(expected, 601);
  EXPECT_EQ(table->Extent().xmax, 600);
  // Point 300 lies at (300, 600), so this window holds it alone. It shows that the spatial search
  // knows of rows written in groups.
  EXPECT_EQ(table->SelectIds({.envelope = Envelope{299.5, 599, 300.5, 601}}), (Ids{300}));
}

// A writer that hands each row its own shape: the loader stores that one, and none where it is given none, whatever
// the buffer holds.
TEST_P(AnyStore, ALoaderStoresTheShapeItIsGiven) {
  Ref<Table> table = FiveStops();
  {
    RowLoader rows(*table);
    // A shape that must never reach the table: rows given null have to be stored without a shape,
    // not with this one.
    rows.buffer().SetShape(MakePoint({-1, -1}));
    for (int n = 6; n <= 300; ++n) {
      rows.buffer().Set(L"Rank", n);
      rows.Insert(n % 7 == 0 ? nullptr : MakePoint({1.0 * n, 0}));
    }
    rows.Flush();
  }
  Reopen(table);
  int64_t expected = 6;
  for (const Row& row : table->Search({.where = L"ObjectID > 5"})) {
    ASSERT_EQ(row.Id(), expected);
    EXPECT_EQ(row.Int(3), expected);
    if (expected % 7 == 0) {
      EXPECT_FALSE(row.Shape()) << expected;
    } else {
      EXPECT_EQ(row.Shape()->ToPoint().x, 1.0 * expected);
    }
    ++expected;
  }
  EXPECT_EQ(expected, 301);
  // The area around the buffer's shape at (-1, -1) has to be empty.
  EXPECT_EQ(table->SelectIds({.envelope = Envelope{-2, -2, -0.5, 0.5}}), Ids{});
}

TEST_P(AnyStore, ALoaderFollowsAFieldAddedToAPlainTable) {
  const Ref<Table> table = workspace_->CreateTable({L"Costs", {{L"Cost", FieldType::kDouble}}});
  RowLoader rows(*table);
  // Added once the first rows are written, so that the rows that wait to be filled again have the fields before it.
  for (int n = 0; n < 300; ++n) {
    // The table gets a new field while the loader is at work, so its buffer and its statements
    // have to follow.
    if (n == 260) table->AddField({L"Rank", FieldType::kInteger});
    rows.buffer().Set(L"Cost", 0.5 * n);
    rows.Insert();
  }
  rows.Flush();
  EXPECT_EQ(table->RowCount(), 300);
  // Row 299, the last one, costs 149.5. It was written after the field was added, and its value
  // must still be in the right column.
  EXPECT_EQ(table->RowCount({.where = L"Cost = 149.5"}), 1);
}

TEST_P(AnyStore, ALoaderRefusesANullWhereTheFieldTakesNone) {
  const Ref<Table> table =
      workspace_->CreateTable({L"Costs", {{L"Name", FieldType::kString}, {L"Cost", FieldType::kDouble, 0, false}}});
  RowLoader rows(*table);
  rows.buffer().Set(L"Cost", 1.5);
  // Rows without fault come first, enough that the refused one does not fall into the very first
  // group.
  for (int n = 0; n < 300; ++n) rows.Insert();
  rows.buffer().SetNull(1);
  // Taken without complaint: the row only joins its group here, and the table refuses it when
  // Flush writes the group.
  rows.Insert();
  EXPECT_FAILS(store_error::kInvalidValue, rows.Flush());
}

// With a thread of its own the loader writes one group while the next are filled: the rows still come out whole, in
// order and under consecutive IDs, and a row that the table refuses still fails the load, even with groups behind it,
// and leaves the table to the caller at once.
TEST_P(AnyStore, ALoaderWritingOnItsOwnThreadKeepsEveryRowInOrder) {
  Ref<Table> table = FiveStops();
  // Enough rows that groups are written while later ones are still being filled, which is where a
  // mix-up in order would show.
  constexpr int kLast = 9000;  // several groups of the loader's own thread
  {
    RowLoader rows(*table, RowLoader::Writer::kOwnThread);
    for (int n = 6; n <= kLast; ++n) {
      rows.buffer().Set(L"Rank", n);
      rows.buffer().Set(L"Name", n % 5 == 0 ? Variant::Null() : Variant(Format(L"S{}", n)));
      rows.Insert(MakePoint({1.0 * n, 0}));
    }
    rows.Flush();
  }
  Reopen(table);
  // The five stops and rows 6 to 9000 make 9000, so the count equals the last ID.
  EXPECT_EQ(table->RowCount(), kLast);
  int64_t expected = 6;
  for (const Row& row : table->Search({.where = L"ObjectID > 5"})) {
    ASSERT_EQ(row.Id(), expected);
    ASSERT_EQ(row.Int(3), expected);
    ASSERT_EQ(row.Value(2), expected % 5 == 0 ? Variant::Null() : Variant(Format(L"S{}", expected)));
    ASSERT_EQ(row.Shape()->ToPoint().x, 1.0 * expected);
    ++expected;
  }
  EXPECT_EQ(expected, kLast + 1);

  // Where its thread cannot start, as under a tight memory limit, the caller writes the rows.
  {
    // Threads cannot be started for as long as this object lives; the loader has to be made within
    // its scope.
    const NoNewThreads no_threads;
    RowLoader rows(*table, RowLoader::Writer::kOwnThread);
    for (int n = 0; n < 3000; ++n) rows.Insert(MakePoint({-1.0 * n, 0}));
    rows.Flush();
  }
  EXPECT_EQ(table->RowCount(), kLast + 3000);

  // The refused row comes once after many good ones and once almost at the start. Either way 5000
  // good rows follow, so that groups are waiting behind the faulty one.
  for (const int refused : {5000, 10}) {
    const Ref<Table> costs =
        workspace_->CreateTable({Format(L"Costs{}", refused), {{L"Cost", FieldType::kDouble, 0, false}}});
    RowLoader refusing(*costs, RowLoader::Writer::kOwnThread);
    const auto load = [&] {
      for (int n = 0; n <= refused + 5000; ++n) {
        // The cost is set anew for each other row, so the null affects a single row.
        n == refused ? refusing.buffer().SetNull(costs->FieldIndex(L"Cost")) : refusing.buffer().Set(L"Cost", 1.5);
        refusing.Insert();
      }
      refusing.Flush();
    };
    // The other thread meets the fault, so it may be reported by a later Insert or only by Flush;
    // the whole load is therefore expected to fail, not a certain call.
    EXPECT_FAILS(store_error::kInvalidValue, load());
    // The groups before the refused row may stay; none after it is written.
    EXPECT_LE(costs->RowCount(), refused);
  }

  // A row of plain values that the loader itself refuses leaves the table to the caller as well, every group handed
  // over written.
  const Ref<Table> costs = workspace_->CreateTable({L"PlainCosts", {{L"Cost", FieldType::kDouble}}});
  RowLoader plain(*costs, {costs->FieldIndex(L"Cost")}, RowLoader::Writer::kOwnThread);
  constexpr int kHandedOver = 16'384;  // whole groups of either kind
  const PlainValue cost[] = {1.5};
  for (int n = 0; n < kHandedOver; ++n) plain.Insert(cost);
  // No values for a loader that was promised one column: refused by the loader itself, before
  // anything goes to the table.
  EXPECT_FAILS(E_INVALIDARG, plain.Insert(std::span<const PlainValue>()));
  // Flush was never called, so it is the refusal that waited until the groups handed over were
  // written.
  EXPECT_EQ(costs->RowCount(), kHandedOver);
}

/// Lines with every kind of field that plain values may fill, and two that they leave to their defaults.
TableDefinition Lines(std::wstring name) {
  return {std::move(name),
          {{L"Name", kString},
           {L"Origin", kInteger},
           {L"Small", kSmallInteger},
           {L"Big", kBigInteger},
           {L"Cost", kDouble},
           {L"Ratio", kSingle},
           {L"Weight", kDouble, 0, false, 4.5},
           {L"Note", kString, 0, true, L"n/a"},
           {L"Day", kDate},
           MakeShapeField({GeometryType::kPolyline, Utm()})}};
}

// Gives the buffer the same value that a plain insert gets. Text goes from UTF-8 to wide
// characters, and a value that holds nothing becomes null.
Variant VariantOf(const PlainValue& value) {
  if (const auto* integer = std::get_if<int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string_view>(&value)) return FromUtf8(*text);
  return Variant::Null();
}

// Plain values are converted as Row::Set converts them and stored as a row's values are: the same rows, and in a
// database the same bytes, as rows that went through the buffer, whichever thread writes them, however the two ways
// follow one another, and whether their shapes come as they are or encoded ahead on other threads.
TEST_P(AnyStore, PlainValuesStoreWhatTheBufferWouldHaveStored) {
  const PlainValue none;
  // Besides fitting values there are nulls, NaN, the limits of the integer types, text beyond
  // ASCII, and numbers and texts given to fields of other types. The null weight has to become
  // that field's default, 4.5.
  const std::vector<PlainValue> cases[] = {
      {"S1 - D1", int64_t{7}, int64_t{3}, int64_t{1} << 40, 2.5, 0.1, 1.25},
      {none, int64_t{-5}, int64_t{-32768}, none, std::nan(""), 3.0, none},
      {"", int64_t{2147483647}, int64_t{32767}, int64_t{-1}, int64_t{3}, 0.5, 9.0},
      {"\xD0\x96 \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC", 2.5, "12", "7", "2.25", int64_t{2}, int64_t{2}},
  };
  // One row in three gets a line from (n, 0) to (0, -n). As the values repeat every four rows, all
  // twelve pairings of values with and without a shape occur.
  const auto line = [](int n) -> Ref<Geometry> {
    if (n % 3 != 0) return nullptr;
    const Ref<Geometry> shape = Make<Geometry>(GeometryType::kPolyline, Utm());
    shape->SetVertices(std::array{Vertex{1.0 * n, 0}, Vertex{0, -1.0 * n}});
    return shape;
  };
  constexpr int kRows = 17'000;  // groups of either thread, whole statements of rows and single rows

  // The yardstick: filled through the buffer alone and on the calling thread. Each of the ways
  // below has to give the same rows.
  const Ref<Table> expected = workspace_->CreateTable(Lines(L"Expected"));
  const std::vector<int> given{0, 1, 2, 3, 4, 5, 6};
  {
    RowLoader rows(*expected);
    for (int n = 0; n < kRows; ++n) {
      const std::vector<PlainValue>& values = cases[n % std::size(cases)];
      for (size_t column = 0; column < given.size(); ++column)
        rows.buffer().Set(given[column], VariantOf(values[column]));
      rows.Insert(line(n));
    }
    rows.Flush();
  }
  // Combines the thread that writes with the form in which shapes arrive; the last two also hand
  // over whole runs of rows that other threads have filled.
  const struct {
    std::wstring name;
    RowLoader::Writer writer;
    bool encoded;
    /// Whole rows filled on other threads and handed over together.
    bool ahead = false;
  } ways[] = {
      {L"OnTheCaller", RowLoader::Writer::kCallingThread, false},
      {L"OnItsThread", RowLoader::Writer::kOwnThread, false},
      {L"Encoded", RowLoader::Writer::kCallingThread, true},
      {L"EncodedOnItsThread", RowLoader::Writer::kOwnThread, true},
      {L"FilledAhead", RowLoader::Writer::kCallingThread, true, true},
      {L"FilledAheadOnItsThread", RowLoader::Writer::kOwnThread, true, true},
  };
  // Rows 5000 and 16,500 go through the buffer.
  const auto through_buffer = [](int n) { return n == 5000 || n == 16'500; };
  for (const auto& [name, writer, encoded, ahead] : ways) {
    const Ref<Table> plain = workspace_->CreateTable(Lines(name));
    {
      RowLoader rows(*plain, given, writer);
      // Where the store does not encode shapes, asking for it is an error, and the ways that
      // depend on it are passed over.
      if (encoded && !rows.EncodesShapes()) {
        // A table in memory keeps its shapes as they are.
        Bytes blob;
        EXPECT_FAILS(E_UNEXPECTED, rows.Encode(line(3), blob));
        continue;
      }
      // Both lists have their full size before the threads start, so each thread writes only to
      // elements of its own and nothing moves.
      std::vector<Bytes> blobs(kRows);
      std::vector<EncodedShape> shapes(kRows);
      if (encoded) {
        const auto encode = [&](int first, int end) {
          for (int n = first; n < end; ++n) shapes[n] = rows.Encode(line(n), blobs[n]);
        };
        // Two threads encode through the same loader at once, which Encode has to allow.
        auto half = std::async(std::launch::async, encode, 0, kRows / 2);
        encode(kRows / 2, kRows);
        // Waits for the other half, and throws here if encoding failed there.
        half.get();
      }
      // Used for the two rows that interrupt the plain ones, so that the loader has to switch to
      // its buffer and back without losing the order.
      const auto through_the_buffer = [&](int n) {
        const std::vector<PlainValue>& values = cases[n % std::size(cases)];
        for (size_t column = 0; column < given.size(); ++column)
          rows.buffer().Set(given[column], VariantOf(values[column]));
        rows.buffer().SetShape(line(n));
        rows.Insert();
      };
      // Runs of rows between those of the buffer, each filled on a thread of its own and handed over in order.
      struct Run {
        int end;
        std::future<PlainRows> rows;
      };
      std::vector<Run> runs;
      // Runs have at most 3000 rows and stop before a buffer row: 0 to 2999, 3000 to 4999, then
      // row 5000 by the buffer, then on from 5001, and the last from 16,501 to 16,999. Without
      // `ahead` the loop makes none.
      for (int first = 0; ahead && first < kRows;) {
        int end = first;
        while (end < kRows && end - first < 3000 && !through_buffer(end)) ++end;
        // `first` and `end` are captured by value because both change or go while the thread still
        // runs.
        runs.push_back({end, std::async(std::launch::async, [&, first, end] {
                          PlainRows run = rows.NewPlainRows();
                          for (int n = first; n < end; ++n) run.Add(cases[n % std::size(cases)], shapes[n]);
                          return run;
                        })});
        first = end < kRows && through_buffer(end) ? end + 1 : end;
      }
      for (Run& run : runs) {
        // The runs are fetched in the order in which they were begun, whichever is ready first, so
        // the rows get the same IDs as in the yardstick.
        rows.Insert(run.rows.get());
        if (run.end < kRows && through_buffer(run.end)) through_the_buffer(run.end);
      }
      for (int n = 0; n < kRows && !ahead; ++n) {
        const std::vector<PlainValue>& values = cases[n % std::size(cases)];
        if (!through_buffer(n)) {
          if (encoded) {
            rows.Insert(values, shapes[n]);
          } else {
            rows.Insert(values, line(n));
          }
          continue;
        }
        through_the_buffer(n);
      }
      rows.Flush();
    }
    ASSERT_EQ(plain->RowCount(), kRows) << ToUtf8(name);
    // Rows are paired by ID, so a row out of order shows as a difference in its values.
    RandomAccessCursor stored(*expected);
    for (const Row& row : plain->Search()) {
      const Ref<Row> other = stored.Get(row.Id());
      // The shape comes after the plain fields and is compared on its own, as two equal geometries
      // are still different objects.
      for (int field = 0; field < row.GetFields().ShapeIndex(); ++field) {
        ASSERT_EQ(row.Value(field), other->Value(field)) << ToUtf8(name) << " row " << row.Id() << " field " << field;
      }
      ASSERT_EQ(!row.Shape(), !other->Shape()) << row.Id();
      if (row.Shape()) {
        EXPECT_TRUE(row.Shape()->Equals(*other->Shape())) << row.Id();
      }
    }
    EXPECT_EQ(plain->Extent().xmax, expected->Extent().xmax);
    // 16,999 / 3 * 3 is 16,998 in whole numbers, the last row with a line; its ID is one more, as
    // IDs start at 1. Its end at (16998, 0) lies in the window, while the line before ends at x
    // 16,995.
    const int last_line = (kRows - 1) / 3 * 3;
    EXPECT_EQ(plain->SelectIds({.envelope = Envelope{last_line - 0.5, -1, last_line + 0.5, 1}}), (Ids{last_line + 1}));
    const Envelope everywhere{-1e6, -1e6, 1e6, 1e6};
    EXPECT_EQ(plain->SelectIds({.envelope = everywhere}), expected->SelectIds({.envelope = everywhere}));
    if (!GetParam()) continue;
    const auto dump = [&](std::wstring_view table) {
      // Reads the file with another program. The quote function writes integers, reals, texts and
      // nulls differently, so a value stored in another type shows even where it would compare as
      // equal.
      return Output(
          fmt::format("sqlite3 {} \"SELECT quote(Name), quote(Origin), quote(Small), quote(Big), "
                      "quote(Cost), quote(Ratio), quote(Weight), quote(Note), quote(Day), hex(Shape) FROM "
                      "{} ORDER BY ObjectID\"",
                      ShellWord(FileOf(L"city.lms/data.gpkg")), ToUtf8(table)));
    };
    EXPECT_EQ(dump(name), dump(L"Expected"));
  }
}

TEST_P(AnyStore, PlainValuesThatTheFieldsRefuseFail) {
  const Ref<Table> table =
      workspace_->CreateTable({L"Costs", {{L"Rank", kSmallInteger}, {L"Cost", kDouble, 0, false}, {L"Day", kDate}}});
  // Leaves out Cost, which takes no null and has no default, so that no row could ever be stored;
  // refused when the loader is made.
  EXPECT_FAILS(E_INVALIDARG, RowLoader(*table, {0, 2}));
  // The same column twice is refused as well, since only one of its two values could be kept.
  EXPECT_FAILS(E_INVALIDARG, RowLoader(*table, {0, 0}));
  RowLoader rows(*table, {0, 1});
  const PlainValue too_few[] = {int64_t{1}};
  EXPECT_FAILS(E_INVALIDARG, rows.Insert(too_few));
  const PlainValue too_large[] = {int64_t{40000}, 1.0};
  // 40,000 does not fit into a small integer. Conversion takes place in Insert, so the fault is
  // known at once.
  EXPECT_FAILS(store_error::kInvalidValue, rows.Insert(too_large));
  const PlainValue good[] = {int64_t{1}, 1.0};
  for (int n = 0; n < 300; ++n) rows.Insert(good);
  const PlainValue refused[] = {int64_t{1}, PlainValue()};
  // Unlike a failed conversion, a null may be refused either by Insert or when the group is
  // written, so both calls are covered.
  EXPECT_FAILS(store_error::kInvalidValue, [&] {
    rows.Insert(refused);
    rows.Flush();
  }());
}

TEST_P(AnyStore, ShapesAreFittedToTheirField) {
  const Ref<Table> table =
      workspace_->CreateTable({L"Lines", {MakeShapeField({GeometryType::kPolyline, Utm(), true, true})}});
  // Longitude 9 on the equator, the middle of the zone, becomes an easting of 500,000 when
  // projected. The z and m values have to come through unchanged.
  const Ref<Geometry> line = MakePolyline({{9, 0, 5, 1}, {9, 0, 6, 2}}, SpatialReference::Wgs84());
  const Ref<Geometry> stored = table->GetRow(table->Insert({{L"Shape", line}}))->Shape();
  ASSERT_EQ(stored->VertexCount(), 2u);
  EXPECT_NEAR(stored->ToPoint().x, 500'000, 1e-6);
  // The point taken from the line is its last vertex, with z 6 and m 2.
  EXPECT_EQ(stored->ToPoint().z, 6);
  EXPECT_EQ(stored->ToPoint().m, 2);
  // The caller's line must stay as it was: the table projects a copy.
  EXPECT_EQ(line->ToPoint().x, 9);
  EXPECT_NEAR(table->Extent().xmax, 500'000, 1e-6);
  // An empty shape of the right type is stored as empty and does not become null; a shape of
  // another type is refused.
  EXPECT_TRUE(table->GetRow(table->Insert({{L"Shape", Make<Geometry>(GeometryType::kPolyline)}}))->Shape()->IsEmpty());
  EXPECT_FAILS(store_error::kInvalidValue, table->Insert({{L"Shape", MakePoint({0, 0})}}));
}

TEST_P(AnyStore, AnUpdateThroughSomeFieldsLeavesTheOthers) {
  const Ref<Table> table = FiveStops();
  // Only the rank is read, so the name is null in these rows although the table has one.
  for (Row& row : table->Update({.where = L"Name <> 'S2'", .fields = L"rank"})) {
    EXPECT_TRUE(row.IsNull(2));
    // The name is not among the fields read, but once it is set it must be written too; names left
    // alone must not be overwritten with the null seen here.
    if (row.Id() == 1) row.Set(2, L"First");
    row.Set(3, row.Int(3) + 10);
    row.Store();
  }
  // Joins S and the ID before comparing, so a row passes only with its own name. Row 1 is now
  // called First, and row 2 was passed over and keeps rank 2. Rows 3, 4 and 5 have ranks 10, 11
  // and 12.
  EXPECT_EQ(table->SelectIds({.where = L"Rank >= 10 AND Name = 'S' || ObjectID AND Shape IS NOT NULL"}),
            (Ids{3, 4, 5}));
  EXPECT_EQ(table->GetRow(1)->Text(2), L"First");
}

TEST_P(AnyStore, ASearchReadsItsFieldsAndFiltersByOthers) {
  const Ref<Table> table = FiveStops();
  // A field that only the condition uses must show as null in the row, even though the store had
  // to read it to filter.
  const struct {
    const wchar_t* fields;
    const wchar_t* where;
    const wchar_t* rows;  // Name, Rank and the shape's x of each row; "-" where null.
  } cases[] = {
      {L"Shape", L"", L"- - 1|- - 2|- - 3|- - 4|- - 5"},
      {L"Shape", L"Rank = 2", L"- - 2|- - 5"},
      {L"Name", L"Rank = 0", L"S3 - -"},
      {L"Rank", L"Name = 'S4'", L"- 1 -"},
      {L"Shape,Name", L"Rank <> 1", L"S2 - 2|S3 - 3|S5 - 5"},
  };
  for (const auto& [fields, where, expected] : cases) {
    std::wstring rows;
    for (const Row& row : table->Search({.where = where, .fields = fields})) {
      const Ref<Geometry> shape = row.Shape();
      rows += Format(L"{}{} {} {}", rows.empty() ? L"" : L"|", row.IsNull(2) ? L"-" : row.Text(2),
                     row.IsNull(3) ? L"-" : row.Text(3), shape ? Format(L"{}", shape->ToPoint().x) : L"-");
    }
    EXPECT_EQ(rows, expected) << fields << " where " << where;
  }
}

TEST_P(AnyStore, ACursorSurvivesWritesAndKeptRowsAreNotOverwritten) {
  const Ref<Table> table = FiveStops();
  workspace_->CreateTable({L"Other"});
  std::vector<Ref<Row>> kept;
  for (Row& row : table->Search()) {
    // A reference to the row is kept, so the cursor may not reuse this object for the next row.
    kept.push_back(&row);
    // Adds a copy of each row while the search runs. The copies get IDs 6 to 9 and must not turn
    // up in the search itself.
    table->Insert(row);
    // Row 3 is deleted before the cursor reaches it, so rows 1, 2, 4 and 5 are read, and the third
    // one kept is row 4.
    if (row.Id() == 1) table->GetRow(3)->Delete();
    if (row.Id() == 2) workspace_->DeleteDataset(L"Other");
    // A change of the table's fields in mid-search, which the cursor has to outlive as well.
    if (row.Id() == 4) table->AddField({L"Late"});
  }
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[2]->Text(2), L"S4");
  // This row was read before the field existed, and still has to take a value for it and store it.
  kept[0]->Set(L"Late", 7);
  kept[0]->Store();
  // Row 1 has the new value; S5 is the name of row 5 and of its copy, row 9.
  EXPECT_EQ(table->SelectIds({.where = L"Late = 7 OR Name = 'S5'"}), (Ids{1, 5, 9}));
}

TEST_P(AnyStore, RowsComeByListOrderAndSelection) {
  const Ref<Table> table = FiveStops();
  // Rows come in the order of the list, and an ID without a row is passed over.
  EXPECT_EQ(table->SelectIds({.ids = Ids{4, 99, 2}}), (Ids{4, 2}));
  // Ranks 2, 2, 1 and 0; the two rows of equal rank come by ascending ID.
  EXPECT_EQ(table->SelectIds({.where = L"ObjectID > 1", .order_by = L"Rank DESC"}), (Ids{2, 5, 4, 3}));
  // The order is read as a list of field names, so anything else is looked up as a field and not
  // found. It never reaches the database as SQL.
  EXPECT_FAILS(store_error::kFieldNotFound, table->Search({.order_by = L"Rank; DROP TABLE Stops"}));
  EXPECT_EQ(Make<SelectionSet>(*table, Ids{5, 1, 5})->Search({.where = L"Rank = 2"})->Next()->Id(), 5);
  RandomAccessCursor by_id(*table, L"Name");
  EXPECT_EQ(by_id.Get(3)->Text(2), L"S3");
  EXPECT_FALSE(by_id.Find(6));

  // Looks only at whether a rank is 0, and puts such rows last. Ranks 1 and 2 count as equal, so
  // the next field decides between them; for other fields the usual order applies.
  struct ZeroLast final : Implements<Object, ITableSortCallBack> {
    int Compare(const Variant& a, const Variant& b, int field, int) override {
      return field == 3 ? (a.ToInt32() == 0) - (b.ToInt32() == 0) : kUsualOrder;
    }
  };
  Ids sorted;
  for (Row& row : SortRows(*table->Search(), {{L"Rank"}, {L"Name", false}}, Make<ZeroLast>()))
    sorted.push_back(row.Id());
  // Rows 5, 4, 2 and 1 tie on rank and come by name from Z to A; row 3, the only one of rank 0,
  // follows.
  EXPECT_EQ(sorted, (Ids{5, 4, 2, 1, 3}));
}

TEST_P(AnyStore, ALongListOfIdsGivesTheRowsThatAreThereAsTheyAreThroughWrites) {
  const Ref<Table> table = Filled(workspace_->CreateTable(Stops()), 600);
  std::set<int64_t> gone{4, 200, 449, 450};
  table->DeleteRows({.ids = Ids(gone.begin(), gone.end())});
  // Ascending, as a spatial search gives them, and longer than a database reads in one go: its first run ends at 252.
  Ids ids{-5, 0};
  for (int64_t id = 2; id <= 700; id += 2) ids.push_back(id);
  // The largest possible ID ends the list, together with IDs below 1 and above 600 that have no
  // row either; all of them must be passed over in silence.
  ids.push_back(std::numeric_limits<int64_t>::max());
  // `passes` states the condition in terms of the ID, as the rank is the ID modulo 3. In the last
  // case reading stops to write at 250, since 252 is a multiple of 3 and does not pass.
  const struct {
    const wchar_t* where;
    bool (*passes)(int64_t id);
    int64_t read;  // when this row is read, a later one is deleted, which a database's reader outlives
    int64_t deleted;
  } cases[] = {
      {L"", [](int64_t) { return true; }, 302, 500},
      {L"Rank <> 0", [](int64_t id) { return id % 3 != 0; }, 302, 502},
      // A write on the last row of the first run; the OR must not reach past the list that the clause is joined to.
      {L"Rank = 1 OR Rank > 1", [](int64_t id) { return id % 3 != 0; }, 250, 506},
  };
  for (const auto& [where, passes, read_when, deleted] : cases) {
    // Taken out of the expected rows in advance, because it is deleted before the search gets
    // there. Deletions add up over the cases.
    gone.insert(deleted);
    Ids expected;
    for (const int64_t id : ids) {
      if (id >= 1 && id <= 600 && !gone.contains(id) && passes(id)) expected.push_back(id);
    }
    Ids read;
    bool written = false;
    for (Row& row : table->Search({.where = where, .fields = L"Name", .ids = ids})) {
      read.push_back(row.Id());
      EXPECT_EQ(row.Text(2), Format(L"S{}", row.Id()));
      // The exchange makes the deletion happen once, even if the row should come again.
      if (row.Id() == read_when && !std::exchange(written, true)) table->GetRow(deleted)->Delete();
    }
    // Without this a search that never reached the chosen row would leave the write during reading
    // untested.
    EXPECT_TRUE(written) << where;
    EXPECT_EQ(read, expected) << where;
  }
  // A list in an order of its own, or with repeats, comes as it was given, however long it is.
  Ids given;
  for (int64_t id = 60; id >= 2; id -= 2) given.push_back(id);
  given.push_back(60);
  Ids ascending_with_repeat{1, 1};
  for (int64_t id = 2; id <= 40; ++id) ascending_with_repeat.push_back(id);
  for (const Ids& list : {given, ascending_with_repeat}) {
    Ids expected;
    // Only row 4 of the deleted ones falls within these lists. Order and repeats have to stay as
    // given.
    std::ranges::copy_if(list, std::back_inserter(expected), [&](int64_t id) { return !gone.contains(id); });
    EXPECT_EQ(table->SelectIds({.ids = list}), expected);
  }
}

TEST_P(AnyStore, SpatialSearchAgreesWithBruteForceThroughEdits) {
  const Ref<Table> table = workspace_->CreateTable(Stops());
  std::mt19937 random(1);
  // Positions lie on a grid of 0.01 within a square of 1000 by 1000, so equal coordinates and
  // points on an edge do occur.
  const auto anywhere = [&] { return Vertex{5e5 + random() % 100'000 * 0.01, 5e6 + random() % 100'000 * 0.01}; };
  std::map<int64_t, Vertex> points;
  const auto insert = [&](int count) {
    // The batch lives in the loop's header, so it spans all the inserts and ends with the last.
    for (const WriteBatch batch(*table); count > 0; --count) {
      const Vertex at = anywhere();
      points[table->Insert({{L"Shape", MakePoint(at)}})] = at;
    }
  };
  insert(4000);
  for (int round = 0; round < 40; ++round) {
    // Placed around the newest point, so that the window is never empty.
    const Envelope window = Envelope::Around(points.rbegin()->second, 60);
    Ids inside, below_diagonal;
    for (const auto& [id, at] : points) {
      if (window.Contains(at)) inside.push_back(id);
      // The allowance of 0.001 is smaller than the grid's step: a point on the diagonal counts as
      // inside despite rounding, but the next one above it does not.
      if (window.Contains(at) && at.y - window.ymin < at.x - window.xmin + 0.001) below_diagonal.push_back(id);
    }
    ASSERT_EQ(table->SelectIds({.envelope = window}), inside);
    const auto triangle = MakePolygon({window.LowerLeft(), window.UpperRight(), {window.xmax, window.ymin}}, Utm());
    ASSERT_EQ(table->SelectIds({.shape = triangle}), below_diagonal);

    // Rows are deleted and moved while the same search reads them, and the model is changed along
    // with the table. A spatial index that kept an old position would show in a later round.
    for (Row& row : table->Update({.envelope = window})) {
      if (row.Id() % 2 == 0) {
        points.erase(row.Id());
        row.Delete();
      } else {
        row.SetShape(MakePoint(points[row.Id()] = anywhere()));
        row.Store();
      }
    }
    insert(5);
  }
}

TEST_P(AnyStore, FieldsAreAddedToAndDeletedFromAFilledTable) {
  Ref<Table> table = FiveStops();
  // The default is given as text and has to become the number 1.5, also in the five rows already
  // there, as the field takes no null.
  table->AddField({.name = L"Total Time", .type = kDouble, .nullable = false, .default_value = L"1.5"});
  table->DeleteField(L"name");
  EXPECT_FAILS(store_error::kFieldExists, table->AddField({L"RANK"}));
  // The shape field cannot be deleted.
  EXPECT_FAILS(E_INVALIDARG, table->DeleteField(L"Shape"));
  Reopen(table);
  EXPECT_EQ(table->FindField(L"Name"), -1);
  // A name with a space has to be quoted in a condition.
  EXPECT_EQ(table->SelectIds({.where = L"\"Total Time\" = 1.5 AND Rank = 1"}), (Ids{1, 4}));
}

// A text default goes into a database's definition of the table as a literal, which a null character would cut short.
// So such a default is refused wherever a field takes it, and the table stays as it was; quotes are kept.
TEST_P(AnyStore, ADefaultThatHoldsANullCharacterIsRefusedWhereTheFieldTakesIt) {
  // The length is needed: without it the text would end at the null character, as "ab".
  const std::wstring with_null(L"ab\0cd", 5);
  // The character is counted from 1, so after a and b it is the third. The message has to name
  // both field and place.
  const auto refusal = [](const auto& body) {
    const Outcome outcome = OutcomeOf(body);
    EXPECT_EQ(outcome.code, store_error::kInvalidValue) << outcome.description;
    EXPECT_THAT(outcome.description, HasSubstr("\"Note\" has a default value that holds a null character, as its "
                                               "character 3, which a table cannot keep."));
  };
  TableDefinition definition = Stops(L"Refused");
  definition.fields.push_back({.name = L"Note", .type = kString, .default_value = with_null});
  refusal([&] { workspace_->CreateTable(definition); });
  // The refused creation must not leave a table behind.
  EXPECT_TRUE(workspace_->Datasets().empty());

  Ref<Table> table = FiveStops();
  refusal([&] { table->AddField({.name = L"Note", .type = kString, .default_value = with_null}); });
  EXPECT_EQ(table->FindField(L"Note"), -1);
  table->AddField({.name = L"Note", .type = kString, .default_value = L"it's"});
  refusal([&] { table->AlterField({.name = L"Note", .type = kString, .default_value = with_null}); });
  // A value in a row is no literal, and keeps its null character.
  const int64_t id = table->Insert({{L"Name", with_null}});
  Reopen(table);
  // Still the earlier default, so the refused alteration changed nothing.
  EXPECT_EQ(table->GetFields()->List()[table->FindField(L"Note")].default_value.Text(), L"it's");
  EXPECT_EQ(table->GetRow(id)->Value(table->FindField(L"Name")).Text(), with_null);
}

/// The rule that the store follows, written out plainly: each field compared with every earlier one in turn.
HRESULT ClashComparingInTurn(std::vector<Field> fields) {
  // A table without an ID field gets one behind the others, so a plain field that already bears
  // its name clashes too.
  if (std::ranges::count(fields, kOid, &Field::type) == 0) fields.push_back(MakeIdField());
  for (size_t field = 0; field < fields.size(); ++field) {
    // IDs and shapes are allowed only one field each; other types may repeat.
    const bool one_of_its_type = fields[field].type == kOid || fields[field].type == kGeometry;
    for (size_t other = 0; other < field; ++other) {
      // The name is looked at before the type, and earlier fields before later ones. This order
      // decides which of two possible errors is reported.
      if (EqualsNoCase(fields[other].name, fields[field].name)) return store_error::kFieldExists;
      if (one_of_its_type && fields[other].type == fields[field].type) return E_INVALIDARG;
    }
  }
  return S_OK;
}

TEST(TableSchema, AFieldIsRefusedForTheFirstEarlierOneThatItClashesWith) {
  // So few names, some differing only in case, that clashes are frequent.
  const std::vector<std::wstring> names = {L"a", L"A", L"b", L"OID", L"oid", L"ObjectID"};
  const std::vector<Field> kinds = {{L""}, MakeIdField(L""), MakeShapeField({GeometryType::kPoint})};
  std::mt19937 random(7);
  for (int round = 0; round < 1000; ++round) {
    // Every second schema has so many fields before these that their names are found through an index.
    std::vector<Field> fields;
    // Their names cannot clash with the ones drawn below, so the expected result rests on those
    // alone.
    for (int plain = round % 2 == 0 ? 0 : 40; plain > 0; --plain) fields.push_back({Format(L"p{}", plain)});
    for (size_t count = random() % 6; count > 0; --count) {
      fields.push_back(kinds[random() % kinds.size()]);
      fields.back().name = names[random() % names.size()];
    }
    ASSERT_EQ(OutcomeOf([&] { MakeTableSchema({L"T", fields}); }).code, ClashComparingInTurn(fields)) << round;
  }
  std::vector<Field> many;
  for (int field = 0; field < 3000; ++field) many.push_back({Format(L"f{}", field)});
  // The 3000 fields and the ID field that is added make 3001.
  EXPECT_EQ(MakeTableSchema({L"T", many}).fields->Count(), 3001);
  many.push_back({L"F1234"});
  EXPECT_FAILS(store_error::kFieldExists, MakeTableSchema({L"T", many}));
}

TEST_P(AnyStore, EditsAreUndoneWhole) {
  const Ref<Table> table = FiveStops();
  const uint64_t stamp = table->ChangeStamp();
  const Envelope everywhere{0, 0, 1000, 1000};
  {
    // Never committed, so everything done in this block is taken back at its end, whether it
    // concerns rows, fields, other tables, records or the table itself.
    const EditScope abandoned(workspace_);
    table->DeleteAllRows();
    Filled(table, 300)->AddField({L"Extra"});
    Filled(workspace_->CreateTable(Stops(L"New")), 2);
    workspace_->PutRecord({.name = L"Net", .definition = L"<a/>"});
    EXPECT_NE(table->ChangeStamp(), stamp);
    // The table held by the test is deleted and comes back with the undoing; the same object has
    // to work again afterwards.
    workspace_->DeleteDataset(L"Stops");
  }
  EXPECT_EQ(workspace_->Datasets().size(), 1u);
  EXPECT_EQ(table->GetFields()->Count(), 4);
  EXPECT_EQ(table->RowCount({.envelope = everywhere}), 5);
  // The stamp returns as well, so whoever remembers it sees rightly that nothing has changed.
  EXPECT_EQ(table->ChangeStamp(), stamp);

  EditScope session(workspace_);
  // The scope above has an edit open already, and a second one cannot be started this way.
  EXPECT_FAILS(store_error::kEditState, workspace_->StartEditing());
  Filled(table, 1);
  {
    // A scope within the session, not committed either: its two rows go, while row 6 from before
    // it stays.
    const EditScope operation(workspace_);
    Filled(table, 2);
  }
  Filled(table, 1);
  session.Commit();
  // The row added after the undone ones gets ID 7, which one of them had held for a while.
  EXPECT_EQ(table->SelectIds({.envelope = everywhere}), (Ids{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_NE(table->ChangeStamp(), stamp);
}

TEST_P(AnyStore, RecordsKeepTheirIdAndShareNamesWithTables) {
  workspace_->CreateFeatureDataset(L"Roads", Utm())->CreateTable(Stops());
  const int32_t id = workspace_->PutRecord({.name = L"Net", .feature_dataset = L"roads", .state = L"new"});
  // Putting a record under a name in use replaces its state and keeps its ID. The feature dataset
  // is not given this time, yet the record is still found under Roads below.
  EXPECT_EQ(workspace_->PutRecord({.name = L"Net", .state = L"built"}), id);
  EXPECT_EQ(workspace_->FindRecord(L"NET")->state, L"built");
  const std::optional<CatalogItem> net = FindCatalogItem(workspace_->Path() + L"\\Roads\\Net");
  ASSERT_TRUE(net && net->dataset);
  EXPECT_EQ(net->dataset->type, DatasetType::kNetworkDataset);
  // A table within Roads has this name, and tables and records share one set of names.
  EXPECT_FAILS(store_error::kAlreadyExists, workspace_->PutRecord({.name = L"Stops"}));

  // A file kept beside the workspace has to go with it when the workspace is deleted, for the
  // store in memory too.
  const std::filesystem::path graph = workspace_->SideFile(L"Net.graph");
  WriteFile(graph, "x");
  workspace_->Delete();
  EXPECT_FALSE(exists(graph));
  EXPECT_FALSE(FindCatalogItem(workspace_->Path()));
}

/// Rows 1 to `last_damaged` + 2, of which 2 to `last_damaged` are damaged. Stuck on a damaged row, the cursor throws
/// for it again on the next call (for row 2, or for 2 and 3 in turn); else it moves past.
class DamagedRowsCursor final : public Cursor {
 public:
  enum class Stuck { kNever, kOnOne, kOnBothInTurn };
  DamagedRowsCursor(Stuck stuck, int64_t last_damaged) : stuck_(stuck), last_damaged_(last_damaged) {}

  Ref<Row> Next() override {
    // Enough for any sound reading; beyond it the caller would go on for ever.
    if (++calls_ > 2 * last_damaged_ + 10) throw std::logic_error("asked again and again");
    if (next_ > last_damaged_ + 2) return nullptr;
    const int64_t id = next_;
    if (id >= 2 && id <= last_damaged_) {
      // Moves on before throwing, so the next call gives the row after the damaged one; without
      // this the cursor would be stuck.
      if (stuck_ == Stuck::kNever) ++next_;
      // Alternates between 2 and 3, so a reader that only looks for the same ID twice running
      // would not notice that it is stuck.
      if (stuck_ == Stuck::kOnBothInTurn) next_ = id == 2 ? 3 : 2;
      throw DamagedRowError(L"Streets", id, L"The shape is cut short.");
    }
    ++next_;
    // The row has an ID and nothing else, which is all that the test reads.
    const Ref<Row> row = MakeRow(*fields_);
    row->LoadId(id);
    return row;
  }
  const Fields& GetFields() const override { return *fields_; }

 private:
  const Ref<Fields> fields_ = Make<Fields>(std::vector<Field>{MakeIdField()});
  const Stuck stuck_;
  const int64_t last_damaged_;
  int64_t next_ = 1;
  int64_t calls_ = 0;
};

TEST(NextReadable, PassesOverDamagedRowsAndStopsWhereTheCursorDoesNotMovePastOne) {
  using enum DamagedRowsCursor::Stuck;
  // With `last_damaged` 3 the rows are 1 to 5, of which 2 and 3 are damaged; a cursor that moves
  // on gives 1, 4 and 5. A stuck one gives only row 1 and then ends with an error.
  const struct {
    DamagedRowsCursor::Stuck stuck;
    int64_t last_damaged;
    Ids readable;
    HRESULT ends;
  } cases[] = {
      {kNever, 3, {1, 4, 5}, S_OK},
      // A long run of damaged rows is passed over at one go.
      {kNever, 5000, {1, 5001, 5002}, S_OK},
      {kOnOne, 3, {1}, store_error::kStorage},
      {kOnBothInTurn, 3, {1}, store_error::kStorage},
  };
  for (const auto& [stuck, last_damaged, readable, ends] : cases) {
    DamagedRowsCursor cursor(stuck, last_damaged);
    Ids read;
    // The rows are collected outside the guarded call, so those read before an error can still be
    // compared.
    const Outcome outcome = OutcomeOf([&] {
      while (const Ref<Row> row = NextReadable(cursor)) read.push_back(row->Id());
    });
    EXPECT_EQ(read, readable);
    EXPECT_EQ(outcome.code, ends);
    if (ends != S_OK) {
      // The error has to tell both what is wrong with the row and that the table cannot be read
      // beyond it.
      EXPECT_THAT(outcome.description, HasSubstr("cut short"));
      EXPECT_THAT(outcome.description, HasSubstr("\"Streets\" does not move past the row"));
    }
  }
}

}  // namespace
}  // namespace kovu::test
