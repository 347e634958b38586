#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <future>
#include <map>
#include <tuple>

#include "platform/framework/date_text.h"
#include "platform/store/attribute_index.h"
#include "platform/store/geopackage/database.h"
#include "platform/store/geopackage/spatial_index.h"
#include "platform/store/geopackage/sql_functions.h"
#include "platform/store/read_in_place.h"
#include "platform/store/row_loader.h"
#include "platform/store/shape_type_from_shapes.h"
#include "platform/store/write_faults.h"
#include "tests/platform/store/fixtures.h"
#include "tests/support/basics/nobody.h"
#include "tests/support/basics/query_plan.h"
#include "tests/support/basics/shell_word.h"
#include "tests/support/basics/test_data.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;

class GeoPackage : public InFolder {
 protected:
  Ref<Table> NewStops(int count) { return Filled(CreateWorkspace(PathOf(L"city.lms"))->CreateTable(Stops()), count); }
  Ref<Table> OpenStops() { return OpenTable(PathOf(L"city.lms/Stops")); }

  std::string File() const { return FileOf(L"city.lms/data.gpkg"); }
  std::string GdalSql(const std::string& sql) const {
    return Output("ogrinfo -q " + ShellWord(File()) + " -sql \"" + sql + "\"");
  }
  void ExpectValid() const {
    EXPECT_EQ(
        Output("/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg --extra --warning-as-error " + ShellWord(File())),
        "");
  }

  template <class Body>
  static auto OnAnotherThread(Body body) {
    return std::async(std::launch::async, body).get();
  }

  /// For a child process: ends it with 0 if the body fails with the path in its message.
  template <class Body>
  [[noreturn]] void ExitOnFailureOf(Body body) {
    const Outcome outcome = OutcomeOf(body);
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage && outcome.description.find(File()) != std::string::npos ? 0 : 1);
  }
};

/// Runs `prepare` on each connection that SQLite opens while it lives.
class OnEachNewConnection {
 public:
  explicit OnEachNewConnection(void (*prepare)(sqlite3*)) {
    prepare_ = prepare;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Run));
  }
  OnEachNewConnection(const OnEachNewConnection&) = delete;
  ~OnEachNewConnection() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Run)); }

 private:
  static int Run(sqlite3* db, const char**, const sqlite3_api_routines*) {
    prepare_(db);
    return SQLITE_OK;
  }

  static inline void (*prepare_)(sqlite3*) = nullptr;
};

TEST_F(GeoPackage, AnotherProgramsTablesAreInMain) {
  SKIP_WITHOUT_TEST_DATA();
  EXPECT_EQ(OpenTable(PathText(TestData() / "streets/liechtenstein.gpkg/Streets"))->RowCount(), 3963);
  fs::create_directory(FileOf(L"city.lms"));
  WriteFile(File(), ReadFile(TestData() / "streets/moscow.gpkg"));

  const Ref<Table> streets = OpenTable(PathOf(L"city.lms/main/Streets"));
  const Ref<Workspace> city = streets->GetWorkspace();
  EXPECT_TRUE(SameObject(streets, OpenTable(PathOf(L"city.lms/streets"))));
  EXPECT_EQ(streets->IdFieldName() + streets->ShapeFieldName(), L"fidgeom");
  EXPECT_EQ(city->OpenFeatureDataset(L"main")->GetSpatialReference()->FactoryCode(), 32637);
  EXPECT_EQ(streets->RowCount({.envelope = streets->Extent().Expanded(1)}), 836);
  const Ref<Table> places = city->FindTableByClassId(3);
  EXPECT_EQ(places->RowCount({.envelope = places->Extent()}), places->RowCount());

  city->DeleteDataset(L"RestrictedTurns");
  EXPECT_EQ(city->OpenFeatureDataset(L"main")->CreateTable(Stops())->ClassId(), 4);
  EXPECT_EQ(city->Find(L"Places")->class_id, 3);
  const Ref<Geometry> line = MakePolyline({{0, 0}, {1, 1}});
  streets->Insert({{L"geom", line}});
  line->AddParts(*line->Copy());
  EXPECT_FAILS(store_error::kInvalidValue, streets->Insert({{L"geom", line}}));
  ExpectValid();
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Streets"), HasSubstr("Feature Count: 837"));
}

// A class made in a feature dataset, whether GDAL's "main" or one of ours, without a coordinate system or with an
// unknown one takes the dataset's; one that names a system keeps it.
TEST_F(GeoPackage, AClassInAFeatureDatasetTakesItsSystemUnlessItNamesOne) {
  SKIP_WITHOUT_TEST_DATA();
  fs::create_directory(FileOf(L"city.lms"));
  WriteFile(File(), ReadFile(TestData() / "streets/moscow.gpkg"));
  const Ref<Workspace> city = OpenWorkspace(PathOf(L"city.lms"));
  city->CreateFeatureDataset(L"Ours", Utm().get());
  struct Case {
    const wchar_t* feature_dataset;
    Ref<SpatialReference> asked;
    int32_t code;
  };
  const Case cases[] = {{L"main", nullptr, 32637},
                        {L"main", SpatialReference::Unknown(), 32637},
                        {L"main", SpatialReference::Wgs84(), 4326},
                        {L"Ours", SpatialReference::Unknown(), 32632},
                        {L"Ours", SpatialReference::Wgs84(), 4326}};
  int number = 0;
  for (const Case& c : cases) {
    const std::wstring name = Format(L"Made{}", ++number);
    city->CreateTable({.name = name,
                       .fields = {MakeIdField(), MakeShapeField({GeometryType::kPoint, c.asked})},
                       .feature_dataset = c.feature_dataset});
    EXPECT_EQ(OpenWorkspace(PathOf(L"city.lms"))->OpenTable(name)->GetSpatialReference()->FactoryCode(), c.code)
        << name;
  }
}

TEST_F(GeoPackage, GdalReadsWhatWeWrite) {
  using enum FieldType;
  const Ref<Table> stops = NewStops(3000);
  stops->DeleteRows({.where = L"Rank = 0"});
  const Ref<Workspace> city = stops->GetWorkspace();
  city->CreateTable({L"Plain", {{L"Blob", kBlob}, {L"Day", kDateOnly}}})->Insert({{L"Day", OleDate{45000}}});
  const Ref<Table> routes =
      city->CreateTable({L"Routes",
                         {MakeIdField(),
                          MakeShapeField({GeometryType::kPolyline, SpatialReference::Wgs84(), true, true}),
                          {L"Name", kString},
                          {L"Start", kDate},
                          {L"Cost", kDouble}}});
  routes->Insert({{L"Shape", MakePolyline({{1, 2, 3, 4}, {5, 6, 7, 8}})},
                  {L"Name", L"Тверская"},
                  {L"Start", 45000.5},
                  {L"Cost", 0.25}});
  routes->TrackChanges();

  ExpectValid();
  // The validator of GDAL 3.6 takes the wrong bit for "empty", and refuses every empty shape, GDAL's own too.
  routes->Insert({{L"Shape", Make<Geometry>(GeometryType::kPolyline)}});
  const std::string listing = Output("ogrinfo -ro " + ShellWord(File()) + " Routes");
  for (const char* text :
       {"MULTILINESTRING ZM ((1 2 3 4,5 6 7 8))", "= Тверская", "= 2023/03/15 12:00:00+00", "= 0.25", "ZM EMPTY",
        "Feature Count: 2", "Extent: (1.000000, 2.000000) - (5.000000, 6.000000)", "ID[\"EPSG\",4326]"}) {
    EXPECT_THAT(listing, HasSubstr(text));
  }
  EXPECT_THAT(listing, Not(HasSubstr("Warning")));
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"), HasSubstr("Feature Count: 2000"));
  EXPECT_THAT(Output("ogrinfo -so -spat 0 0 30.5 30.5 " + ShellWord(File()) + " Stops"),
              HasSubstr("Feature Count: 20\n"));
  EXPECT_THAT(GdalSql("SELECT rtreecheck('rtree_Stops_Shape') AS tree"), HasSubstr("= ok"));
  // Set before the first write, or SQLite keeps its own size.
  EXPECT_THAT(GdalSql("PRAGMA page_size"), HasSubstr("page_size (Integer) = 16384"));
}

TEST_F(GeoPackage, ALoadPacksTheIndexOfItsShapesWhetherOrNotEveryRowHasOne) {
  // Rows without a shape leave gaps in the IDs that the index holds: runs of every length between them, some longer
  // than a statement, some of one row.
  struct Rows {
    const char* which;
    bool (*has_shape)(int n);
  };
  const Rows kRows[] = {
      {"all", [](int) { return true; }},
      {"every third", [](int n) { return n % 3 == 0; }},
      {"all but the first", [](int n) { return n > 1; }},
      {"runs of 150 between gaps of 50", [](int n) { return n % 200 < 150; }},
      {"pairs and single rows", [](int n) { return n % 7 < 2 || n % 7 == 4; }},
  };
  for (const Rows& rows_of : kRows) {
    SCOPED_TRACE(rows_of.which);
    fs::remove_all(FileOf(L"city.lms"));
    const Ref<Table> stops = CreateWorkspace(PathOf(L"city.lms"))->CreateTable(Stops());
    InsertCursor rows(*stops);
    int shapes = 0;
    int in_search = 0;
    for (int n = 1; n <= 900; ++n) {
      const bool has_shape = rows_of.has_shape(n);
      const Ref<Geometry> point = has_shape ? MakePoint({1.0 * n, 1.0 * n}) : nullptr;
      shapes += has_shape;
      in_search += has_shape && n > 100 && n < 401;
      rows.buffer().SetShape(point.get());
      rows.Insert();
    }
    rows.Flush();
    EXPECT_EQ(stops->RowCount({.envelope = Envelope{100.5, 100.5, 400.5, 400.5}}), in_search);
    EXPECT_THAT(GdalSql("SELECT rtreecheck('rtree_Stops_Shape') AS tree"), HasSubstr("= ok"));
    // Row n lies at (n, n): each box is its own row's, found from the row's ID.
    const std::string count = "= " + std::to_string(shapes);
    EXPECT_THAT(GdalSql("SELECT count(*) AS boxes FROM rtree_Stops_Shape WHERE minx = id AND maxy = id"),
                HasSubstr(count));
    EXPECT_THAT(GdalSql("SELECT count(*) AS found FROM Stops s WHERE "
                        "(SELECT r.miny FROM rtree_Stops_Shape r WHERE r.id = s.ObjectID) = s.ObjectID"),
                HasSubstr(count));
  }
}

