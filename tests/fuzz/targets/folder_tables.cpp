/*
 * Puts each input on disk as the files of a table and reads it back through the platform's own
 * table calls. The readers of shapefiles, dBASE tables and turn tables share one folder that is
 * emptied for each input, while the GeoPackage reader keeps one database and replaces its rows.
 * They must therefore run one at a time within a process. Apart from the fixed texts for dates,
 * the seeds are the bytes of tables that the platform itself has just written.
 */
#include "tests/fuzz/targets/folder_tables.h"

#include <unistd.h>

#include <cstring>

#include "platform/framework/files.h"
#include "platform/geoprocessing/factories.h"
#include "platform/geoprocessing/runner.h"
#include "platform/store/catalog.h"
#include "platform/store/geopackage/sqlite.h"
#include "tests/fuzz/targets/sample_objects.h"

namespace kovu::fuzz {
namespace {

namespace fs = std::filesystem;
using Seeds = std::vector<std::string>;

// The order is part of the input format: ShapefileSeeds packs the files in it and ReadShapefile
// names them by it. With another order, inputs already kept would have their parts written under
// the wrong extensions.
constexpr std::string_view kShapefileExtensions[] = {".shp", ".shx", ".dbf"};

/// A table of the folder read the way a user's is: every row, with its shape and each of its values.
void ReadRows(const fs::path& file) {
  // The results of the calls below are dropped, as it is enough that they run on each row.
  const Ref<Table> table = OpenTable(PathText(file));
  for (const Row& row : table->Search()) {
    if (row.IsFeature() && row.Shape()) row.Shape()->Bounds();
    for (int field = 0; field < row.GetFields().Count(); ++field) {
      // Nulls have no text to make, and values that hold an object, as shapes do, are passed over.
      if (const Variant& value = row.Value(field); value.HasValue() && !value.GetObject()) value.ToString();
    }
  }
}

/// The folder of one input: emptied first, since each input is a table of its own.
const fs::path& EmptyFolder() {
  // Made at the first call and kept until the process ends, so the returned path stays valid
  // between calls.
  static const TemporaryFolder folder;
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry);
  return folder.path();
}

const std::vector<Field> kAttributes = {{L"Name", FieldType::kString, 12}, {L"Rank", FieldType::kSmallInteger},
                                        {L"Count", FieldType::kInteger},   {L"Total", FieldType::kBigInteger},
                                        {L"Share", FieldType::kDouble},    {L"Day", FieldType::kDate}};

// Adds one row with every attribute filled and one left as the buffer comes. The table must have
// all the fields of kAttributes, since they are set by name.
void AddSampleRows(Table& table, const Ref<Geometry>& shape) {
  const int shape_field = table.GetFields()->ShapeIndex();
  const Ref<Row> row = table.CreateRowBuffer();
  // A table made of kAttributes alone has no shape field, and DbaseSeeds then passes a null shape
  // that is never used.
  if (shape_field >= 0) row->SetShape(shape);
  row->Set(L"Name", L"Gr\u00fcnweg 7");
  row->Set(L"Rank", 3);
  row->Set(L"Count", -120000);
  // 1099511627776, which does not fit in 32 bits, so that the field's full width is used.
  row->Set(L"Total", int64_t{1} << 40);
  row->Set(L"Share", 0.125);
  row->Set(L"Day", OleDate{45429});
  table.Insert(*row);
  // A row of nulls, and one without a shape.
  const Ref<Row> empty = table.CreateRowBuffer();
  table.Insert(*empty);
}

// Swaps the extension on a copy of the path, so "s1.shp" with ".dbf" reads "s1.dbf" beside it.
std::string TableBytes(const fs::path& file, std::string_view extension) {
  return ReadFile(fs::path(file).replace_extension(extension));
}

}  // namespace

// The files "ab" and "c" become seven bytes: the length 2 in four bytes, then "ab", then "c"
// without a length. The length is in the machine's own byte order, which UnpackFiles reads back
// the same way.
std::string PackFiles(const std::vector<std::string>& files) {
  std::string packed;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i + 1 < files.size()) {
      const auto size = static_cast<uint32_t>(files[i].size());
      packed.append(reinterpret_cast<const char*>(&size), sizeof size);
    }
    packed += files[i];
  }
  return packed;
}

// The result has exactly count entries whatever the input holds, so callers may index it by file.
// Nothing is refused, which lets mutated lengths still reach the readers.
std::vector<std::string> UnpackFiles(std::string_view input, size_t count) {
  std::vector<std::string> files(count);
  for (size_t i = 0; i < count; ++i) {
    // This value stands for the last file, which takes all that is left; for the others the stored
    // length replaces it.
    uint32_t size = static_cast<uint32_t>(std::min<size_t>(input.size(), UINT32_MAX));
    if (i + 1 < count) {
      // Too few bytes for a length end the loop, and this file and those after it stay empty.
      if (input.size() < sizeof size) break;
      std::memcpy(&size, input.data(), sizeof size);
      input.remove_prefix(sizeof size);
    }
    files[i] = input.substr(0, size);
    // Goes by the bytes taken and not by the length read: a length of 100 with 5 bytes left takes
    // 5, and removing 100 would run past the end.
    input.remove_prefix(files[i].size());
  }
  return files;
}

