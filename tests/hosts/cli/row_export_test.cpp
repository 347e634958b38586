/*
 * Exports a small in-memory table as CSV, GeoJSON and GeoPackage, and checks both the values
 * written and what is left after an export that stops early. The text formats go to a stream,
 * where rows already written stay; a GeoPackage must get all the rows or none. The GeoPackage
 * tests therefore stop the export by cancelling, by a cursor that fails and by a limit on file
 * size, then look at the file. Where a GeoPackage already exists, they try both a table name it
 * holds and a new one.
 */
#include "hosts/cli/row_export.h"

#include <sys/resource.h>

#include <csignal>
#include <ostream>
#include <streambuf>

#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/broken_cursor.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/stop_after.h"

namespace kovu::cli {
namespace {

using test::BrokenCursor;

class RowExport : public ::testing::Test {
 protected:
  // Row 1 has a value in every field and row 2 in none but its ID, so each format is tested on
  // nulls too. The members' initializers have run by now, so the workspace exists.
  RowExport() {
    const auto utm = SpatialReference::FromCode(32632);
    table_ = workspace_->CreateTable({L"Stops",
                                      {MakeIdField(),
                                       MakeShapeField({GeometryType::kPoint, utm}),
                                       {L"Name", FieldType::kString},
                                       {L"Cost", FieldType::kDouble},
                                       {L"Arrive", FieldType::kDate},
                                       {L"Data", FieldType::kBlob}}});
    // Easting 500000 and northing 0 in UTM zone 32N lie where the zone's central meridian, 9
    // degrees east, crosses the equator. The name holds a quote and a comma, which CSV must quote,
    // and 0.1 + 0.2 needs 17 digits to read back as the same double.
    table_->Insert({{L"Shape", MakePoint({500000, 0}, utm)},
                    {L"Name", L"Café \"A\", left"},
                    {L"Cost", 0.1 + 0.2},
                    {L"Arrive", *OleDate::FromCivil({2026, 3, 14, 8, 30})},
                    {L"Data", Bytes{'f', 'o', 'o', 'b'}}});
    table_->Insert({});
  }