// A flush into a tree that holds rows already packs them all again, or where there are too many of them, packs the
// waiting rows into leaves of their own, or where the waiting rows are too few for the tree, inserts them.
TEST_F(GeoPackage, AFlushIntoAFilledIndexPacksTheWaitingRowsWithTheStoredOnes) {
  using geopackage::SpatialIndex;
  using geopackage::SpatialIndexLimits;
  using Entry = std::tuple<int64_t, double, double, double, double>;
  enum class Third { kPacksAll, kPacksBeside, kInserts };
  struct Limits {
    const char* which;
    SpatialIndexLimits limits;
    Third third_flush;
  };
  const Limits kLimits[] = {
      {"as they are", {}, Third::kPacksAll},
      {"too many stored for each waiting row", {.most_stored_per_waiting_to_pack = 1}, Third::kInserts},
      {"too many rows to pack again", {.most_rows_to_pack_again = 3'000}, Third::kPacksBeside},
  };
  // Boxes that single precision cannot hold, rounded outwards once and then kept as they are. Rows 5, 300, 7 and 8 get
  // a second box, which replaces the first. Row n lies where row n - 1000 does. The first flush makes a tree of three
  // levels.
  const auto box_of = [](int64_t n, int version) {
    const int64_t place = (n - 1) % 1000 + 1;
    const double x = 0.1 * static_cast<double>(place % 37) + version;
    const double y = 0.3 * static_cast<double>(place / 37);
    return Envelope{x, y, x + 0.7, y + 0.05 * version + 0.01};
  };
  const std::vector<std::vector<std::pair<int64_t, int>>> kFlushes = {
      [] {
        std::vector<std::pair<int64_t, int>> rows;
        for (int64_t n = 1; n <= 3000; ++n) rows.emplace_back(n, 0);
        return rows;
      }(),
      [] {
        std::vector<std::pair<int64_t, int>> rows = {{300, 1}, {5, 1}};
        for (int64_t n = 3001; n <= 3400; ++n) rows.emplace_back(n, 0);
        return rows;
      }(),
      [] {
        std::vector<std::pair<int64_t, int>> rows = {{7, 1}, {8, 1}};
        for (int64_t n = 3401; n <= 4000; ++n) rows.emplace_back(n, 0);
        return rows;
      }(),
  };
  const Envelope kSearches[] = {{0.55, 0.55, 1.25, 9.4}, {1.0, 0.0, 1.1, 0.1}, {-1, -1, 50, 50}, {7, 7, 8, 8}};

  for (const Limits& limits : kLimits) {
    SCOPED_TRACE(limits.which);
    fs::remove_all(FileOf(L"index.gpkg"));
    sqlite::Connection db(FileOf(L"index.gpkg"), sqlite::Connection::Mode::kCreate);
    db.RunScript(
        "CREATE TABLE gpkg_extensions (table_name, column_name, extension_name, definition, scope); "
        "CREATE TABLE Packed (id INTEGER PRIMARY KEY, shape BLOB); "
        "CREATE TABLE Inserted (id INTEGER PRIMARY KEY, shape BLOB)");
    SpatialIndex::Create(db, L"Packed", L"id", L"shape");
    SpatialIndex::Create(db, L"Inserted", L"id", L"shape");
    const sqlite::Savepoint edit(db);
    SpatialIndex packed(db, SpatialIndex::NameFor(L"Packed", L"shape"), limits.limits);
    SpatialIndex inserted(db, SpatialIndex::NameFor(L"Inserted", L"shape"), {.min_rows_to_pack = 1'000'000});
    const auto entries = [&](std::string_view table) {
      std::vector<Entry> found;
      for (sqlite::Statement rows = db.Query(fmt::format("SELECT * FROM {} ORDER BY id", table)); rows.Step();)
        found.emplace_back(rows.Int(0), rows.Double(1), rows.Double(2), rows.Double(3), rows.Double(4));
      return found;
    };
    const auto node_count = [&] { return db.QueryInt("SELECT count(*) FROM rtree_Packed_shape_node"); };
    const auto searches_agree = [&] {
      for (const Envelope& envelope : kSearches) {
        Ids expected;
        for (const auto& [id, xmin, xmax, ymin, ymax] : entries("rtree_Inserted_shape"))
          if (envelope.Intersects({xmin, ymin, xmax, ymax})) expected.push_back(id);
        Ids found = packed.Search(envelope);
        std::ranges::sort(found);
        EXPECT_EQ(found, expected);
      }
    };

    for (size_t flush = 0; flush < std::size(kFlushes); ++flush) {
      SCOPED_TRACE(flush);
      for (const auto& [id, version] : kFlushes[flush]) {
        packed.Add(id, box_of(id, version));
        inserted.Add(id, box_of(id, version));
      }
      packed.Flush();
      inserted.Flush();
      EXPECT_EQ(entries("rtree_Packed_shape"), entries("rtree_Inserted_shape"));
      const int64_t kRowsAfter[] = {3000, 3400, 4000};
      EXPECT_EQ(db.QueryInt("SELECT count(*) FROM rtree_Packed_shape_rowid"), kRowsAfter[flush]);
      sqlite::Statement check = db.Query("SELECT rtreecheck('rtree_Packed_shape')");
      ASSERT_TRUE(check.Step());
      EXPECT_EQ(check.Text(0), L"ok");
      searches_agree();
      // SQLite itself then deletes from and updates the tree as it finds it, and still finds it sound. Undone, so
      // that the next flush meets the tree as the last one left it.
      const sqlite::Savepoint edits(db);
      for (const char* table : {"rtree_Packed_shape", "rtree_Inserted_shape"}) {
        for (int64_t n = 1 + static_cast<int64_t>(flush); n <= kRowsAfter[flush]; n += 97) {
          db.Run(fmt::format("DELETE FROM {} WHERE id = ?", table), n);
          const Envelope moved = box_of(n + 500, 2);
          db.Run(fmt::format("INSERT OR REPLACE INTO {} VALUES (?, ?, ?, ?, ?)", table), n + 48, moved.xmin, moved.xmax,
                 moved.ymin, moved.ymax);
        }
        // Whole leaves emptied, whose nodes SQLite takes out of the tree.
        db.Run(fmt::format("DELETE FROM {} WHERE id BETWEEN ? AND ?", table), kRowsAfter[flush] - 300,
               kRowsAfter[flush] - 50);
      }
      EXPECT_EQ(entries("rtree_Packed_shape"), entries("rtree_Inserted_shape"));
      sqlite::Statement edited = db.Query("SELECT rtreecheck('rtree_Packed_shape')");
      ASSERT_TRUE(edited.Step());
      EXPECT_EQ(edited.Text(0), L"ok");
      searches_agree();
    }
    // Packed, each leaf but the last holds 51 rows, the most a node of SQLite's holds, and two nodes above them hold
    // the leaves: 79 for all rows, or as many for the rows of each flush, 59, 8 and 12. Inserted, the rows fill the
    // leaves that they split about half. Packed again, row 1 shares its leaf with row 3001, which lies where it does.
    ASSERT_EQ(db.QueryInt("SELECT length(data) FROM rtree_Packed_shape_node WHERE nodeno = 1"), 4 + 51 * 24);
    const int64_t last_beside_first = db.QueryInt(
        "SELECT max(rowid) FROM rtree_Packed_shape_rowid WHERE nodeno = "
        "(SELECT nodeno FROM rtree_Packed_shape_rowid WHERE rowid = 1)");
    switch (limits.third_flush) {
      case Third::kPacksAll:
        EXPECT_EQ(node_count(), 79 + 2 + 1);
        EXPECT_GT(last_beside_first, 3000);
        break;
      case Third::kPacksBeside:
        EXPECT_EQ(node_count(), 59 + 8 + 12 + 2 + 1);
        EXPECT_LE(last_beside_first, 3000);
        break;
      case Third::kInserts:
        EXPECT_GT(node_count(), 79 + 2 + 1);
        break;
    }
  }
}

TEST_F(GeoPackage, GdalReadsAnIndexPackedAgainWithASecondLoad) {
  // Rows 501 to 900 lie where rows 1 to 400 do.
  Filled(NewStops(500), 400);
  EXPECT_THAT(GdalSql("SELECT count(*) AS nodes FROM rtree_Stops_Shape_node"), HasSubstr("= 19"));
  EXPECT_THAT(GdalSql("SELECT rtreecheck('rtree_Stops_Shape') AS tree"), HasSubstr("= ok"));
  EXPECT_THAT(Output("ogrinfo -so -spat 0 0 30.5 30.5 " + ShellWord(File()) + " Stops"),
              HasSubstr("Feature Count: 60\n"));
  ExpectValid();
}

// A load's rows go many to a statement. One that the table refuses, here by another program's unique index, leaves
// none of its statement's rows, however they were given, and the edit goes on as if they had never come: the rows, the
// spatial index and the count are those of the statements before it and of the loads after it.
TEST_F(GeoPackage, ARowRefusedInTheMiddleOfALoadsStatementLeavesNoneOfThatStatementsRows) {
  NewStops(5);
  GdalSql("CREATE UNIQUE INDEX unique_names ON Stops (Name)");
  const Ref<Table> stops = OpenStops();
  const int name = stops->FieldIndex(L"Name");
  const int rank = stops->FieldIndex(L"Rank");
  EditScope edit(stops->GetWorkspace());
  // The 200th row of each refused load takes the name of a row before it, in the second statement of its first group.
  const auto load = [&](char kind, int count, int refused) {
    RowLoader rows = kind == 'P' ? RowLoader(*stops, {name, rank}) : RowLoader(*stops);
    for (int n = 1; n <= count; ++n) {
      const std::string text = n == refused ? "S3" : fmt::format("{}{}", kind, n);
      const Ref<Geometry> point = MakePoint({1.0 * n, 1000.0 * kind + n});
      if (kind == 'P') {
        const PlainValue values[] = {std::string_view(text), int64_t{n}};
        rows.Insert(values, point);
      } else {
        rows.buffer().Set(name, FromUtf8(text));
        rows.buffer().Set(rank, n);
        rows.Insert(point);
      }
    }
    rows.Flush();
  };
  EXPECT_FAILS(store_error::kInvalidValue, load('P', 300, 200));
  EXPECT_FAILS(store_error::kInvalidValue, load('R', 300, 200));
  load('G', 300, 0);
  edit.Commit();

  EXPECT_EQ(stops->RowCount(), 5 + 128 + 128 + 300);
  for (const char* kind : {"P", "R"}) {
    EXPECT_EQ(stops->RowCount({.where = fmt::format(L"Name LIKE '{}%'", kind[0])}), 128) << kind;
    EXPECT_EQ(stops->RowCount({.where = fmt::format(L"Name = '{}128'", kind[0])}), 1) << kind;
  }
  EXPECT_EQ(stops->RowCount({.envelope = Envelope{0, 1000.0 * 'P', 1000, 1000.0 * 'P' + 1000}}), 128);
  EXPECT_EQ(stops->RowCount({.envelope = Envelope{0, 1000.0 * 'G', 1000, 1000.0 * 'G' + 1000}}), 300);
  EXPECT_THAT(GdalSql("SELECT rtreecheck('rtree_Stops_Shape') AS tree"), HasSubstr("= ok"));
  EXPECT_THAT(GdalSql("SELECT count(*) AS own FROM Stops s WHERE "
                      "(SELECT r.miny FROM rtree_Stops_Shape r WHERE r.id = s.ObjectID) = ST_MinY(s.Shape)"),
              HasSubstr("= 561"));
  EXPECT_THAT(GdalSql("SELECT count(*) AS boxes FROM rtree_Stops_Shape"), HasSubstr("= 561"));
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"), HasSubstr("Feature Count: 561"));
  ExpectValid();
}

// Another program's trigger, added while the file is open here, runs for the rows written after it; a refused row
// takes back what it wrote for the rows of its own statement too.
TEST_F(GeoPackage, ATriggerAddedByAnotherProgramWhileTheFileIsOpenRunsAndIsUndoneWithARefusedStatement) {
  const Ref<Table> stops = NewStops(5);
  const int name = stops->FieldIndex(L"Name");
  GdalSql("CREATE UNIQUE INDEX unique_names ON Stops (Name)");
  GdalSql("CREATE TABLE named (name TEXT)");
  GdalSql("CREATE TRIGGER note_names AFTER INSERT ON Stops BEGIN INSERT INTO named VALUES (NEW.Name); END");
  EditScope edit(stops->GetWorkspace());
  EXPECT_FAILS(store_error::kInvalidValue, [&] {
    RowLoader rows(*stops, {name});
    for (int n = 1; n <= 300; ++n) {
      const std::string text = n == 200 ? "S3" : fmt::format("L{}", n);
      const PlainValue values[] = {std::string_view(text)};
      rows.Insert(values, MakePoint({1.0 * n, 1000.0 + n}));
    }
    rows.Flush();
  }());
  edit.Commit();

  EXPECT_EQ(stops->RowCount(), 5 + 128);
  EXPECT_THAT(GdalSql("SELECT count(*) AS named FROM named"), HasSubstr("= 128"));
  EXPECT_THAT(GdalSql("SELECT count(*) AS boxes FROM rtree_Stops_Shape"), HasSubstr("= 133"));
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"), HasSubstr("Feature Count: 133"));
}

TEST_F(GeoPackage, TheExtentAfterAllRowsWereDeletedIsThatOfTheRowsAddedSince) {
  NewStops(5);
  const Ref<Table> stops = OpenStops();
  {
    EditScope edit(stops->GetWorkspace());
    stops->DeleteAllRows();
    InsertCursor rows(*stops);
    rows.buffer().SetShape(MakePoint({500, 600}));
    rows.Insert();
    rows.Flush();
    edit.Commit();
  }
  EXPECT_EQ(stops->Extent(), (Envelope{500, 600, 500, 600}));
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"),
              HasSubstr("Extent: (500.000000, 600.000000) - (500.000000, 600.000000)"));
}

// A shape of megabytes is bound in place and its room given back once its row is updated; the statements that bound
// it take each later shape afresh, whether it is written by an update or an insert, long or short.
TEST_F(GeoPackage, LongAndShortShapesWrittenInTurnAreStoredAsTheyAre) {
  const Ref<Table> lines =
      CreateWorkspace(PathOf(L"city.lms"))
          ->CreateTable({L"Lines", {MakeIdField(), MakeShapeField({GeometryType::kPolyline, Utm()})}});
  const auto line = [](int vertices, double start) {
    std::vector<Vertex> path;
    for (int i = 0; i < vertices; ++i) path.push_back({start + i, start - i});
    return MakePolyline(path, Utm());
  };
  // 16 bytes a vertex: over a megabyte, a few bytes, and over a megabyte again.
  const std::vector<Ref<Geometry>> shapes = {line(100'000, 1), line(2, 2), line(120'000, 3), line(3, 4)};
  const int64_t updated = lines->Insert({{L"Shape", line(2, 0)}});
  std::vector<int64_t> inserted;
  for (const Ref<Geometry>& shape : shapes) {
    const Ref<Row> row = lines->GetRow(updated);
    row->SetShape(shape);
    row->Store();
    inserted.push_back(lines->Insert({{L"Shape", shape}}));
    SCOPED_TRACE(shape->VertexCount());
    EXPECT_TRUE(lines->GetRow(updated)->Shape()->Equals(*shape));
  }
  for (size_t i = 0; i < shapes.size(); ++i) EXPECT_TRUE(lines->GetRow(inserted[i])->Shape()->Equals(*shapes[i]));
}

// A table let go in an edit writes what it still holds; where that fails, the edit cannot be committed.
TEST_F(GeoPackage, AnEditWhoseTableFailedToWriteWhatItHeldWhenLetGoIsNotCommitted) {
  NewStops(5);
  Ref<Table> stops = OpenStops();
  const Ref<Workspace> workspace = stops->GetWorkspace();
  EditScope edit(workspace);
  Filled(stops, 3);
  {
    const WriteFaults first(1);
    stops = nullptr;
    ASSERT_TRUE(first.Failed());
  }
  EXPECT_FAILS(store_error::kStorage, edit.Commit());
  EXPECT_EQ(OpenStops()->RowCount(), 5);
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"), HasSubstr("Feature Count: 5"));
}

// A statement of a load that fails before it runs, as one that finds the disk full may, wrote none of its rows: those
// of the statements before it stay, with their boxes and their count.
TEST_F(GeoPackage, ALoadWhoseStatementFailsBeforeItRunsKeepsTheRowsOfTheStatementsBefore) {
  NewStops(5);
  const Ref<Table> stops = OpenStops();
  const int name = stops->FieldIndex(L"Name");
  EditScope edit(stops->GetWorkspace());
  {
    const WriteFaults second_statement(2);
    EXPECT_FAILS(store_error::kStorage, [&] {
      RowLoader rows(*stops, {name});
      for (int n = 1; n <= 256; ++n) {
        const std::string text = fmt::format("L{}", n);
        const PlainValue values[] = {std::string_view(text)};
        rows.Insert(values, MakePoint({1.0 * n, 1.0 * n}));
      }
      rows.Flush();
    }());
    EXPECT_TRUE(second_statement.Failed());
  }
  edit.Commit();

  EXPECT_EQ(stops->RowCount(), 5 + 128);
  EXPECT_EQ(stops->RowCount({.envelope = Envelope{0, 0, 1000, 1000}}), 5 + 128);
  EXPECT_THAT(GdalSql("SELECT count(*) AS boxes FROM rtree_Stops_Shape"), HasSubstr("= 133"));
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"), HasSubstr("Feature Count: 133"));
}

// Each value of the refused row fits, but the row does not: SQLite stops the statement as for a refused row, yet counts
// none of the rows that it wrote before it.
TEST_F(GeoPackage, ARowTooBigInTheMiddleOfALoadsStatementLeavesNoneOfThatStatementsRows) {
  CreateWorkspace(PathOf(L"city.lms"))
      ->CreateTable(
          {L"Notes",
           {MakeShapeField({GeometryType::kPoint, Utm()}), {L"A", FieldType::kString}, {L"B", FieldType::kString}}});
  // Without OR FAIL, SQLite then keeps what undoes a statement alone.
  GdalSql("CREATE UNIQUE INDEX unique_a ON Notes (A)");
  // So that a row can be too big without a gigabyte of memory.
  constexpr int kRowBytes = 65'536;
  const OnEachNewConnection limit([](sqlite3* db) { sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kRowBytes); });
  const Ref<Table> notes = OpenTable(PathOf(L"city.lms/Notes"));
  const std::vector<int> fields = {notes->FieldIndex(L"A"), notes->FieldIndex(L"B")};
  const std::string half(kRowBytes * 2 / 3, 'x');
  EditScope edit(notes->GetWorkspace());
  const auto load = [&](char kind, int too_big) {
    RowLoader rows(*notes, fields);
    for (int n = 1; n <= 300; ++n) {
      const std::string a = fmt::format("{}{}", kind, n) + (n == too_big ? half : "");
      const std::string_view b = n == too_big ? std::string_view(half) : "b";
      const PlainValue values[] = {std::string_view(a), b};
      rows.Insert(values, MakePoint({1.0 * n, 1000.0 * kind + n}));
    }
    rows.Flush();
  };
  EXPECT_FAILS(store_error::kInvalidValue, load('P', 200));
  load('G', 0);
  edit.Commit();

  EXPECT_EQ(notes->RowCount(), 128 + 300);
  EXPECT_EQ(notes->RowCount({.where = L"A LIKE 'P%'"}), 128);
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Notes"), HasSubstr("Feature Count: 428"));
  EXPECT_THAT(GdalSql("SELECT count(*) AS boxes FROM rtree_Notes_Shape"), HasSubstr("= 428"));
}