Seeds ShapefileSeeds() {
  const TemporaryFolder folder;
  Seeds seeds;
  int number = 0;
  for (const Ref<Geometry>& shape : SampleShapes()) {
    const fs::path file = folder.path() / ("s" + std::to_string(++number) + ".shp");
    // The shape field copies type, reference, Z and M from the sample, so that each sample fits
    // the table made for it.
    std::vector<Field> fields = {MakeIdField(L"FID"), MakeShapeField({shape->Type(), shape->GetSpatialReference(),
                                                                      shape->HasZ(), shape->HasM()})};
    fields.insert(fields.end(), kAttributes.begin(), kAttributes.end());
    AddSampleRows(*CreateTable(PathText(file), {.fields = fields}), shape);
    std::vector<std::string> files;
    for (const std::string_view extension : kShapefileExtensions) files.push_back(TableBytes(file, extension));
    seeds.push_back(PackFiles(files));
  }
  return seeds;
}

void ReadShapefile(const std::string& input) {
  const fs::path& folder = EmptyFolder();
  // Always three files, if need be empty ones, so a short input still gives a shapefile with all
  // its parts present.
  const std::vector<std::string> files = UnpackFiles(input, std::size(kShapefileExtensions));
  for (size_t i = 0; i < files.size(); ++i) WriteFile(folder / ("t" + std::string(kShapefileExtensions[i])), files[i]);
  ReadRows(folder / "t.shp");
}

Seeds DbaseSeeds() {
  const TemporaryFolder folder;
  const fs::path full = folder.path() / "full.dbf";
  const Ref<Table> table = CreateTable(PathText(full), {.fields = kAttributes});
  AddSampleRows(*table, nullptr);
  const fs::path empty = folder.path() / "empty.dbf";
  // Has no rows and a single wide text field, so the file is little more than its header.
  CreateTable(PathText(empty), {.fields = {{L"Name", FieldType::kString, 254}}});
  return {ReadFile(full), ReadFile(empty)};
}

void ReadDbase(const std::string& input) {
  const fs::path file = EmptyFolder() / "t.dbf";
  WriteFile(file, input);
  ReadRows(file);
}

namespace {

/// A database of one table whose columns of dates another program has filled, as it may, with any text.
const fs::path& DatesDatabase() {
  static const TemporaryFolder folder;
  // The static runs the lambda once per process, and the folder above must be declared first since
  // the lambda uses it. Later inputs find the table already there, which spares them making a
  // database each.
  static const bool made = [] {
    CreateWorkspace(PathText(folder.path() / "d.lms"))
        ->CreateTable({L"Days",
                       {MakeIdField(),
                        {L"Day", FieldType::kDate},
                        {L"DayOnly", FieldType::kDateOnly},
                        {L"Share", FieldType::kDouble}}});
    return true;
  }();
  (void)made;
  return folder.path();
}

}  // namespace

Seeds GeoPackageDateSeeds() {
  return {"2026-03-04T10:00:00Z\n2026-03-04\n2026-03-04 08:00:05.250+02:00\n\n  \n45000.5\nsoon\n-1e308",
          "2024-02-29T24:00:00\n2023-02-29\n0000-01-01T00:00:00-14:00\n9999-12-31T23:59:59.999Z"};
}

void ReadGeoPackageDates(const std::string& input) {
  const fs::path& folder = DatesDatabase();
  {
    // The block around this connection closes it before the table is opened below, so that the
    // rows are read from the database and not through the connection that wrote them.
    sqlite::Connection database(folder / "d.lms/data.gpkg", sqlite::Connection::Mode::kOpen);
    database.Run("DELETE FROM Days");
    std::string_view cells = input;
    // At most 16 lines become rows, which bounds the work for one input however long it is.
    for (int row = 0; row < 16 && !cells.empty(); ++row) {
      const std::string_view cell = cells.substr(0, cells.find('\n'));
      // Also drops the line break, but the last line may have none: for "ab" the cell is 2 long
      // and min keeps the removal at 2 instead of 3. An empty line becomes a row of empty texts.
      cells.remove_prefix(std::min(cells.size(), cell.size() + 1));
      // The same text goes into all three columns, so "45000.5" is tried as a date with time, as a
      // date alone and as a number.
      database.Run("INSERT INTO Days (Day, DayOnly, Share) VALUES (?, ?, ?)", cell, cell, cell);
    }
  }
  const Ref<Table> table = OpenTable(PathText(folder / "d.lms/Days"));
  for (const int64_t id : table->SelectIds()) {
    // Tried row by row, so that one refused row does not keep the others from being read. Other
    // types of exception pass on to the caller.
    try {
      const Ref<Row> row = table->GetRow(id);
      for (const Variant& value : row->Values()) {
        if (value.HasValue() && !value.GetObject()) value.ToString();
      }
    } catch (const HrException&) {
      // A row whose text is no date nor number is refused, named with its field.
    }
  }
  // Names each of the three columns once. It stands outside the try, so a failure of the selection
  // itself is not swallowed.
  table->SelectIds({.where = L"Day >= TIMESTAMP '2024-05-17 08:30:00' OR DayOnly < DATE '2024-05-18' OR Share > 0"});
}