  std::string Written(void (*write)(Cursor&, std::ostream&, TrackCancel*)) {
    std::ostringstream text;
    write(*table_->Search(), text, nullptr);
    return text.str();
  }

  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<Table> table_;
};

TEST_F(RowExport, WritesCsvWithoutShapesAtFullPrecision) {
  EXPECT_EQ(Written(WriteCsv),
            "ObjectID,Name,Cost,Arrive,Data\n"
            "1,\"Café \"\"A\"\", left\",0.30000000000000004,2026-03-14T08:30:00.000,Zm9vYg==\n"
            "2,,,,\n");
}

TEST_F(RowExport, WritesGeoJsonInDegrees) {
  const Json features = Json::ParseUtf8(Written(WriteGeoJson))[L"features"];
  ASSERT_EQ(features.size(), 2u);
  EXPECT_NEAR(features[0][L"geometry"][L"coordinates"][0].AsDouble(), 9, 1e-9);
  EXPECT_EQ(features[0][L"properties"][L"Cost"].AsDouble(), 0.1 + 0.2);
  EXPECT_TRUE(features[1][L"geometry"].IsNull() && features[1][L"properties"][L"Name"].IsNull());
}

// The request is cancelled before the first row, so a text export may have written its opening but
// no row. "Caf" is the ASCII start of the first row's name.
TEST_F(RowExport, StopsBetweenRowsOnceCancelled) {
  const auto track_cancel = Make<TrackCancel>();
  track_cancel->Cancel();
  for (const auto write : {WriteCsv, WriteGeoJson}) {
    std::ostringstream text;
    EXPECT_FAILS(E_ABORT, write(*table_->Search(), text, track_cancel.get()));
    EXPECT_EQ(text.str().find("Caf"), std::string::npos);
  }
  // A GeoPackage made for the export goes again, and one that was there keeps its tables.
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.gpkg";
  EXPECT_FAILS(E_ABORT, WriteGeoPackage(*table_->Search(), file, L"Stops", nullptr, track_cancel.get()));
  EXPECT_FALSE(std::filesystem::exists(file));
  WriteGeoPackage(*table_->Search(), file, L"Stops", nullptr);
  // The table of this name is already in the file, so the two rows counted below show that the
  // cancelled export neither emptied nor replaced it.
  EXPECT_FAILS(E_ABORT, WriteGeoPackage(*table_->Search(), file, L"Stops", nullptr, track_cancel.get()));
  EXPECT_EQ(OpenTable(PathText(file / "Stops"))->RowCount(), 2);
}

// As standard output does once the reader of its pipe has gone and SIGPIPE is ignored: every write fails.
class ReaderGone final : public std::streambuf {
 protected:
  // The buffer has no room of its own, so each character comes here, and the end-of-file result
  // makes the stream set its bad bit.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(RowExport, ReadsNoFurtherRowsOnceTheOutputFails) {
  for (const auto write : {WriteCsv, WriteGeoJson}) {
    ReaderGone gone;
    std::ostream out(&gone);
    // Its second row would fail the export as a broken store does.
    BrokenCursor rows(*table_);
    // S_OK is expected because the writer returns without an error, which it can do only by
    // stopping before the second row. The failure shows in the state of the stream instead.
    EXPECT_FAILS(S_OK, write(rows, out, nullptr));
    EXPECT_TRUE(out.bad());
  }
}

// Past the rows that go to the file together, so that some are written before the export stops.
TEST_F(RowExport, AGeoPackageCancelledPartWayKeepsNoneOfItsRows) {
  for (int n = 0; n < 1'000; ++n) table_->Insert({{L"Name", Format(L"S{}", n)}});
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.gpkg";
  const auto late = Make<test::StopAfter>(700);
  EXPECT_FAILS(E_ABORT, WriteGeoPackage(*table_->Search(), file, L"Stops", nullptr, late.get()));
  EXPECT_FALSE(std::filesystem::exists(file));
  WriteGeoPackage(*table_->Search(), file, L"Old", nullptr);
  // "Old" is a table that the file holds and "New" one that it does not: the cancelled export must
  // leave the first as it was and not leave the second behind.
  for (const wchar_t* name : {L"Old", L"New"}) {
    SCOPED_TRACE(ToUtf8(name));
    const auto cancel = Make<test::StopAfter>(700);
    EXPECT_FAILS(E_ABORT, WriteGeoPackage(*table_->Search(), file, name, nullptr, cancel.get()));
  }
  // The fixture's 2 rows and the 1,000 inserted above.
  EXPECT_EQ(OpenTable(PathText(file / "Old"))->RowCount(), 1'002);
  EXPECT_FALSE(OpenWorkspace(PathText(file))->Contains(L"New"));
}

// Each value as the source holds it, past the rows that go to the file together, also in fields of long names and
// in a table without shapes.
TEST_F(RowExport, AGeoPackageHoldsTheRowsAsTheSourceHasThem) {
  // The points are in the table's own spatial reference. Sevenths mostly have no exact binary or
  // short decimal form, so a value rounded on the way would differ in the comparison below.
  for (int n = 0; n < 300; ++n) {
    table_->Insert({{L"Shape", MakePoint({1.0 * n, 2.0 * n}, table_->GetSpatialReference())},
                    {L"Name", Format(L"S{}", n)},
                    {L"Cost", n / 7.0}});
  }
  const Ref<Table> plain = workspace_->CreateTable(
      {L"Plain", {MakeIdField(), {L"A_name_of_more_than_ten_characters", FieldType::kInteger}}});
  // Every fifth value, from n = 0 on, is null.
  for (int n = 0; n < 300; ++n)
    plain->Insert({{L"A_name_of_more_than_ten_characters", n % 5 ? Variant(n) : Variant()}});
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.gpkg";
  for (const auto& [source, name] : {std::pair{table_, L"Stops"}, std::pair{plain, L"Plain"}}) {
    SCOPED_TRACE(ToUtf8(name));
    WriteGeoPackage(*source->Search(), file, name, nullptr);
    const Ref<Table> written = OpenTable(PathText(file / name));
    EXPECT_EQ(written->RowCount(), source->RowCount());
    const Fields& fields = *source->GetFields();
    const Ref<Cursor> expected = source->Search();
    const Ref<Cursor> actual = written->Search();
    for (int at = 1;; ++at) {
      const Ref<Row> from = expected->Next();
      const Ref<Row> row = actual->Next();
      // Both cursors must end at the same row. As the assertion leaves the test otherwise,
      // checking one of the two for null is enough before both are used.
      ASSERT_EQ(row == nullptr, from == nullptr) << at;
      if (!row) break;
      for (int i = 0; i < fields.Count(); ++i) {
        // IDs are not compared, and shapes are compared on their own below. The written field is
        // looked up by name, so its position may differ from the source's.
        if (i == fields.IdIndex() || i == fields.ShapeIndex()) continue;
        EXPECT_EQ(row->Value(fields[i].name), from->Value(i)) << ToUtf8(fields[i].name) << " of " << at;
      }
      if (fields.ShapeIndex() < 0) continue;
      // Stops the test if only one shape is null, so that neither side is null in the comparison
      // that follows.
      ASSERT_EQ(row->Shape() == nullptr, from->Shape() == nullptr) << at;
      if (row->Shape()) {
        EXPECT_TRUE(row->Shape()->Equals(*from->Shape())) << at;
      }
    }
  }
}

TEST_F(RowExport, AGeoPackageGetsAllTheRowsOrNone) {
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.gpkg";
  // The cursor gives a row before it fails, so the export breaks off when it has already begun.
  BrokenCursor first_rows(*table_);
  EXPECT_FAILS(store_error::kStorage, WriteGeoPackage(first_rows, file, L"Old", nullptr));
  EXPECT_FALSE(std::filesystem::exists(file)) << "no empty GeoPackage stays";
  WriteGeoPackage(*table_->Search(), file, L"Old", nullptr);
  for (const wchar_t* name : {L"Old", L"New"}) {
    SCOPED_TRACE(ToUtf8(name));
    BrokenCursor rows(*table_);
    EXPECT_FAILS(store_error::kStorage, WriteGeoPackage(rows, file, name, nullptr));
  }
  const Ref<Workspace> written = OpenWorkspace(PathText(file));
  EXPECT_EQ(OpenTable(PathText(file / "Old"))->RowCount(), 2);
  EXPECT_FALSE(written->Contains(L"New"));
}

TEST_F(RowExport, AGeoPackageMadeForRowsThatFindNoRoomGoesAgain) {
  // The blobs alone take 40 x 100,000 = 4,000,000 bytes, more than the highest limit tried below,
  // so the rows never fit.
  for (int n = 0; n < 40; ++n) table_->Insert({{L"Data", Bytes(100'000, 1)}});
  const TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "out.gpkg";
  // Some leave room for the GeoPackage and its empty table, but not for the rows, nor for taking the table away again.
  for (rlim_t bytes = 100'000; bytes < 3'000'000; bytes += bytes / 4) {
    SCOPED_TRACE(bytes);
    // Runs in the child process of EXPECT_EXIT, as a process without privileges cannot raise a
    // hard limit again. With SIGXFSZ ignored, a write past the limit returns an error instead of
    // ending the process, and the export has to report it.
    const auto overfill = [&] {
      const rlimit room{bytes, bytes};
      signal(SIGXFSZ, SIG_IGN);
      setrlimit(RLIMIT_FSIZE, &room);
      const test::Outcome outcome =
          test::OutcomeOf([&] { WriteGeoPackage(*table_->Search(), file, L"Stops", nullptr); });
      // EXPECT_EXIT shows the child's standard error if the exit code is wrong; the empty pattern
      // accepts any text.
      std::fputs(outcome.description.c_str(), stderr);
      _exit(outcome.code == store_error::kStorage ? 0 : 1);
    };
    EXPECT_EXIT(overfill(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    // A file left by a failed check would otherwise be there for the next limit, which must start
    // without one.
    std::filesystem::remove(file);
  }
}

}  // namespace
}  // namespace kovu::cli