TEST_F(GeoPackage, WeReadAndNoticeWhatGdalEdits) {
  const Ref<Table> stops = NewStops(300);
  stops->TrackChanges();
  uint64_t stamp = stops->ChangeStamp();
  const auto changed = [&] { return std::exchange(stamp, stops->ChangeStamp()) != stamp; };

  stops->GetWorkspace()->CreateTable({L"Other"})->CreateRow();
  EXPECT_FALSE(changed());
  GdalSql("UPDATE Stops SET Name = 'Edited' WHERE ObjectID = 2");
  EXPECT_TRUE(changed());
  WriteFile(FileOf(L"more.csv"), "WKT,Name\nPOINT(-5 -5),Added\n");
  Output("ogr2ogr -append -nln Stops -a_srs EPSG:32632 " + ShellWord(File()) + " " + ShellWord(FileOf(L"more.csv")));
  EXPECT_TRUE(changed());
  GdalSql("ALTER TABLE Stops ADD COLUMN Lanes MEDIUMINT NOT NULL DEFAULT 2");

  EXPECT_EQ(OpenStops()->SelectIds(
                {.where = L"Name IN ('Added', 'Edited') AND Lanes = 2", .envelope = Envelope{-9, -9, 9, 9}}),
            (Ids{2, 301}));
  EXPECT_EQ(stops->GetRow(stops->CreateRow()->Id())->Value(L"Lanes").ToInt32(), 2);
}

// SQLite tells apart names that differ only in the case of letters beyond ASCII, so GDAL writes a table "Точки" beside
// "ТОЧКИ" and a field "Имя" beside "ИМЯ". Each is found by its own name, and by another case still one of them.
TEST_F(GeoPackage, NamesThatDifferOnlyInTheCaseOfLettersBeyondAsciiAreEachFoundByTheirOwn) {
  fs::create_directory(FileOf(L"city.lms"));
  WriteFile(FileOf(L"big.csv"), "WKT,Имя,ИМЯ\nPOINT(1 2),малое,БОЛЬШОЕ\n");
  WriteFile(FileOf(L"second.csv"), "WKT,Имя\nPOINT(3 4),вторая\n");
  for (const auto& [csv, table] : {std::pair{"big.csv", "Точки"}, {"second.csv", "ТОЧКИ"}}) {
    Output(fmt::format("ogr2ogr -append -nln {} -a_srs EPSG:32632 {} {}", table, ShellWord(File()),
                       ShellWord(FileOf(FromUtf8(csv)))));
  }
  const Ref<Workspace> city = OpenWorkspace(PathOf(L"city.lms"));
  const Ref<Table> big = OpenTable(PathOf(L"city.lms/Точки"));
  EXPECT_EQ(big->RowCount(), 1);
  const Ref<Row> row = big->GetRow(1);
  EXPECT_EQ(row->Value(L"Имя").ToString(), L"малое");
  EXPECT_EQ(row->Value(L"ИМЯ").ToString(), L"БОЛЬШОЕ");
  EXPECT_EQ(big->SelectIds({L"ИМЯ = 'БОЛЬШОЕ'"}), Ids{1});
  EXPECT_EQ(OpenTable(PathOf(L"city.lms/ТОЧКИ"))->GetRow(1)->Value(L"Имя").ToString(), L"вторая");
  EXPECT_EQ(city->OpenTable(L"ТОЧКИ")->GetRow(1)->Value(L"Имя").ToString(), L"вторая");
  EXPECT_EQ(city->OpenTable(L"Точки")->RowCount(), 1);
  EXPECT_NE(city->Find(L"точки"), std::nullopt);
  EXPECT_GE(big->FindField(L"имя"), 0);
}

// A table is looked up by itself where the catalog numbers it, and through the whole catalog where only that can tell
// its number, as for one that GDAL added; by either way it is found as it stands when it is opened, with the entry that
// the catalog gives it, also when another connection added it after this one had looked.
TEST_F(GeoPackage, ATableAddedByAnotherConnectionMeanwhileIsFoundWithItsEntry) {
  const Ref<Workspace> city = NewStops(1)->GetWorkspace();
  city->CreateFeatureDataset(L"Transit", Utm());
  EXPECT_EQ(city->FindTable(L"Lines"), nullptr);
  OnAnotherThread([&] {
    const Ref<Workspace> own = OpenWorkspace(PathOf(L"city.lms"));
    own->CreateTable({L"Lines", {{L"Kind"}}, L"Transit"});
    own->CreateTable({L"Notes", {{L"Text", FieldType::kString}}});
  });
  WriteFile(FileOf(L"more.csv"), "WKT,Name\nPOINT(1 1),Gdal\n");
  Output("ogr2ogr -append -nln Added -a_srs EPSG:32632 " + ShellWord(File()) + " " + ShellWord(FileOf(L"more.csv")));

  for (const std::wstring_view name : {L"Lines", L"Notes", L"Added", L"lines", L"ADDED"}) {
    const Ref<Table> table = city->FindTable(name);
    ASSERT_NE(table, nullptr) << ToUtf8(name);
    const std::optional<CatalogEntry> listed = city->Find(name);
    ASSERT_TRUE(listed.has_value());
    const CatalogEntry entry = table->Entry();
    EXPECT_EQ(std::tie(entry.type, entry.name, entry.feature_dataset, entry.class_id),
              std::tie(listed->type, listed->name, listed->feature_dataset, listed->class_id));
  }
  EXPECT_EQ(city->OpenTable(L"Lines")->Entry().feature_dataset, L"Transit");
  EXPECT_EQ(city->OpenTable(L"Added")->Entry().feature_dataset, L"main");
  EXPECT_EQ(city->OpenTable(L"Added")->Entry().type, DatasetType::kFeatureClass);
  EXPECT_EQ(city->OpenTable(L"Notes")->FindField(L"Text"), 0);
  EXPECT_EQ(city->OpenTable(L"Added")->RowCount(), 1);
  EXPECT_EQ(city->FindTable(L"Line"), nullptr);
}

// An edit operation undone takes back the tables it added and gives back those it dropped, each found again as the
// catalog lists it, whether or not it was open before.
TEST_F(GeoPackage, TablesAddedOrDroppedInAnUndoneOperationAreFoundAsBefore) {
  const Ref<Workspace> city = NewStops(2)->GetWorkspace();
  city->CreateTable({L"Notes", {{L"Text", FieldType::kString}}});
  const int32_t notes_id = city->Find(L"Notes")->class_id;
  EditScope edit(city);
  city->StartEditOperation();
  city->CreateTable({L"Later", {{L"Kind"}}});
  ASSERT_NE(city->FindTable(L"Later"), nullptr);
  city->DeleteDataset(L"Notes");
  city->DeleteDataset(L"Stops");
  EXPECT_EQ(city->FindTable(L"Notes"), nullptr);
  city->AbortEditOperation();

  EXPECT_EQ(city->FindTable(L"Later"), nullptr);
  EXPECT_EQ(city->FindTable(L"later"), nullptr);
  for (const std::wstring_view name : {L"Notes", L"Stops", L"NOTES"}) {
    const Ref<Table> table = city->FindTable(name);
    ASSERT_NE(table, nullptr) << ToUtf8(name);
    EXPECT_EQ(table->Entry().class_id, city->Find(name)->class_id) << ToUtf8(name);
  }
  EXPECT_EQ(city->FindTable(L"Notes")->Entry().class_id, notes_id);
  EXPECT_EQ(city->OpenTable(L"Stops")->RowCount(), 2);
}

// A name that cannot be written in UTF-8 is not the name of a table whose own name holds the replacement character
// in that place: it finds nothing, as the catalog lists no such name, and the table keeps the name it has.
TEST_F(GeoPackage, ANameWithALoneSurrogateFindsNoTableNamedWithTheReplacementCharacter) {
  const Ref<Workspace> city = NewStops(1)->GetWorkspace();
  city->CreateTable({L"Odd\uFFFD", {{L"Kind"}}});
  ASSERT_NE(city->FindTable(L"Odd\uFFFD"), nullptr);
  const Ref<Workspace> other = OpenWorkspace(PathOf(L"city.lms"));
  EXPECT_EQ(other->Find(std::wstring(L"Odd") + wchar_t{0xD800}), std::nullopt);
  EXPECT_EQ(other->FindTable(std::wstring(L"Odd") + wchar_t{0xD800}), nullptr);
  EXPECT_EQ(other->OpenTable(L"Odd\uFFFD")->Entry().name, L"Odd\uFFFD");
}

// A table opened before its writer waited for the lock: what another process changed meanwhile is what the write
// starts from, so that a field that the other added is neither lost from the table's fields nor added twice.
TEST_F(GeoPackage, AWriteStartsFromWhatAnotherProcessChangedWhileItWaited) {
  const Ref<Table> stops = NewStops(3);
  OnAnotherThread([&] { OpenStops()->AddField({.name = L"Lanes", .type = FieldType::kInteger}); });
  EditScope edit(stops->GetWorkspace());
  EXPECT_GE(stops->FindField(L"Lanes"), 0);
  stops->AddField({.name = L"Width", .type = FieldType::kDouble});
  edit.Commit();
  OnAnotherThread([&] {
    const Ref<Table> stored = OpenStops();
    EXPECT_GE(stored->FindField(L"Lanes"), 0);
    EXPECT_GE(stored->FindField(L"Width"), 0);
  });
}