namespace {

constexpr std::wstring_view kStreets = L"memory/FuzzStreets";

/// Streets numbered from 1, in memory:
///
///     1 --1--> 2 --2--> 3 --4--> 5
///              ^
///              3
///              |
///              4
void MakeStreets() {
  // Built once per process and then shared by every input, as the tool gets these streets only as
  // its reference lines.
  static const bool made = [] {
    const Ref<SpatialReference> utm = SpatialReference::FromCode(32632);
    const Ref<Table> streets =
        CreateTable(kStreets, {.fields = {MakeIdField(), MakeShapeField({GeometryType::kPolyline, utm})}});
    // The order matters: the rows are numbered as they are inserted, and the turn tables below
    // name the streets by these numbers. Streets 1, 2 and 3 meet at (100, 0), streets 2 and 4 at
    // (200, 0).
    for (const std::initializer_list<Vertex> line : {std::initializer_list<Vertex>{{0, 0}, {100, 0}},
                                                     {{100, 0}, {200, 0}},
                                                     {{100, -100}, {100, 0}},
                                                     {{200, 0}, {300, 0}}}) {
      streets->Insert({{L"Shape", MakePolyline(line, utm)}});
    }
    return true;
  }();
  (void)made;
}

}  // namespace

Seeds TurnTableSeeds() {
  const TemporaryFolder folder;
  const auto table_of = [&](std::wstring_view name, std::vector<Field> fields,
                            const std::vector<std::vector<int>>& rows) {
    const fs::path file = folder.path() / ToPath(name);
    const Ref<Table> table = CreateTable(PathText(file), {.fields = fields});
    for (const std::vector<int>& values : rows) {
      const Ref<Row> row = table->CreateRowBuffer();
      // Values go to the fields in order. The rows hold three numbers for four fields, and the
      // last field, Minutes, is set below.
      for (size_t i = 0; i < values.size(); ++i) row->Set(fields[i].name, values[i]);
      row->Set(L"Minutes", 1.5);
      table->Insert(*row);
    }
    return ReadFile(file);
  };
  // The desktop's junction and edges, and a coverage's; a turn of two edges that do not meet, and one of an edge that
  // is not there.
  return {table_of(L"a.dbf",
                   {{L"JUNCTION", FieldType::kInteger},
                    {L"F_EDGE", FieldType::kInteger},
                    {L"T_EDGE", FieldType::kInteger},
                    {L"Minutes", FieldType::kDouble}},
                   {{2, 1, 2}, {2, 3, 2}, {2, 2, 3}, {2, 1, 4}, {2, 1, 99}, {3, 2, 4}}),
          table_of(L"b.dbf",
                   {{L"NODE_", FieldType::kInteger},
                    {L"ARC1_", FieldType::kInteger},
                    {L"ARC2_", FieldType::kInteger},
                    {L"Minutes", FieldType::kDouble}},
                   {{2, 1, 2}, {3, 2, 4}})};
}

void ReadTurnTable(const std::string& input) {
  MakeStreets();
  const fs::path file = EmptyFolder() / "turns.dbf";
  WriteFile(file, input);
  gp::Environment environment;
  // Every input writes the same output, FuzzTurns, so each run has to replace what the one before
  // it left.
  environment.overwrite_outputs = true;
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  gp::Execution run{environment, *messages, *cancel};
  gp::RunTool(*Require<gp::Tool>(gp::FindTool(L"TurnTableToTurnFeatureClass")),
              {{L"in_turn_table", PathText(file)},
               {L"reference_line_features", std::wstring(kStreets)},
               {L"out_feature_class_name", L"FuzzTurns"}},
              run);
  // The list of the turns that were left out, which stays after each run.
  const std::string own = "_" + std::to_string(getpid()) + "_";
  // Only names with this process's number between underscores are removed. The underscores keep
  // process 12 from taking the files of process 123, and fuzzers running side by side keep their
  // own.
  for (const auto& entry : fs::directory_iterator(LogFilePath(L"", L"x").parent_path())) {
    if (entry.path().filename().string().find(own) != std::string::npos) fs::remove(entry);
  }
}

}  // namespace kovu::fuzz
