#include <cstdlib>
#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/fields.h"
#include "platform/store/geopackage/sql_functions.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/sql_query.h"

namespace kovu::bench {
namespace {

void LoadCosts(Workspace& workspace, std::wstring name, int count) {
  using enum FieldType;
  const Ref<Table> table = workspace.CreateTable(
      {std::move(name),
       {{L"Name", kString}, {L"Origin"}, {L"Destination"}, {L"Rank"}, {L"Minutes", kDouble}, {L"Meters", kDouble}}});
  InsertCursor rows(*table);
  Row& row = rows.buffer();
  for (int n = 0; n < count; ++n) {
    row.Set(0, L"Location 123 - Location 456");
    row.Set(1, n / 1000);
    row.Set(2, n % 1000);
    row.Set(3, n % 997);
    row.Set(4, n * 0.37);
    row.Set(5, n * 41.3);
    rows.Insert();
  }
  rows.Flush();
}

void MeasureLoading(Workspace& database) {
  LoadCosts(database, L"Few", 300'000);
  const double before = PeakMegabytes();
  const double seconds = Seconds([&] { LoadCosts(database, L"Many", 1'000'000); });
  Report("store: more memory for 1,000,000 rows than for 300,000", PeakMegabytes() - before, "MB", 5);
  ReportSweeps("store: load a million rows of six values", seconds, 100);
  ReportSweeps("store: the same in memory", Seconds([] { LoadCosts(*CreateMemoryWorkspace(), L"Many", 1'000'000); }),
               100);
}

void MeasureReading() {
  const std::wstring path = PathText(NewYorkCopy("store") / "Streets");
  OpenTable(path);
  ReportSweeps("store: open a database and a table", Seconds([&] { OpenTable(path); }), 0.1);
  size_t vertices = 0;
  const double seconds = Seconds([&] {
    for (const Row& row : OpenTable(path)->Search()) vertices += row.Shape()->VertexCount();
  });
  ReportSweeps("store: read New York's streets with shapes", seconds, 30);
}

/// A column of dates that another program added, in UTC as GDAL writes them, is read through for offsets from UTC when
/// the table is first opened. A tool opens its tables several times over, and the database does not read it again.
void MeasureOpeningAnotherProgramsDates() {
  const std::filesystem::path copy = NewYorkCopy("store-dates");
  {
    sqlite::Connection db(copy / "data.gpkg", sqlite::Connection::Mode::kOpen);
    geopackage::RegisterSqlFunctions(db);
    db.RunScript(
        "ALTER TABLE Streets ADD COLUMN Opened DATETIME; "
        "UPDATE Streets SET Opened = strftime('%Y-%m-%dT%H:%M:%fZ', '2024-03-05', fid % 1000 || ' minutes')");
  }
  const Ref<Workspace> database = OpenWorkspace(PathText(copy));
  const double seconds = Seconds([&] {
    for (int n = 0; n < 6; ++n) database->OpenTable(L"Streets");
  });
  ReportSweeps("store: six opens of New York's streets with added dates", seconds, 3);
}

/// Loaded in parts with a search after each, which puts the part into the index.
Ref<Table> Grid(Workspace& workspace, int side, int parts = 1) {
  const Ref<Table> table =
      workspace.CreateTable({Format(L"Grid{}in{}", side, parts), {MakeShapeField({GeometryType::kPoint})}});
  InsertCursor rows(*table);
  const int points = side * side;
  for (int n = 0; n < points; ++n) {
    rows.buffer().SetShape(MakePoint({1.0 * (n % side), 1.0 * (n / side)}));
    rows.Insert();
    if ((n + 1) % (points / parts) == 0 && n + 1 < points) {
      rows.Flush();
      table->RowCount({.envelope = Envelope{0, 0, 1, 1}});
    }
  }
  rows.Flush();
  return table;
}

/// Each search finds about nine points.
double SecondsPerSearch(Table& grid, int side) {
  constexpr int kSearches = 20'000;
  std::mt19937 random(1);
  std::uniform_real_distribution<double> anywhere(0, side);
  return Seconds([&] {
           for (int n = 0; n < kSearches; ++n)
             grid.RowCount({.envelope = Envelope::Around({anywhere(random), anywhere(random)}, 1.5)});
         }) /
         kSearches;
}

void MeasureSearching(Workspace& database) {
  Ref<Table> large;
  ReportSweeps("store: load a million points with their index", Seconds([&] { large = Grid(database, 1000); }), 150);
  ReportSweeps("store: the same in two halves, each searched", Seconds([&] { Grid(database, 1000, 2); }), 150);
  const double in_large = SecondsPerSearch(*large, 1000);
  Report("store: an envelope search among 1,000,000 points", in_large * 1e6, "microseconds", 200);
  Report("store: that against one among 10,000", in_large / SecondsPerSearch(*Grid(database, 100), 100), "times", 2.5);
}

/// One GeoJSON feature with many properties, read through the folder's workspace: the parser and the table's schema
/// each see every name once.
void MeasureWideGeoJson(const std::filesystem::path& folder) {
  constexpr int kProperties = 40'000;
  std::string properties;
  for (int n = 0; n < kProperties; ++n) {
    properties += (n == 0 ? "\"p" : ", \"p") + std::to_string(n) + "\": " + std::to_string(n);
  }
  WriteFile(folder / "wide.geojson", R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": )"
                                     R"({"type": "Point", "coordinates": [1, 2]}, "properties": {)" +
                                         properties + "}}]}");
  const double seconds = Seconds([&] { OpenWorkspace(PathText(folder))->OpenTable(L"wide.geojson"); });
  ReportSweeps("store: read one GeoJSON feature with 40,000 properties", seconds, 5);
}

/// A clause as long as a request may carry: its terms are read in linear time, each chain as one node.
void MeasureLongClause() {
  std::wstring clause = L"Rank = 1";
  for (int n = 0; n < 50'000; ++n) clause += L" AND Rank = 1 OR Rank < 2";
  ReportSweeps("store: parse a where clause of 100,000 terms", Seconds([&] { SqlQuery{clause}; }), 5);
}

/// A network finds its sources by the names that its schema gives, which may differ from the tables' in case.
void MeasureFindingTables(Workspace& database) {
  for (int n = 0; n < 40; ++n) database.CreateTable({Format(L"Source{}", n), {MakeShapeField({GeometryType::kPoint})}});
  const Ref<Table> held = database.FindTable(L"Source7");
  constexpr int kFinds = 20'000;
  const double seconds = Seconds([&] {
    for (int n = 0; n < kFinds; ++n) database.FindTable(L"SOURCE7");
  });
  Report("store: find an open table by its name in other case", seconds / kFinds * 1e6, "microseconds", 10);
}

/// A table of many fields finds one by a name in other case through its map, without a search of them all.
void MeasureFindingFields() {
  std::vector<Field> list;
  for (int n = 0; n < 40'000; ++n) list.push_back({Format(L"p{}", n), FieldType::kInteger});
  const Fields fields(std::move(list));
  constexpr int kFinds = 100'000;
  int64_t found = 0;
  const double seconds = Seconds([&] {
    for (int n = 0; n < kFinds; ++n) found += fields.Find(L"P39999");
  });
  Report("store: find one of 40,000 fields by its name in other case", seconds / kFinds * 1e6, "microseconds", 1);
  if (found != int64_t{kFinds} * 39'999) std::abort();
}

}  // namespace
}  // namespace kovu::bench

int main() {
  const kovu::TemporaryFolder folder;
  const auto database = kovu::CreateWorkspace(kovu::PathText(folder.path() / "bench.lms"));
  kovu::bench::MeasureLoading(*database);
  kovu::bench::MeasureReading();
  kovu::bench::MeasureOpeningAnotherProgramsDates();
  kovu::bench::MeasureSearching(*database);
  kovu::bench::MeasureWideGeoJson(folder.path());
  kovu::bench::MeasureLongClause();
  kovu::bench::MeasureFindingTables(*database);
  kovu::bench::MeasureFindingFields();
}