// Another program can store a text or bytes in a column of numbers, or what is no date in a column of dates, which
// SQLite keeps as they are. Such a value damages its row, named with its field, where it read as 0 or null; an empty
// text is no value.
TEST_F(GeoPackage, ATextOrBytesInAColumnOfNumbersOrDatesIsNamedWithItsRowAndField) {
  NewStops(9);
  GdalSql("ALTER TABLE Stops ADD COLUMN Speed REAL");
  GdalSql("ALTER TABLE Stops ADD COLUMN Day DATETIME");
  GdalSql("UPDATE Stops SET Day = '2026-03-04T10:00:00Z' WHERE ObjectID = 4");
  GdalSql("UPDATE Stops SET Day = 'soon' WHERE ObjectID = 9");
  GdalSql("UPDATE Stops SET Rank = x'07' WHERE ObjectID = 1");
  GdalSql("UPDATE Stops SET Rank = 'abc' WHERE ObjectID = 2");
  GdalSql("UPDATE Stops SET Speed = 'fast' WHERE ObjectID = 3");
  GdalSql("UPDATE Stops SET Speed = '7.5' WHERE ObjectID = 4");
  // A text that is a number is stored as one, spaces and exponent alike; one that only begins with a number is not.
  GdalSql("UPDATE Stops SET Rank = ' 12 ' WHERE ObjectID = 5");
  GdalSql("UPDATE Stops SET Rank = '1e3', Speed = ' 2e-1 ' WHERE ObjectID = 6");
  GdalSql("UPDATE Stops SET Rank = '12abc' WHERE ObjectID = 7");
  // An empty cell of a CSV file that the sqlite3 shell imported.
  GdalSql("UPDATE Stops SET Rank = '', Speed = '  ', Day = '' WHERE ObjectID = 8");
  const Ref<Table> stops = OpenStops();
  const std::pair<int64_t, std::string> damaged[] = {
      {1, R"(The row with the ID 1 in "Stops" cannot be read. The value "?" does not suit the field "Rank".)"},
      {2, R"(The row with the ID 2 in "Stops" cannot be read. The value "abc" does not suit the field "Rank".)"},
      {3, R"(The row with the ID 3 in "Stops" cannot be read. The value "fast" does not suit the field "Speed".)"},
      {7, R"(The row with the ID 7 in "Stops" cannot be read. The value "12abc" does not suit the field "Rank".)"},
      {9, R"(The row with the ID 9 in "Stops" cannot be read. The value "soon" does not suit the field "Day".)"},
  };
  for (const auto& [id, reason] : damaged)
    EXPECT_THAT(OutcomeOf([&] { stops->GetRow(id); }).description, HasSubstr(reason));
  const Ref<Row> sound = stops->GetRow(4);
  EXPECT_EQ(sound->Value(L"Rank"), Variant(1));
  EXPECT_EQ(sound->Value(L"Speed"), Variant(7.5));
  EXPECT_EQ(FormatIsoDate(sound->Value(L"Day").ToDate()), L"2026-03-04T10:00:00");
  EXPECT_EQ(stops->GetRow(5)->Value(L"Rank"), Variant(12));
  EXPECT_EQ(stops->GetRow(6)->Value(L"Rank"), Variant(1000));
  EXPECT_EQ(stops->GetRow(6)->Value(L"Speed"), Variant(0.2));
  EXPECT_TRUE(stops->GetRow(8)->Value(L"Rank").IsNull());
  EXPECT_TRUE(stops->GetRow(8)->Value(L"Speed").IsNull());
  EXPECT_TRUE(stops->GetRow(8)->Value(L"Day").IsNull());
}

// A connection knows its file's tables after every change of the schema: its own, another connection's, and an undone
// one, after which the schema's version number comes round again with other tables.
TEST_F(GeoPackage, AConnectionKnowsTheTablesOfItsFileAfterEveryChangeOfTheSchema) {
  sqlite::Connection db(FileOf(L"tables.sqlite"), sqlite::Connection::Mode::kCreate);
  db.RunScript(
      "CREATE TABLE Stops (id INTEGER PRIMARY KEY); CREATE VIEW Near AS SELECT id FROM Stops; "
      "CREATE INDEX Ranks ON Stops (id); CREATE TABLE \"Точки\" (id INTEGER PRIMARY KEY)");
  const auto has = [&](const std::vector<std::wstring>& names) {
    std::vector<bool> found;
    for (const std::wstring& name : names) found.push_back(db.HasTable(name));
    return found;
  };
  using Found = std::vector<bool>;
  EXPECT_EQ(has({L"Stops", L"STOPS", L"Near", L"Ranks", L"Stop", L"Точки", L"ТОЧКИ"}),
            Found({true, true, true, false, false, true, false}));

  OnAnotherThread([&] {
    sqlite::Connection other(FileOf(L"tables.sqlite"), sqlite::Connection::Mode::kOpen);
    other.RunScript("CREATE TABLE Later (id INTEGER PRIMARY KEY); DROP VIEW Near");
  });
  EXPECT_EQ(has({L"Later", L"Near", L"Stops"}), Found({true, false, true}));

  db.Run("BEGIN IMMEDIATE");
  db.Run("SAVEPOINT edit");
  db.Run("CREATE TABLE Undone (id INTEGER PRIMARY KEY)");
  EXPECT_EQ(has({L"Undone"}), Found({true}));
  db.Run("ROLLBACK TO edit");
  db.Run("CREATE TABLE Kept (id INTEGER PRIMARY KEY)");
  EXPECT_EQ(has({L"Undone", L"Kept"}), Found({false, true}));
  db.Run("RELEASE edit");
  {
    const sqlite::Savepoint part(db);
    db.Run("CREATE TABLE Part (id INTEGER PRIMARY KEY)");
    EXPECT_EQ(has({L"Part"}), Found({true}));
  }
  db.Run("CREATE TABLE Whole (id INTEGER PRIMARY KEY)");
  EXPECT_EQ(has({L"Part", L"Whole"}), Found({false, true}));
  db.Run("ROLLBACK");
  db.Run("BEGIN IMMEDIATE");
  db.Run("CREATE TABLE Again (id INTEGER PRIMARY KEY)");
  db.Run("CREATE TABLE More (id INTEGER PRIMARY KEY)");
  EXPECT_EQ(has({L"Kept", L"Whole", L"Again", L"More"}), Found({false, false, true, true}));
  db.Run("COMMIT");
  EXPECT_EQ(has({L"Again", L"Later", L"Stops"}), Found({true, true, true}));
}

// An undo is known however it is spelt and wherever it stands in a script, and when SQLite makes it by itself, as
// after an interrupt: the schema's version number then comes round again with other tables.
TEST_F(GeoPackage, AConnectionKnowsItsTablesAfterAnUndoSpeltAnyWayOrMadeBySqliteItself) {
  sqlite::Connection db(FileOf(L"tables.sqlite"), sqlite::Connection::Mode::kCreate);
  db.RunScript("CREATE TABLE Stops (id INTEGER PRIMARY KEY)");
  const std::pair<const char*, std::function<void()>> undos[] = {
      {"lower case", [&] { db.Run("rollback to edit"); }},
      {"leading blanks", [&] { db.Run("\n  Rollback To edit"); }},
      {"later in a script", [&] { db.RunScript("SELECT 1; ROLLBACK TO edit"); }},
  };
  for (const auto& [spelling, undo] : undos) {
    db.Run("BEGIN IMMEDIATE");
    db.Run("SAVEPOINT edit");
    db.Run("CREATE TABLE Undone (id INTEGER PRIMARY KEY)");
    EXPECT_TRUE(db.HasTable(L"Undone")) << spelling;
    undo();
    db.Run("CREATE TABLE Kept (id INTEGER PRIMARY KEY)");
    EXPECT_FALSE(db.HasTable(L"Undone")) << spelling;
    EXPECT_TRUE(db.HasTable(L"Kept")) << spelling;
    db.Run("ROLLBACK");
  }

  // A write that is interrupted within a transaction undoes the whole transaction.
  db.Run("BEGIN IMMEDIATE");
  db.Run("CREATE TABLE Undone (id INTEGER PRIMARY KEY)");
  EXPECT_TRUE(db.HasTable(L"Undone"));
  sqlite3_progress_handler(
      db.handle(), 1000, [](void*) { return 1; }, nullptr);
  EXPECT_ANY_THROW(db.Run(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) INSERT INTO Stops SELECT i "
      "FROM n"));
  sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
  EXPECT_FALSE(db.InTransaction());
  db.Run("BEGIN IMMEDIATE");
  db.Run("CREATE TABLE Kept (id INTEGER PRIMARY KEY)");
  EXPECT_FALSE(db.HasTable(L"Undone"));
  EXPECT_TRUE(db.HasTable(L"Kept"));
  db.Run("COMMIT");
}

// A table that the contents list and the file lost, as another program can leave it, is named as gone.
TEST_F(GeoPackage, ATableListedButGoneFromTheFileIsNamedAsGone) {
  NewStops(3);
  {
    sqlite::Connection other(File(), sqlite::Connection::Mode::kOpen);
    geopackage::RegisterSqlFunctions(other);
    other.Run("DROP TABLE Stops");
  }
  const Outcome outcome = OutcomeOf([&] { OpenStops(); });
  EXPECT_EQ(outcome.code, store_error::kStorage);
  EXPECT_THAT(outcome.description, HasSubstr("The table \"Stops\" is no longer in"));
}

// Another program's view has no key, and its first column, which stands for one, may repeat: a list of IDs gives one
// row for each, however long the list is.
TEST_F(GeoPackage, AListOfIdsGivesOneRowForEachFromAViewWhoseFirstColumnRepeats) {
  NewStops(40);
  GdalSql(
      "CREATE VIEW Twice (oid, Name) AS SELECT ObjectID, Name FROM Stops UNION ALL SELECT ObjectID, Name FROM Stops");
  GdalSql("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('Twice', 'attributes', 'Twice')");
  const Ref<Table> twice = OpenTable(PathOf(L"city.lms/Twice"));
  for (const int count : {5, 30}) {
    Ids ids;
    for (int64_t id = 1; id <= count; ++id) ids.push_back(id);
    EXPECT_EQ(twice->SelectIds({.ids = ids}), ids);
    EXPECT_EQ(twice->SelectIds({.where = L"Name <> 'S3'", .ids = ids}).size(), ids.size() - 1);
  }
}

// A scan of such a view, here one of features, gives every row, those of its highest ID too.
TEST_F(GeoPackage, AScanOfAViewWhoseFirstColumnRepeatsGivesEveryRow) {
  NewStops(40);
  GdalSql(
      "CREATE VIEW Twice (oid, Name, Shape) AS SELECT ObjectID, Name, Shape FROM Stops UNION ALL SELECT "
      "ObjectID, Name, Shape FROM Stops");
  GdalSql(
      "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) SELECT 'Twice', 'features', "
      "'Twice', srs_id FROM gpkg_contents WHERE table_name = 'Stops'");
  GdalSql(
      "INSERT INTO gpkg_geometry_columns SELECT 'Twice', column_name, geometry_type_name, srs_id, z, m FROM "
      "gpkg_geometry_columns WHERE table_name = 'Stops'");
  const Ref<Table> twice = OpenTable(PathOf(L"city.lms/Twice"));
  ASSERT_TRUE(twice->IsFeatureClass());
  Ids each_twice;
  for (int64_t id = 1; id <= 40; ++id) each_twice.insert(each_twice.end(), {id, id});
  EXPECT_EQ(twice->SelectIds(), each_twice);
  std::erase(each_twice, 3);
  EXPECT_EQ(twice->SelectIds({.where = L"Name <> 'S3'"}), each_twice);
  int shapes = 0;
  for (const Row& row : twice->Search()) shapes += row.Shape() != nullptr;
  EXPECT_EQ(shapes, 80);

  // A write makes the scan take up its statement again, past the rows that it gave: after the first row, the first and
  // the second row of an ID, and the last row. The rows written in the meantime lie beyond the scan.
  const Ref<Table> stops = OpenStops();
  for (const size_t written_after : {size_t{1}, size_t{41}, size_t{42}, SIZE_MAX}) {
    SCOPED_TRACE(written_after);
    const Ids before = twice->SelectIds();
    Ids scanned;
    for (const Row& row : twice->Search()) {
      scanned.push_back(row.Id());
      if (scanned.size() == std::min(written_after, before.size())) {
        stops->Insert({{L"Name", Variant(std::wstring(L"late"))}});
      }
    }
    EXPECT_EQ(scanned, before);
  }
}

// The rows of one ID come in the order of their values, whatever order the view's own tables come in: a write that
// moves a row of that ID to the end of its table, between two rows of the scan, neither loses a row nor gives one
// twice.
TEST_F(GeoPackage, AScanOfAViewTakesUpItsStatementPastTheRowsOfTheIdThatItGave) {
  NewStops(1);
  GdalSql("CREATE TABLE Visits (fid INTEGER PRIMARY KEY, Stop INTEGER, Name TEXT)");
  GdalSql("INSERT INTO Visits (Stop, Name) VALUES (1, 'a'), (1, 'b'), (1, 'c'), (2, 'd'), (2, 'e')");
  GdalSql("CREATE VIEW ByStop (oid, Name) AS SELECT Stop, Name FROM Visits");
  GdalSql(
      "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('Visits', 'attributes', 'Visits'), "
      "('ByStop', 'attributes', 'ByStop')");
  const Ref<Table> by_stop = OpenTable(PathOf(L"city.lms/ByStop"));
  const Ref<Table> visits = OpenTable(PathOf(L"city.lms/Visits"));
  std::vector<std::pair<int64_t, std::wstring>> scanned;
  for (const Row& row : by_stop->Search()) {
    scanned.emplace_back(row.Id(), row.Value(L"Name").ToString());
    if (scanned.size() > 1) continue;
    const auto& [stop, name] = scanned.front();
    visits->DeleteRows({.where = L"Name = '" + name + L"'"});
    visits->Insert({{L"Stop", Variant(stop)}, {L"Name", Variant(name)}});
  }
  std::ranges::sort(scanned);
  EXPECT_EQ(scanned,
            (std::vector<std::pair<int64_t, std::wstring>>{{1, L"a"}, {1, L"b"}, {1, L"c"}, {2, L"d"}, {2, L"e"}}));
}

// A column that takes any geometry takes the type of its first shape, and points where it has none.
TEST_F(GeoPackage, AColumnOfAnyGeometryKnowsItsShapeTypeOnlyFromAShape) {
  fs::create_directory(FileOf(L"city.lms"));
  WriteFile(FileOf(L"places.csv"), "WKT,Name\n\"LINESTRING (1 1, 2 2)\",a\n");
  for (const auto& [where, knows, type] :
       {std::tuple{"1 = 0", false, GeometryType::kPoint}, std::tuple{"1 = 1", true, GeometryType::kPolyline}}) {
    SCOPED_TRACE(where);
    Output(
        "ogr2ogr -overwrite -f GPKG " + ShellWord(File()) + " " + ShellWord(FileOf(L"places.csv")) +
        " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:32632 -nln Places -nlt GEOMETRY -where \"" +
        where + "\"");
    ASSERT_THAT(GdalSql("SELECT geometry_type_name FROM gpkg_geometry_columns"), HasSubstr("GEOMETRY"));
    const Ref<Table> places = OpenTable(PathOf(L"city.lms/Places"));
    EXPECT_EQ(KnowsShapeType(*places), knows);
    EXPECT_EQ(places->ShapeType(), type);
  }
}

// GDAL writes a time that knows its offset from UTC with that offset. Its column keeps the offsets, as one of a CSV
// file does, so that a load of locations reads the clock time where the times are local; a column without offsets
// holds dates.
TEST_F(GeoPackage, TimesThatGdalWroteWithTheirOffsetsKeepThem) {
  fs::create_directory(FileOf(L"city.lms"));
  WriteFile(FileOf(L"orders.csv"),
            "WKT,Due,Plain\n"
            "\"POINT (1 1)\",2024-03-05T08:30:00+02:00,2024-03-05 08:30:00\n"
            "\"POINT (2 2)\",2024-03-05T08:30:00Z,\n"
            "\"POINT (3 3)\",2024-03-05T08:30:00-05:30,2024-03-05T09:45:30\n");
  WriteFile(FileOf(L"orders.csvt"), "WKT,DateTime,DateTime\n");
  Output("ogr2ogr -f GPKG " + ShellWord(File()) + " " + ShellWord(FileOf(L"orders.csv")) +
         " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:32632 -nln Orders -nlt POINT");

  const Ref<Table> orders = OpenTable(PathOf(L"city.lms/Orders"));
  const Fields& fields = *orders->GetFields();
  EXPECT_EQ(fields[fields.Find(L"Due")].type, FieldType::kTimestampOffset);
  EXPECT_EQ(fields[fields.Find(L"Plain")].type, FieldType::kDate);
  std::vector<std::wstring> due;
  for (const Row& row : orders->Search())
    due.push_back(Require<TimestampOffset>(row.Value(L"Due").GetObject())->ToString());
  EXPECT_THAT(due, ::testing::ElementsAre(L"2024-03-05T08:30:00.000+02:00", L"2024-03-05T08:30:00.000+00:00",
                                          L"2024-03-05T08:30:00.000-05:30"));
  EXPECT_EQ(FormatIsoDate(orders->GetRow(3)->Value(L"Plain").ToDate()), L"2024-03-05T09:45:30");
  // A where clause compares the moments.
  EXPECT_EQ(orders->SelectIds({L"Due < timestamp '2024-03-05 08:00:00'"}), Ids{1});

  // A row written again keeps its offset for GDAL.
  const Ref<Row> first = orders->GetRow(1);
  first->Set(L"Plain", Variant::Null());
  first->Store();
  EXPECT_THAT(GdalSql("SELECT Due FROM Orders WHERE fid = 1"), HasSubstr("2024/03/05 08:30:00+02"));
}

TEST_F(GeoPackage, ADateColumnThatItsRowsTypeIsTypedAgainOnceAnyoneWritesThem) {
  fs::create_directory(FileOf(L"city.lms"));
  WriteFile(FileOf(L"orders.csv"),
            "WKT,Due\n\"POINT (1 1)\",2024-03-05T08:30:00Z\n\"POINT (2 2)\",2024-03-05T09:30:00Z\n");
  WriteFile(FileOf(L"orders.csvt"), "WKT,DateTime\n");
  Output("ogr2ogr -f GPKG " + ShellWord(File()) + " " + ShellWord(FileOf(L"orders.csv")) +
         " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:32632 -nln Orders -nlt POINT");
  // Each open reads the table's layout again, as the table is not held in between.
  const Ref<Workspace> city = OpenWorkspace(PathOf(L"city.lms"));
  const auto type_of_due = [&] {
    const Ref<Table> orders = city->OpenTable(L"Orders");
    return (*orders->GetFields())[orders->GetFields()->Find(L"Due")].type;
  };
  EXPECT_EQ(type_of_due(), FieldType::kDate);
  EXPECT_EQ(type_of_due(), FieldType::kDate);

  GdalSql("UPDATE Orders SET Due = '2024-03-05T08:30:00.000+02:00' WHERE fid = 1");
  EXPECT_EQ(type_of_due(), FieldType::kTimestampOffset) << "written by another process";

  city->OpenTable(L"Orders")->DeleteRows({.ids = Ids{1}});
  EXPECT_EQ(type_of_due(), FieldType::kDate) << "written on the workspace's own connection";

  {
    sqlite::Connection other(File(), sqlite::Connection::Mode::kOpen);
    geopackage::RegisterSqlFunctions(other);
    other.Run("UPDATE Orders SET Due = '2024-03-05T09:30:00.000-05:30' WHERE fid = 2");
  }
  EXPECT_EQ(type_of_due(), FieldType::kTimestampOffset) << "written on another connection of this process";
}

TEST_F(GeoPackage, AnAttributeIndexAnswersWhereClausesAndLetsItsFieldBeDeleted) {
  const Ref<Table> stops = NewStops(300);
  AddAttributeIndex(*stops, L"Rank");
  AddAttributeIndex(*OpenStops(), L"rank");
  EXPECT_FAILS(E_INVALIDARG, AddAttributeIndex(*stops, L"Shape"));
  EXPECT_FAILS(store_error::kFieldNotFound, AddAttributeIndex(*stops, L"Lanes"));

  EXPECT_THAT(QueryPlan(File(), "SELECT Name FROM Stops WHERE Rank IN (1, 2) ORDER BY ObjectID"),
              HasSubstr("USING INDEX"));
  Ids ranked;
  for (int64_t n = 1; n <= 300; ++n) {
    if (n % 3 == 2 && n > 250) ranked.push_back(n);
  }
  EXPECT_EQ(OpenStops()->SelectIds({.where = L"Rank IN (2, 5) AND ObjectID > 250"}), ranked);

  // SQLite drops no column that an index reads, ours or another program's.
  GdalSql("CREATE INDEX named_stops ON Stops (Name, Rank)");
  OpenStops()->DeleteField(L"Rank");
  OpenStops()->DeleteField(L"Name");
  EXPECT_EQ(OpenStops()->GetFields()->Find(L"Name"), -1);
  EXPECT_EQ(OpenStops()->RowCount(), 300);
  ExpectValid();
}

TEST_F(GeoPackage, OtherPeoplesTriggersRun) {
  const Ref<Table> stops = NewStops(1);
  GdalSql(
      "CREATE TRIGGER rename AFTER INSERT ON Stops BEGIN UPDATE Stops SET Name = ST_MaxX(NEW.Shape) WHERE ObjectID = "
      "1; END");
  Filled(stops, 250);
  EXPECT_EQ(stops->GetRow(1)->Double(2), 250);
  EXPECT_EQ(stops->RowCount({.envelope = Envelope{0, 0, 10, 10}}), 11);
  EXPECT_THAT(Output("ogrinfo -so " + ShellWord(File()) + " Stops"), HasSubstr("Feature Count: 251"));
}

struct IMarked : virtual IUnknown {
  static constexpr Iid<IMarked> kIid{};
};

// Counting it would make every allocation of every connection take one lock of the whole process.
TEST_F(GeoPackage, SQLiteDoesNotCountItsMemory) {
  EXPECT_EQ(NewStops(100)->RowCount(), 100);
  EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST_F(GeoPackage, ADocumentOfBytesKeepsThemAsTheyAreAndIsNoText) {
  const Ref<Workspace> city = NewStops(0)->GetWorkspace();
  // Neither UTF-8 nor free of nulls.
  const Bytes bytes = {0x00, 0xFF, 0xC3, 0x28, 'a', 0x00};
  city->PutDocumentBytes(L"stream", bytes);
  city->PutDocument(L"note", L"Grüße");

  const std::optional<StoredDocument> stream = city->FindStoredDocument(L"STREAM");
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream->is_text);
  EXPECT_EQ(Bytes(stream->content.begin(), stream->content.end()), bytes);
  EXPECT_FAILS(store_error::kInvalidValue, city->FindDocument(L"stream"));
  const std::optional<StoredDocument> note = city->FindStoredDocument(L"note");
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->is_text);
  EXPECT_EQ(note->content, ToUtf8(L"Grüße"));
  EXPECT_EQ(city->FindDocument(L"note"), L"Grüße");
  EXPECT_EQ(city->FindStoredDocument(L"none"), std::nullopt);

  // Another connection reads them from the file.
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &file), SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(file,
                     "SELECT typeof(text), length(CAST(text AS BLOB)) FROM travexor_documents "
                     "WHERE name IN ('note', 'stream') ORDER BY name",
                     -1, &row, nullptr);
  std::vector<std::string> kinds;
  while (sqlite3_step(row) == SQLITE_ROW) {
    kinds.push_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)) + std::string(" ") +
                    std::to_string(sqlite3_column_int(row, 1)));
  }
  sqlite3_finalize(row);
  sqlite3_close(file);
  EXPECT_THAT(kinds, testing::ElementsAre("text 7", "blob 6"));

  city->PutDocument(L"stream", L"");
  EXPECT_EQ(city->FindDocument(L"stream"), L"");
  city->DeleteDocument(L"NOTE");
  city->DeleteDocument(L"none");
  EXPECT_EQ(city->FindStoredDocument(L"note"), std::nullopt);
  EXPECT_EQ(city->FindDocument(L"stream"), L"");
}

// Bytes are written into the row a piece at a time; a document too long for the file, alone or with its name, fails as
// a value it refuses, and leaves the one that it was to replace.
TEST_F(GeoPackage, ADocumentOfManyPiecesKeepsEachByteAndOneTooLongLeavesTheOldOne) {
  CreateWorkspace(PathOf(L"city.lms"))->CreateTable({L"Notes", {{L"A", FieldType::kString}}});
  const auto patterned = [](size_t size) {
    Bytes bytes(size);
    for (size_t n = 0; n < size; ++n) bytes[n] = static_cast<uint8_t>(n * 7919 % 251);
    return bytes;
  };
  const auto same = [](const std::string& content, const Bytes& bytes) {
    return std::ranges::equal(content, bytes, {}, [](char c) { return static_cast<uint8_t>(c); });
  };
  constexpr size_t kPiece = 1'048'576;
  const Bytes bytes = patterned(5 * kPiece / 2 + 7);
  {
    const Ref<Workspace> city = OpenTable(PathOf(L"city.lms/Notes"))->GetWorkspace();
    city->PutDocumentBytes(L"stream", Bytes{1, 2, 3});
    // One piece, a piece and a byte, many pieces, then none.
    for (const size_t size : {kPiece, kPiece + 1, bytes.size(), size_t{0}}) {
      city->PutDocumentBytes(L"stream", patterned(size));
      const std::optional<StoredDocument> stream = city->FindStoredDocument(L"stream");
      ASSERT_TRUE(stream) << size;
      EXPECT_FALSE(stream->is_text) << size;
      EXPECT_TRUE(same(stream->content, patterned(size))) << size;
    }
    city->PutDocumentBytes(L"stream", bytes);
  }
  EXPECT_THAT(
      GdalSql("SELECT typeof(text) AS kind, length(text) AS bytes FROM travexor_documents WHERE name = 'stream'"),
      AllOf(HasSubstr("kind (String) = blob"), HasSubstr(fmt::format("bytes (Integer) = {}", bytes.size()))));

  constexpr int kLongest = 65'536;
  {
    const OnEachNewConnection limit([](sqlite3* db) { sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLongest); });
    const Ref<Workspace> city = OpenTable(PathOf(L"city.lms/Notes"))->GetWorkspace();
    // One byte over the longest value fails at its bind; the longest itself fails with its name, as a row.
    EXPECT_FAILS(store_error::kInvalidValue, city->PutDocumentBytes(L"stream", Bytes(kLongest + 1)));
    EXPECT_FAILS(store_error::kInvalidValue, city->PutDocumentBytes(L"stream", Bytes(kLongest)));
    // With room for its name and the row's header.
    city->PutDocumentBytes(L"short", patterned(kLongest - 64));
    EXPECT_TRUE(same(city->FindStoredDocument(L"short")->content, patterned(kLongest - 64)));
  }
  EXPECT_THAT(GdalSql("SELECT length(text) AS bytes FROM travexor_documents WHERE name = 'stream'"),
              HasSubstr(fmt::format("bytes (Integer) = {}", bytes.size())));
}

// Whichever of its writes fails, the blob's among them, a document of bytes that was to replace another leaves it as it
// was, and no row of zeros.
TEST_F(GeoPackage, ADocumentOfBytesWhoseWriteFailsLeavesTheOneBefore) {
  const Ref<Workspace> city = NewStops(0)->GetWorkspace();
  const Bytes before(3 * 1'048'576 / 2, 5);
  city->PutDocumentBytes(L"stream", before);
  const Bytes after(before.size() + 1, 6);
  int64_t writes = 0;
  {
    const WriteFaults counted;
    city->PutDocumentBytes(L"stream", before);
    writes = counted.Tried();
  }
  ASSERT_GE(writes, 4);  // the delete, the insert, the blob and the commit at least
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    {
      const WriteFaults fault(fail_at);
      EXPECT_FAILS(store_error::kStorage, city->PutDocumentBytes(L"stream", after));
      EXPECT_TRUE(fault.Failed());
    }
    const std::optional<StoredDocument> kept = city->FindStoredDocument(L"stream");
    ASSERT_TRUE(kept) << fail_at;
    EXPECT_EQ(Bytes(kept->content.begin(), kept->content.end()), before) << fail_at;
  }
  EXPECT_THAT(GdalSql("SELECT length(text) AS bytes, hex(substr(text, 1, 2)) AS head FROM travexor_documents"),
              AllOf(HasSubstr(fmt::format("bytes (Integer) = {}", before.size())), HasSubstr("head (String) = 0505")));
  city->PutDocumentBytes(L"stream", after);
  EXPECT_EQ(city->FindStoredDocument(L"stream")->content.size(), after.size());
}

TEST_F(GeoPackage, ATableAnswersItsMarker) {
  NewStops(0)->GetWorkspace()->CreateTable({.name = L"Marked", .marker = RegisterMarker<IMarked>()});
  const Ref<IMarked> marked = As<IMarked>(OpenTable(PathOf(L"city.lms/Marked")));
  EXPECT_EQ(Require<Table>(marked)->Name(), L"Marked");
  EXPECT_FALSE(Is<IMarked>(OpenStops()));
}

TEST_F(GeoPackage, OthersReadWhileOneWritesAndASecondWriterIsTurnedAway) {
  const Ref<Table> stops = NewStops(5);
  EditScope edit(stops->GetWorkspace());
  Filled(stops, 5);
  OnAnotherThread([&] {
    const Ref<Table> own = OpenStops();
    EXPECT_EQ(own->RowCount(), 5);
    own->GetWorkspace()->SetLockTimeout(std::chrono::milliseconds(20));
    const Outcome refused = OutcomeOf([&] { own->CreateRow(); });
    EXPECT_EQ(refused.code, store_error::kLocked);
    EXPECT_THAT(refused.description, HasSubstr(File()));
  });
  auto waiting = std::async(std::launch::async, [&] { return OpenStops()->CreateRow()->Id(); });
  edit.Commit();
  EXPECT_EQ(waiting.get(), 11);

  const SchemaLock lock(stops->GetWorkspace());
  EditScope(stops->GetWorkspace()).Commit();
  OnAnotherThread([&] {
    const Ref<Workspace> own = OpenStops()->GetWorkspace();
    own->SetLockTimeout({});
    EXPECT_FAILS(store_error::kLocked, own->StartEditing());
  });
}

TEST_F(GeoPackage, ASnapshotHidesLaterCommits) {
  const Ref<Table> stops = NewStops(5);
  const SnapshotScope snapshot(stops->GetWorkspace());
  OnAnotherThread([&] { Filled(OpenStops(), 2); });
  EXPECT_EQ(OpenStops()->RowCount(), 5);
  EXPECT_EQ(stops->CreateRow()->Id(), 8);
  OnAnotherThread([&] { Filled(OpenStops(), 2); });
  EXPECT_EQ(stops->RowCount(), 8);
}

TEST_F(GeoPackage, RowsReadInPlaceAreThoseTheConnectionSeesAndTheMapGoesAfter) {
  const auto mapped = [&] { return ReadFile("/proc/self/maps").find(File() + "\n") != std::string::npos; };
  const auto read = [](Table& table, const QueryFilter& filter, const auto& on_row) {
    std::vector<std::wstring> rows;
    for (const Row& row : table.Search(filter)) {
      rows.push_back(Format(L"{} {}", row.Id(), row.Value(L"Name").ToString()));
      on_row();
    }
    return rows;
  };
  // Several pages in the file, some of them changed but not yet committed.
  NewStops(400);
  const Ref<Table> stops = OpenStops();
  const EditScope edit(stops->GetWorkspace());
  stops->DeleteRows({.ids = Ids{7}});
  Filled(stops, 3);
  const Ids ids{2, 7, 150, 390, 402};

  bool mapped_while_read = false;
  const std::vector<std::wstring> in_place = [&] {
    const ReadInPlaceScope scope;
    return read(*stops, {.ids = ids}, [&] { mapped_while_read |= mapped(); });
  }();
  EXPECT_EQ(in_place, read(*stops, {.ids = ids}, [] {}));
  EXPECT_THAT(in_place, ::testing::ElementsAre(L"2 S2", L"150 S150", L"390 S390", L"402 S2"));
  EXPECT_TRUE(mapped_while_read);
  EXPECT_FALSE(mapped());
}

TEST_F(GeoPackage, AKilledWriterLeavesTheEarlierState) {
  NewStops(5);
  const auto die_in_mid_edit = [&] {
    const Ref<Table> stops = OpenStops();
    const EditScope edit(stops->GetWorkspace());
    stops->DeleteAllRows();
    // More than the page cache holds, so that some of it is on the disk.
    stops->GetWorkspace()
        ->CreateTable({L"Big", {{L"Data", FieldType::kBlob}}})
        ->Insert({{L"Data", Bytes(40'000'000, 1)}});
    raise(SIGKILL);
  };
  EXPECT_EXIT(die_in_mid_edit(), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_GT(fs::file_size(File() + "-wal"), 10'000'000u);
  EXPECT_EQ(OpenStops()->RowCount({.envelope = Envelope{0, 0, 9, 9}}), 5);
  EXPECT_FALSE(FindCatalogItem(PathOf(L"city.lms/Big")));
}

TEST_F(GeoPackage, ACommitOfMegabytesIsInTheFileAndFlushedBeforeItReturns) {
  const Ref<Workspace> city = NewStops(5)->GetWorkspace();
  EditScope edit(city);
  city->CreateTable({L"Big", {{L"Data", FieldType::kBlob}}})->Insert({{L"Data", Bytes(5'000'000, 1)}});
  edit.Commit();
  // The connection is still open, so that only the commit itself can have copied the log into the file.
  EXPECT_GT(fs::file_size(File()), 5'000'000u);
}

// SQLite copies the log into the file at the commit that leaves it holding so many pages. Counted from the size of the
// pages, that is about 4 MB both in a new file and in one that another program made with pages of 4 KiB, which keeps
// them.
TEST_F(GeoPackage, TheLogIsCopiedIntoTheFileOnceItHoldsAbout4MbWhateverTheSizeOfItsPages) {
  SKIP_WITHOUT_TEST_DATA();
  fs::create_directory(FileOf(L"old.lms"));
  WriteFile(FileOf(L"old.lms/data.gpkg"), ReadFile(TestData() / "streets/moscow.gpkg"));
  for (const auto& [name, page_size] : {std::pair{L"new.lms", 16384}, {L"old.lms", 4096}}) {
    SCOPED_TRACE(ToUtf8(name));
    const std::string file = FileOf(name) + "/data.gpkg";
    const Ref<Workspace> city = page_size == 4096 ? OpenWorkspace(PathOf(name)) : CreateWorkspace(PathOf(name));
    const Ref<Table> big = city->CreateTable({L"Big", {{L"Data", FieldType::kBlob}}});
    const auto committed = [&](size_t bytes) {
      EditScope edit(city);
      big->Insert({{L"Data", Bytes(bytes, 1)}});
      edit.Commit();
    };
    const uintmax_t before = fs::file_size(file);
    committed(3'000'000);
    EXPECT_LT(fs::file_size(file), before + 1'000'000);
    EXPECT_GT(fs::file_size(file + "-wal"), 3'000'000u);
    committed(2'000'000);
    EXPECT_GT(fs::file_size(file), before + 5'000'000);
    EXPECT_THAT(Output("ogrinfo -q " + ShellWord(file) + " -sql \"PRAGMA page_size\""),
                HasSubstr(fmt::format("page_size (Integer) = {}", page_size)));
  }
}

// SQLite counts its cache in pages, of the size they had when it was set: the larger pages of a new file must not make
// it larger.
TEST_F(GeoPackage, ANewDatabaseKeepsItsCacheToItsSizeInBytes) {
  static sqlite3* opened = nullptr;
  const OnEachNewConnection noted([](sqlite3* db) { opened = db; });
  const Ref<Workspace> city = CreateWorkspace(PathOf(L"city.lms"));
  sqlite3* const db = opened;
  const Ref<Table> big = city->CreateTable({L"Big", {{L"Data", FieldType::kBlob}}});
  EditScope edit(city);
  for (int n = 0; n < 40; ++n) big->Insert({{L"Data", Bytes(1'000'000, 1)}});
  int used = 0;
  int highest = 0;
  ASSERT_EQ(sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
  EXPECT_LT(used, 20'000'000);
  EXPECT_GT(used, 10'000'000);
  edit.Commit();
}

TEST_F(GeoPackage, AFullDiskIsReportedAndLosesNothingCommitted) {
  NewStops(5);
  const auto overfill = [&] {
    const rlimit room{200'000, 200'000};
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &room);
    const Ref<Table> stops = OpenStops();
    EditScope edit(stops->GetWorkspace());
    Filled(stops, 10'000);
    edit.Commit();
  };
  EXPECT_EXIT(ExitOnFailureOf(overfill), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(OpenStops()->RowCount(), 5);
}

TEST_F(GeoPackage, TheSystemsReasonIsGivenWhereTheFileCannotBeUsed) {
  NewStops(5);
  // The log's index, which a reader makes, and then the file itself may not grow.
  for (const rlim_t bytes : {100, 200'000}) {
    const auto fill_as_limited = [&] {
      const rlimit room{bytes, bytes};
      signal(SIGXFSZ, SIG_IGN);
      setrlimit(RLIMIT_FSIZE, &room);
      const Outcome outcome = OutcomeOf([&] {
        const Ref<Table> stops = OpenStops();
        EditScope edit(stops->GetWorkspace());
        Filled(stops, 10'000);
        edit.Commit();
      });
      std::fputs(outcome.description.c_str(), stderr);
      _exit(outcome.code == store_error::kStorage && outcome.description.ends_with("(File too large).") ? 0 : 1);
    };
    EXPECT_EXIT(fill_as_limited(), ::testing::ExitedWithCode(0), "") << bytes;
  }
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto read_as_nobody = [&] {
    BecomeNobody();
    const Outcome outcome = OutcomeOf([&] { OpenStops(); });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage &&
                  outcome.description.ends_with("unable to open database file (Permission denied).")
              ? 0
              : 1);
  };
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(File(), fs::perms(0));
  EXPECT_EXIT(read_as_nobody(), ::testing::ExitedWithCode(0), "");
  fs::permissions(File(), fs::perms(0644));
}

TEST_F(GeoPackage, AFailureInWhichTheSystemHadNoPartGivesNoReasonOfAnEarlierCall) {
  // A name that the system takes and the library does not.
  std::wstring deep;
  for (int step = 0; step < 10; ++step) deep += std::wstring(100, static_cast<wchar_t>(L'a' + step)) + L"/";
  fs::create_directories(FileOf(deep));
  for (const auto* name : {L"city.gpkg", L"city.lms"}) {
    errno = EACCES;  // As an earlier call may leave it.
    EXPECT_THAT(OutcomeOf([&] { CreateWorkspace(PathOf(deep + name)); }).description,
                testing::EndsWith(" cannot be used: unable to open database file."))
        << ToUtf8(name);
  }
  EXPECT_TRUE(fs::is_empty(FileOf(deep)));
}

/// The system's files as the library's default, except that the writes of the files that `Install` picks go to a writer
/// of the test's, which can hand them on to the system's. A test installs one in a process of its own.
class WriteShim {
 public:
  using Writer = int (*)(sqlite3_file* file, const void* bytes, int count, sqlite3_int64 offset);

  /// Picks the files opened with one of `picked_flags`, or every file where they are 0.
  static void Install(const char* name, Writer writer, int picked_flags = 0) {
    static sqlite3_vfs* const system = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs vfs = *system;
    system_ = system;
    writer_ = writer;
    picked_flags_ = picked_flags;
    vfs.zName = name;
    vfs.xOpen = Open;
    vfs.xGetLastError = [](sqlite3_vfs*, int size, char* text) {
      return last_error_ != 0 ? last_error_ : system_->xGetLastError(system_, size, text);
    };
    sqlite3_vfs_register(&vfs, /*makeDflt=*/1);
  }

  static int SystemWrite(sqlite3_file* file, const void* bytes, int count, sqlite3_int64 offset) {
    return reinterpret_cast<const Methods*>(file->pMethods)->system->xWrite(file, bytes, count, offset);
  }
  /// A write that finds its disk full.
  static int NoRoom() {
    errno = last_error_ = ENOSPC;
    return SQLITE_IOERR_WRITE;
  }

 private:
  struct Methods {
    sqlite3_io_methods methods;
    const sqlite3_io_methods* system;
  };

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    const int result = system_->xOpen(system_, name, file, flags, out_flags);
    if (result != SQLITE_OK || !file->pMethods || (picked_flags_ != 0 && (flags & picked_flags_) == 0)) return result;
    static std::map<const sqlite3_io_methods*, Methods> wrapped;
    Methods& methods = wrapped.try_emplace(file->pMethods, Methods{*file->pMethods, file->pMethods}).first->second;
    methods.methods.xWrite = writer_;
    file->pMethods = &methods.methods;
    return result;
  }

  static inline sqlite3_vfs* system_ = nullptr;
  static inline Writer writer_ = nullptr;
  static inline int picked_flags_ = 0;
  static inline int last_error_ = 0;
};

/// The system's files, except that every write finds the disk full once `full` is set.
struct FullDiskFiles {
  static inline bool full = false;

  static void Install() {
    WriteShim::Install("full-disk", [](sqlite3_file* file, const void* bytes, int count, sqlite3_int64 offset) {
      return full ? WriteShim::NoRoom() : WriteShim::SystemWrite(file, bytes, count, offset);
    });
  }
};

/// The system's files, except that the process ends at the write numbered `at`, as if it were killed there.
struct KilledFiles {
  static void Install(int at) {
    writes_left = at;
    WriteShim::Install("killed", [](sqlite3_file* file, const void* bytes, int count, sqlite3_int64 offset) {
      if (--writes_left == 0) _exit(0);
      return WriteShim::SystemWrite(file, bytes, count, offset);
    });
  }

  static inline int writes_left = 0;
};

TEST_F(GeoPackage, AProcessKilledWhileItMakesADatabaseLeavesNoneOrAWholeOne) {
  for (int at = 1; at <= 6; ++at) {
    for (const wchar_t* name : {L"city.lms", L"out.gpkg"}) {
      SCOPED_TRACE(testing::Message() << ToUtf8(name) << " killed at write " << at);
      const auto create = [&] {
        KilledFiles::Install(at);
        CreateWorkspace(PathOf(name));
        _exit(0);
      };
      EXPECT_EXIT(create(), ::testing::ExitedWithCode(0), "");
      if (fs::exists(FileOf(name))) {
        EXPECT_EQ(OutcomeOf([&] { OpenWorkspace(PathOf(name)); }).description, "");
      }
      fs::remove_all(FileOf(name));
      CreateWorkspace(PathOf(name));
      fs::remove_all(FileOf(name));
    }
  }
}

// A process whose current folder was removed opens a database by its whole path, and refuses one named from the
// current folder with the reason.
TEST_F(GeoPackage, APathFromACurrentFolderThatIsGoneIsRefusedWithTheReason) {
  NewStops(5);
  const fs::path kept = fs::current_path();
  const fs::path gone = FileOf(L"gone");
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  const Outcome whole = OutcomeOf([&] { return OpenStops()->RowCount() == 5 ? S_OK : E_FAIL; });
  const Outcome relative = OutcomeOf([] { OpenTable(L"city.lms/Stops"); });
  fs::current_path(kept);
  EXPECT_EQ(whole.code, S_OK) << whole.description;
  EXPECT_EQ(relative.code, E_FAIL);
  EXPECT_EQ(relative.description,
            "The path \"city.lms/Stops\" cannot be used: the current folder cannot be found (No such file or "
            "directory).");
}

/// The system's files, except that the library's temporary files find their disk full.
struct FullTemporaryFiles {
  static void Install() {
    constexpr int kTemporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB |
                               SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_DELETEONCLOSE;
    WriteShim::Install(
        "full-temporary-files", [](sqlite3_file*, const void*, int, sqlite3_int64) { return WriteShim::NoRoom(); },
        kTemporary);
  }
};

// The library keeps its temporary files in a folder of the system's, which may lie on another disk than the
// database: where one of them finds no room, that folder is named too.
TEST_F(GeoPackage, AFullFolderForTemporaryFilesIsNamed) {
  const fs::path temporary = "/dev/shm";
  struct stat folder {};
  struct stat database {};
  if (stat(temporary.c_str(), &folder) != 0 || access(temporary.c_str(), W_OK | X_OK) != 0 ||
      stat(FileOf(L"").c_str(), &database) != 0 || folder.st_dev == database.st_dev) {
    GTEST_SKIP() << "No folder for temporary files on another disk than the test's.";
  }
  NewStops(5);
  Filled(OpenStops(), 20'000);
  const auto sort = [&] {
    FullTemporaryFiles::Install();
    sqlite3_temp_directory = sqlite3_mprintf("%s", temporary.c_str());
    const Outcome outcome = OutcomeOf([&] {
      const Ref<Table> stops = OpenStops();
      EditScope edit(stops->GetWorkspace());
      stops->DeleteRows({.where = L"Rank >= 0"});
      edit.Commit();
    });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.description == "The database \"" + File() +
                                     "\" cannot be written: the disk is full, or that of the folder for temporary "
                                     "files \"/dev/shm\"."
              ? 0
              : 1);
  };
  EXPECT_EXIT(sort(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GeoPackage, ADatabaseWithoutRoomToBeMadeIsNamedAndLeavesNothing) {
  const auto overfill = [&] {
    FullDiskFiles::Install();
    FullDiskFiles::full = true;
    const Outcome outcome = OutcomeOf([&] { CreateWorkspace(PathOf(L"new.lms")); });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.description ==
                  "The database \"" + FileOf(L"new.lms/data.gpkg") + "\" cannot be written: the disk is full."
              ? 0
              : 1);
  };
  EXPECT_EXIT(overfill(), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_empty(FileOf(L"")));
}

// A document longer than SQLite's cache spills its pages while its pieces are written: a disk that fills then, after
// the row of zeros was written, leaves the document before.
TEST_F(GeoPackage, ADocumentOfBytesWhoseDiskFillsAmongItsPiecesLeavesTheOneBefore) {
  NewStops(0)->GetWorkspace()->PutDocumentBytes(L"stream", Bytes(1'000, 5));
  constexpr uint8_t kNew = 6;
  const auto overfill = [&] {
    // The first write of the new bytes, not of a page number that holds one of them, finds the disk full, and so does
    // every write after it.
    WriteShim::Install("full-at-new-bytes", [](sqlite3_file* file, const void* bytes, int count, sqlite3_int64 offset) {
      static bool full = false;
      const std::string_view written(static_cast<const char*>(bytes), static_cast<size_t>(count));
      full = full || written.find(std::string(64, kNew)) != std::string_view::npos;
      return full ? WriteShim::NoRoom() : WriteShim::SystemWrite(file, bytes, count, offset);
    });
    const Outcome outcome =
        OutcomeOf([&] { OpenStops()->GetWorkspace()->PutDocumentBytes(L"stream", Bytes(40 * 1'048'576, kNew)); });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage && outcome.description.ends_with("cannot be written: the disk is full.")
              ? 0
              : 1);
  };
  EXPECT_EXIT(overfill(), ::testing::ExitedWithCode(0), "");
  const std::optional<StoredDocument> kept = OpenStops()->GetWorkspace()->FindStoredDocument(L"stream");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->content, std::string(1'000, 5));
}

TEST_F(GeoPackage, ADiskWithoutRoomIsCalledFull) {
  NewStops(5);
  const auto overfill = [&] {
    FullDiskFiles::Install();
    const Ref<Table> stops = OpenStops();
    stops->GetRow(1);
    FullDiskFiles::full = true;
    const Outcome outcome = OutcomeOf([&] {
      EditScope edit(stops->GetWorkspace());
      Filled(stops, 10);
      edit.Commit();
    });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage && outcome.description.ends_with("cannot be written: the disk is full.")
              ? 0
              : 1);
  };
  EXPECT_EXIT(overfill(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(OpenStops()->RowCount(), 5);
}

TEST_F(GeoPackage, AReadOnlyFolderIsReadButNotWritten) {
  NewStops(5);
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto write_as_nobody = [&] {
    BecomeNobody();
    if (Failed(Guard([&] { OpenStops()->GetRow(5); }))) _exit(3);
    OpenStops()->CreateRow();
  };
  // Readable by others whatever the umask that the file was made with.
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(File(), fs::perms(0644));
  fs::permissions(FileOf(L"city.lms"), fs::perms(0555));
  EXPECT_EXIT(ExitOnFailureOf(write_as_nobody), ::testing::ExitedWithCode(0), "");
  fs::permissions(FileOf(L"city.lms"), fs::perms(0755));
}

// A write cut off in a database of the rollback journal leaves its journal beside it, which the next connection plays
// back. Where the folder cannot be written no reader may do that, and the database is not whole until someone who may
// write there opens it: the half-made rows are not read as though they were.
TEST_F(GeoPackage, AReadOnlyFolderWithAWriteCutOffIsNotReadAsWhole) {
  NewStops(3000);
  const auto cut_off = [&] {
    sqlite3* db = nullptr;
    if (sqlite3_open(File().c_str(), &db) != SQLITE_OK) _exit(2);
    // GeoPackage's triggers call functions that only our connections have.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    const char* sql =
        "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN; UPDATE Stops SET Name = 'half' || Name";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    _exit(0);
  };
  EXPECT_EXIT(cut_off(), ::testing::ExitedWithCode(0), "");
  ASSERT_TRUE(fs::exists(File() + "-journal"));
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto read_as_nobody = [&] {
    BecomeNobody();
    int64_t half = 0;
    const Outcome outcome = OutcomeOf([&] { half = OpenStops()->RowCount({.where = L"Name LIKE 'half%'"}); });
    std::fprintf(stderr, "%s %lld\n", outcome.description.c_str(), static_cast<long long>(half));
    _exit(outcome.code == store_error::kStorage && outcome.description.find(File()) != std::string::npos &&
                  outcome.description.find("cut off") != std::string::npos
              ? 0
              : 1);
  };
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(File(), fs::perms(0644));
  fs::permissions(File() + "-journal", fs::perms(0644));
  fs::permissions(FileOf(L"city.lms"), fs::perms(0555));
  EXPECT_EXIT(read_as_nobody(), ::testing::ExitedWithCode(0), "");
  fs::permissions(FileOf(L"city.lms"), fs::perms(0755));
  // Once the folder can be written the journal is played back and the rows are as they were.
  EXPECT_EQ(OpenStops()->RowCount({.where = L"Name LIKE 'half%'"}), 0);
  EXPECT_EQ(OpenStops()->RowCount(), 3000);
}

// SQLite makes the log and its index with the rights of the database: left behind by a reader of a file that may not
// be written, an index that may not be written either would keep the database from being written once it may be.
TEST_F(GeoPackage, ADatabaseThatMayNotBeWrittenIsReadWithoutLeavingItsLogBehind) {
  NewStops(5);
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto as_nobody = [](auto body) {
    BecomeNobody();
    _exit(Failed(Guard(body)) ? 1 : 0);
  };
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(FileOf(L"city.lms"), fs::perms(0777));
  fs::permissions(File(), fs::perms(0444));
  EXPECT_EXIT(as_nobody([&] {
                if (OpenStops()->RowCount() != 5) throw std::runtime_error("rows");
              }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(File() + "-shm"));
  EXPECT_FALSE(fs::exists(File() + "-wal"));
  fs::permissions(File(), fs::perms(0666));
  EXPECT_EXIT(as_nobody([&] { Filled(OpenStops(), 1); }), ::testing::ExitedWithCode(0), "");
  fs::permissions(FileOf(L"city.lms"), fs::perms(0755));
  fs::permissions(File(), fs::perms(0644));
  EXPECT_EQ(OpenStops()->RowCount(), 6);
}

// A reader that may not write a file that someone else may goes through the index of its log like any other, so that
// it sees what the owner writes while it reads rather than the file as it was.
TEST_F(GeoPackage, AReaderThatMayNotWriteTheFileSeesWhatItsOwnerWrites) {
  NewStops(5);
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(FileOf(L"city.lms"), fs::perms(0777));
  fs::permissions(File(), fs::perms(0644));
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto read_while_written = [&] {
    int opened[2], written[2];
    if (pipe(opened) != 0 || pipe(written) != 0) _exit(4);
    const pid_t reader = fork();
    if (reader == 0) {
      BecomeNobody();
      int64_t before = -1, after = -1;
      const Outcome outcome = OutcomeOf([&] {
        const Ref<Table> stops = OpenStops();
        before = stops->RowCount({.where = L"Name = 'later'"});
        char signal = 0;
        if (write(opened[1], &signal, 1) != 1 || read(written[0], &signal, 1) != 1) _exit(4);
        after = stops->RowCount({.where = L"Name = 'later'"});
      });
      std::fprintf(stderr, "%s %lld %lld\n", outcome.description.c_str(), static_cast<long long>(before),
                   static_cast<long long>(after));
      _exit(before == 0 && after == 5 ? 0 : 1);
    }
    close(opened[1]);
    char signal = 0;
    if (read(opened[0], &signal, 1) != 1) _exit(5);
    // Left open, so that the write stays in the log.
    sqlite3* db = nullptr;
    if (sqlite3_open(File().c_str(), &db) != SQLITE_OK) _exit(6);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    const char* sql = "PRAGMA wal_autocheckpoint = 0; UPDATE Stops SET Name = 'later'";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK || write(written[1], &signal, 1) != 1) _exit(7);
    int status = 0;
    waitpid(reader, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 8);
  };
  EXPECT_EXIT(read_while_written(), ::testing::ExitedWithCode(0), "");
  fs::permissions(FileOf(L"city.lms"), fs::perms(0755));
}

// A copy taken while the database was written, without the index of its log, as some backups leave out.
TEST_F(GeoPackage, AReadOnlyFolderWithALogWithoutItsIndexSaysWhatIsMissing) {
  NewStops(5);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; CREATE TABLE Later(x); INSERT INTO Later VALUES (1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  fs::create_directory(FileOf(L"copy.lms"));
  fs::copy_file(File(), FileOf(L"copy.lms/data.gpkg"));
  fs::copy_file(File() + "-wal", FileOf(L"copy.lms/data.gpkg-wal"));
  sqlite3_close(db);
  const std::string copy = FileOf(L"copy.lms/data.gpkg");
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto read_as_nobody = [&] {
    BecomeNobody();
    const Outcome outcome = OutcomeOf([&] { OpenTable(PathOf(L"copy.lms/Stops")); });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage &&
                  outcome.description.ends_with(
                      "cannot be read: its write-ahead log \"" + copy + "-wal\" is read through \"" + copy +
                      "-shm\", which is missing, and its folder cannot be written to make it.")
              ? 0
              : 1);
  };
  fs::permissions(folder_.path(), fs::perms(0755));
  for (const char* end : {"", "-wal"}) fs::permissions(copy + end, fs::perms(0644));
  fs::permissions(FileOf(L"copy.lms"), fs::perms(0555));
  EXPECT_EXIT(read_as_nobody(), ::testing::ExitedWithCode(0), "");
  fs::permissions(FileOf(L"copy.lms"), fs::perms(0755));
  EXPECT_EQ(OpenTable(PathOf(L"copy.lms/Stops"))->RowCount(), 5);
}

TEST_F(GeoPackage, ADatabaseThatCannotBeCreatedSaysWhy) {
  WriteFile(FileOf(L"file"), "x");
  fs::create_directory(FileOf(L"shut"));
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto create_as_nobody = [&] {
    BecomeNobody();
    int wrong = 0;
    for (const auto* kind : {L".gpkg", L".lms"}) {
      for (const auto& [folder, reason] : {std::pair{L"shut", "Permission denied"},
                                           {L"file", "Not a directory"},
                                           {L"missing", "No such file or directory"}}) {
        const std::wstring path = PathOf(folder + (L"/city" + std::wstring(kind)));
        const Outcome outcome = OutcomeOf([&] { CreateWorkspace(path); });
        const std::string expected = "\"" + ToUtf8(path) + "\" cannot be created: " + reason + ".";
        if (outcome.code != store_error::kStorage || outcome.description != expected) {
          std::fprintf(stderr, "%s\n", outcome.description.c_str());
          ++wrong;
        }
      }
    }
    _exit(wrong);
  };
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(FileOf(L"shut"), fs::perms(0555));
  EXPECT_EXIT(create_as_nobody(), ::testing::ExitedWithCode(0), "");
}

TEST_F(GeoPackage, ADatabaseInAFolderThatMayNotBeLookedIntoIsNotTakenForMissing) {
  NewStops(5);
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto open_as_nobody = [&] {
    BecomeNobody();
    const Outcome outcome = OutcomeOf([&] { OpenTable(PathOf(L"city.lms/Stops")); });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage &&
                  outcome.description == "\"" + FileOf(L"city.lms") + "\" cannot be reached: Permission denied."
              ? 0
              : 1);
  };
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(FileOf(L"city.lms"), fs::perms(0));
  EXPECT_EXIT(open_as_nobody(), ::testing::ExitedWithCode(0), "");
  fs::permissions(FileOf(L"city.lms"), fs::perms(0755));
}

TEST_F(GeoPackage, WhatIsNoDatabaseIsNamed) {
  WriteFile(FileOf(L"text.gpkg"), std::string(5000, 'x'));
  WriteFile(FileOf(L"empty.loomstore"), "");
  for (const auto* name : {L"text.gpkg", L"empty.loomstore", L"missing.lms", L"server.kxc"}) {
    EXPECT_THAT(OutcomeOf([&] { OpenWorkspace(PathOf(name)); }).description, HasSubstr(FileOf(name)));
  }
  EXPECT_THAT(OutcomeOf([&] { OpenTable(PathOf(L"server.kxc/T")); }).description, HasSubstr("not supported"));
  EXPECT_FAILS(store_error::kWorkspaceExists, CreateWorkspace(PathOf(L"text.gpkg")));
}

TEST_F(GeoPackage, ATableThatCannotBeMadeLeavesNoFileMadeForIt) {
  EXPECT_FAILS(store_error::kDatasetNotFound, CreateTable(PathOf(L"new.gpkg/Missing/Stops"), Stops()));
  EXPECT_FALSE(fs::exists(FileOf(L"new.gpkg")));
  // A database that was there keeps its tables.
  CreateTable(PathOf(L"old.gpkg/Stops"), Stops());
  EXPECT_FAILS(store_error::kAlreadyExists, CreateTable(PathOf(L"old.gpkg/Stops"), Stops()));
  EXPECT_EQ(OpenTable(PathOf(L"old.gpkg/Stops"))->RowCount(), 0);
  // Nor when another process made it after the caller looked and before the database was begun: the file that is
  // found then is not this call's to remove.
  EXPECT_FAILS(store_error::kWorkspaceExists,
               geopackage::Database::CreateNew(FileOf(L"old.gpkg"), WorkspaceKind::kMobileDatabase));
  EXPECT_EQ(OpenTable(PathOf(L"old.gpkg/Stops"))->RowCount(), 0);
}

TEST_F(GeoPackage, AnEmptyFolderNamedLikeADatabaseBecomesOne) {
  fs::create_directory(FileOf(L"city.lms"));
  CreateWorkspace(PathOf(L"city.lms"))->CreateTable(Stops());
  EXPECT_EQ(OpenTable(PathOf(L"city.lms/Stops"))->RowCount(), 0);
  // A folder that holds anything is not taken over.
  fs::create_directory(FileOf(L"notes.lms"));
  WriteFile(FileOf(L"notes.lms/todo.txt"), "x");
  EXPECT_FAILS(store_error::kWorkspaceExists, CreateWorkspace(PathOf(L"notes.lms")));
  EXPECT_TRUE(fs::exists(FileOf(L"notes.lms/todo.txt")));
}

TEST_F(GeoPackage, ADatabaseIsMadeWhereFilesCannotBeLinkedAndOneMadeMeanwhileIsKept) {
  // As on USB sticks and some network mounts: the file system lacks the move that does not replace, or links, or both.
  struct Case {
    int no_move, no_link;
  };
  const geopackage::PlacingCalls usual = geopackage::Database::placing_calls;
  for (const Case lacks : {Case{EINVAL, 0}, Case{EINVAL, EPERM}, Case{ENOSYS, EOPNOTSUPP}, Case{EINVAL, EMLINK}}) {
    SCOPED_TRACE(testing::Message() << lacks.no_move << " " << lacks.no_link);
    static Case failing;
    failing = lacks;
    geopackage::Database::placing_calls = {
        [](const char*, const char*) { return failing.no_move ? (errno = failing.no_move, -1) : 0; },
        [](const char* from, const char* to) {
          return failing.no_link ? (errno = failing.no_link, -1) : link(from, to);
        }};
    const std::wstring name =
        L"new" + std::to_wstring(lacks.no_move) + L"-" + std::to_wstring(lacks.no_link) + L".gpkg";
    CreateWorkspace(PathOf(name))->CreateTable(Stops());
    EXPECT_EQ(OpenTable(PathOf(name + L"/Stops"))->RowCount(), 0);
    EXPECT_FAILS(store_error::kWorkspaceExists,
                 geopackage::Database::CreateNew(FileOf(name), WorkspaceKind::kMobileDatabase));
    EXPECT_EQ(OpenTable(PathOf(name + L"/Stops"))->RowCount(), 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(FileOf(L""))) left.push_back(entry.path().filename());
    EXPECT_THAT(left, testing::Not(testing::Contains(HasSubstr(".draft-"))));
  }
  geopackage::Database::placing_calls = usual;
}

TEST_F(GeoPackage, ADraftLeftThatCannotBeRemovedIsGivenAsTheCause) {
  // A killed process that had this one's number left its draft, and the user may not remove what is in it.
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto create_as_nobody = [&] {
    static std::string draft_seen;
    geopackage::Database::placing_calls.rename_no_replace = [](const char* from, const char* to) {
      draft_seen = from;
      return rename(from, to);
    };
    CreateWorkspace(PathOf(L"probe.gpkg"));
    const int next = std::stoi(draft_seen.substr(draft_seen.rfind('-') + 1)) + 1;
    const fs::path stale =
        PathBeside(FileOf(L"city.lms"), ".draft-" + std::to_string(getpid()) + "-" + std::to_string(next));
    fs::create_directory(stale);
    WriteFile(stale / "data.gpkg", "x");
    fs::permissions(stale, fs::perms(0555));
    BecomeNobody();
    const Outcome outcome = OutcomeOf([&] { CreateWorkspace(PathOf(L"city.lms")); });
    std::fputs(outcome.description.c_str(), stderr);
    _exit(outcome.code == store_error::kStorage &&
                  outcome.description.ends_with("cannot be created: Permission denied.")
              ? 0
              : 1);
  };
  fs::permissions(folder_.path(), fs::perms(0777));
  EXPECT_EXIT(create_as_nobody(), ::testing::ExitedWithCode(0), "");
  for (const auto& entry : fs::directory_iterator(folder_.path())) fs::permissions(entry, fs::perms(0755));
  fs::permissions(folder_.path(), fs::perms(0755));
}

TEST_F(GeoPackage, ANewDatabaseTakesTheModeThatSqliteGivesTheFilesItMakes) {
  const mode_t usual = umask(0);
  CreateWorkspace(PathOf(L"shared.gpkg"));
  umask(usual);
  EXPECT_EQ(fs::status(FileOf(L"shared.gpkg")).permissions() & fs::perms::all, fs::perms(0644));
}

// SQLite would tell of a pipe or a device in a database's place only as a fault of the disk.
TEST_F(GeoPackage, ADatabaseThatIsNoFileIsRefusedAsSuch) {
  ASSERT_EQ(mkfifo(FileOf(L"pipe.gpkg").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", FileOf(L"device.gpkg"));
  fs::create_directory(FileOf(L"pipe.lms"));
  ASSERT_EQ(mkfifo(FileOf(L"pipe.lms/data.gpkg").c_str(), 0600), 0);
  for (const wchar_t* name : {L"pipe.gpkg", L"device.gpkg", L"pipe.lms"}) {
    const std::string file =
        FileOf(std::wstring(name) + (std::wstring_view(name).ends_with(L".lms") ? L"/data.gpkg" : L""));
    const Outcome outcome = OutcomeOf([&] { OpenTable(PathOf(std::wstring(name) + L"/Stops")); });
    EXPECT_EQ(outcome.code, store_error::kStorage) << ToUtf8(name);
    EXPECT_EQ(outcome.description, "\"" + file + "\" cannot be read: it is no file.") << ToUtf8(name);
  }
  // A link that leads to a GeoPackage is as good as the file, in a database's own folder or as a database of its own.
  NewStops(2);
  fs::create_symlink(File(), FileOf(L"linked.gpkg"));
  fs::create_directory(FileOf(L"linked.lms"));
  fs::create_symlink(File(), FileOf(L"linked.lms/data.gpkg"));
  for (const wchar_t* name : {L"linked.gpkg", L"linked.lms"})
    EXPECT_EQ(OpenTable(PathOf(std::wstring(name) + L"/Stops"))->RowCount(), 2) << ToUtf8(name);
}

}  // namespace
}  // namespace kovu::test
