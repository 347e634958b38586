/*
 * Works out the layout of a GeoPackage table, and creates, alters and drops tables together with
 * their rows in the registers. Reading merges the description saved in travexor_tables, the shape
 * column's row in gpkg_geometry_columns and the columns that the file really has; a saved field
 * that no longer agrees with the file gives way to one made from the file. Creating writes to
 * those same places, and altering saves the description anew once the columns have changed.
 * Nothing is kept here between calls, apart from the scan results that a caller may pass in to be
 * shared.
 */
#include "platform/store/geopackage/table_layout.h"

#include <optional>

#include "platform/framework/files.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/store/geopackage/columns.h"
#include "platform/store/geopackage/contents.h"
#include "platform/store/geopackage/reference_systems.h"
#include "platform/store/geopackage/shape_blob.h"
#include "platform/store/geopackage/spatial_index.h"

namespace kovu::geopackage {
namespace {

using sqlite::Blob;
using sqlite::Connection;
using sqlite::QuoteName;
using sqlite::QuoteText;
using sqlite::Statement;

/// The tables of the standard and of its extensions that have a row for each table.
constexpr std::wstring_view kTableRegisters[] = {
    L"gpkg_geometry_columns", L"gpkg_extensions", L"gpkg_data_columns", L"gpkg_metadata_reference",
    L"gpkg_ogr_contents",     L"travexor_tables", L"gpkg_contents"};

// The fields as last saved in travexor_tables, and the srs_id they were saved with. With no saved
// description the list is empty, so Find gives null for each name and the callers fall back on
// what the file declares.
struct StoredFields {
  Ref<Fields> fields = Make<Fields>();
  int64_t srs_id = 0;

  // The pointer leads into `fields`, so it is good only while that list is held and unchanged.
  const Field* Find(std::wstring_view name) const {
    return fields->Find(name) < 0 ? nullptr : &(*fields)[fields->Find(name)];
  }
};

// Fills in the alias, classes and properties of `schema` directly and returns the fields apart,
// since those must still be checked against the file. Without a row, `schema` keeps what the
// caller put there.
StoredFields ReadDescription(Connection& db, TableSchema& schema) {
  StoredFields stored;
  if (!HasExtensionTables(db)) return stored;
  Statement row =
      db.Query("SELECT alias, row_class, marker, properties, fields, srs_id FROM travexor_tables WHERE table_name = ?",
               schema.name);
  if (!row.Step()) return stored;
  schema.alias = row.Text(0);
  // Text that is no GUID leaves the default that ReadLayout chose by whether the table has shapes.
  schema.row_class = Guid::Parse(row.Text(1)).value_or(schema.row_class);
  schema.marker = Guid::Parse(row.Text(2)).value_or(Guid());
  const std::string_view properties = row.Bytes(3);
  schema.properties.assign(properties.begin(), properties.end());
  // If the column does not hold a Fields object, srs_id stays 0 along with the empty list, so the
  // two always come from the same save.
  if (const auto fields = As<Fields>(ObjectInColumn(row, 4))) stored = {fields, row.Int(5)};
  return stored;
}

// Only updates, so a table without a row in travexor_tables gets no description; CreateLayout
// inserts the row first. The srs_id is saved beside the fields so that ReadShapeField can tell
// whether the saved reference system is still the one in use.
void WriteDescription(Connection& db, const TableSchema& schema, int32_t srs_id) {
  db.Run(
      "UPDATE travexor_tables SET alias = ?, row_class = ?, marker = ?, properties = ?, fields = ?, srs_id = ? "
      "WHERE table_name = ?",
      schema.alias, schema.row_class.ToString(), schema.marker.ToString(), Blob{ViewOf(schema.properties)},
      Blob{ViewOf(SaveObject(schema.fields))}, srs_id, schema.name);
}

/// For a column that takes any shape, the first shape decides; none where there is none.
std::optional<GeometryType> TypeOfFirstShape(Connection& db, const TableLayout& layout, std::wstring_view column) {
  Statement row =
      db.Query(fmt::format("SELECT {0} FROM {1} WHERE NOT ST_IsEmpty({0})", QuoteName(column), layout.table));
  if (!row.Step()) return std::nullopt;
  return ReadShapeBlob(row.Bytes(0), nullptr)->Type();
}

// Besides returning the field, sets srs_id, index, takes_multipart and, for a column of any shape,
// knows_shape_type in `layout`. Without a row in gpkg_geometry_columns it returns nothing and
// leaves them alone.
std::optional<Field> ReadShapeField(Connection& db, const StoredFields& stored, TableLayout& layout) {
  Statement row = db.Query(
      "SELECT column_name, geometry_type_name, srs_id, z, m FROM gpkg_geometry_columns "
      "WHERE table_name = ? COLLATE NOCASE",
      layout.schema.name);
  if (!row.Step()) return std::nullopt;
  const std::wstring column = row.Text(0);
  GeometryType type = GeometryTypeOf(row.Text(1));
  // A column declared MULTIPOLYGON takes multipart shapes and one declared POLYGON does not; one
  // open to any shape does too.
  layout.takes_multipart = type == GeometryType::kNull || StartsWithNoCase(row.Text(1), L"MULTI");
  if (type == GeometryType::kNull) {
    // With no shape to go by, the type becomes point merely to have one, and knows_shape_type is
    // false to say so.
    const std::optional<GeometryType> first = TypeOfFirstShape(db, layout, column);
    layout.knows_shape_type = first.has_value();
    type = first.value_or(GeometryType::kPoint);
  }
  layout.srs_id = static_cast<int32_t>(row.Int(2));
  if (const std::wstring index = SpatialIndex::NameFor(layout.schema.name, column); db.HasTable(index))
    layout.index = index;

  const Field* described = stored.Find(column);
  // If the fields were saved with srs_id 4326 and gpkg_geometry_columns now says 3857, the saved
  // field is passed over and a new one is made from reference system 3857.
  const bool fits = described && described->geometry.spatial_reference && stored.srs_id == layout.srs_id;
  Field field =
      fits ? *described : MakeShapeField({.spatial_reference = ReadReferenceSystem(db, layout.srs_id)}, column);
  // Type, z and m come from the register even when the saved field fits. The standard allows 0, 1
  // or 2 for z and m, where 2 means optional, so an optional z counts as present.
  field.geometry = {type, field.geometry.spatial_reference, row.Int(3) != 0, row.Int(4) != 0};
  return field;
}

/// GDAL writes a time that knows its offset from UTC with that offset, as "2024-03-05T08:30:00.000+02:00". A column of
/// dates that holds one keeps the offsets, as a column of a CSV file does, so that a load of locations reads such a
/// time at its own clock where the times are local. Finding none reads every row, so what was found is kept in `scans`.
bool HoldsOffsets(Connection& db, const TableLayout& layout, const std::wstring& column, ColumnScans* scans) {
  std::pair<std::wstring, std::wstring> key{layout.schema.name, column};
  if (scans) {
    if (const auto found = scans->find(key); found != scans->end()) return found->second;
  }
  // The pattern wants a sign and a digit somewhere after the day and its T or space, so the dashes
  // of the date do not count: "2024-03-05T08:30:00+02:00" matches, while "2024-03-05" and
  // "2024-03-05T08:30:00Z" do not. EXISTS stops at the first match.
  const bool holds =
      db.QueryInt(fmt::format("SELECT EXISTS (SELECT 1 FROM {} WHERE {} GLOB '*-[0-9][0-9][T ]*[+-][0-9]*')",
                              layout.table, QuoteName(column))) != 0;
  if (scans) scans->emplace(std::move(key), holds);
  return holds;
}

// Takes each column, in the file's order, from the first source that fits: the shape field, the
// saved field, or the declaration in SQL.
std::vector<Field> ReadFields(Connection& db, const TableLayout& layout, const StoredFields& stored,
                              const std::optional<Field>& shape, ColumnScans* scans) {
  // A view has no key; its first column stands for one.
  Statement row = db.Query(
      "SELECT name, type, \"notnull\", dflt_value, type = 'INTEGER' COLLATE NOCASE AND "
      "iif(max(pk) OVER () = 0, cid = 0, pk = 1 AND max(pk) OVER () = 1) FROM pragma_table_info(?) ORDER BY cid",
      layout.schema.name);
  std::vector<Field> fields;
  while (row.Step()) {
    const std::wstring name = row.Text(0);
    // The id must be declared INTEGER and be the whole primary key. For a key of two columns
    // max(pk) is 2, so neither is the id and ReadLayout reports the table as keyless.
    const bool is_id = row.Int(4) != 0;
    const Field* described = stored.Find(name);
    if (shape && EqualsNoCase(shape->name, name)) {
      fields.push_back(*shape);
    } else if (described && described->type != FieldType::kGeometry && (described->type == FieldType::kOid) == is_id &&
               DeclaredType(*described) == row.Bytes(1)) {
      // A saved field counts only while the column still has the same declared type and the same
      // part as id or not; otherwise another program may have replaced the column under its old
      // name.
      fields.push_back(*described);
    } else {
      // Only a column without a usable saved field gets this far, so described columns are spared
      // the scan for offsets.
      fields.push_back(is_id ? MakeIdField(name) : FieldOfColumn(name, row.Text(1), row.Int(2) != 0, row.Text(3)));
      if (fields.back().type == FieldType::kDate && HoldsOffsets(db, layout, name, scans))
        fields.back().type = FieldType::kTimestampOffset;
    }
  }
  return fields;
}

// SQLite takes no bound parameters in a trigger, so `action` must come with its values already
// quoted. It must also lack a final semicolon, which is added here.
void CreateTrigger(Connection& db, const std::wstring& name, std::string_view event, std::wstring_view table,
                   std::string_view action) {
  db.RunScript(fmt::format("CREATE TRIGGER IF NOT EXISTS {} AFTER {} ON {} BEGIN {}; END", QuoteName(name), event,
                           QuoteName(table), action));
}

/// GDAL reads the number of rows from here, and keeps it up through triggers of these names.
void CreateRowCount(Connection& db, const std::wstring& name) {
  // Starting from 0 is right only for a table without rows, so this runs straight after CREATE
  // TABLE. REPLACE clears a count left under the same name. Three inserts and one delete then give
  // 0 + 3 - 1 = 2.
  db.Run("INSERT OR REPLACE INTO gpkg_ogr_contents VALUES (?, 0)", name);
  const auto action = [&](char sign) {
    return fmt::format(
        "UPDATE gpkg_ogr_contents SET feature_count = feature_count {} 1 WHERE lower(table_name) = lower({})", sign,
        QuoteText(name));
  };
  CreateTrigger(db, L"trigger_insert_feature_count_" + name, "INSERT", name, action('+'));
  CreateTrigger(db, L"trigger_delete_feature_count_" + name, "DELETE", name, action('-'));
}

// Needs the row in gpkg_contents that CreateLayout has inserted, which it turns from 'attributes'
// to 'features'. The schema must have an id field, and its shape field a reference system. That
// system is written first because both registers store its srs_id.
int32_t RegisterShapeColumn(Connection& db, const TableSchema& schema) {
  const Fields& fields = *schema.fields;
  const Field& shape = fields[fields.ShapeIndex()];
  const int32_t srs_id = WriteReferenceSystem(db, *shape.geometry.spatial_reference);
  db.Run("UPDATE gpkg_contents SET data_type = 'features', srs_id = ? WHERE table_name = ?", srs_id, schema.name);
  db.Run("INSERT INTO gpkg_geometry_columns VALUES (?, ?, ?, ?, ?, ?)", schema.name, shape.name, DeclaredType(shape),
         srs_id, int{shape.geometry.has_z}, int{shape.geometry.has_m});
  SpatialIndex::Create(db, schema.name, fields[fields.IdIndex()].name, shape.name);
  return srs_id;
}

/// The indexes that read the column, made by anyone but SQLite itself.
std::vector<std::wstring> IndexesOfColumn(Connection& db, std::wstring_view table, std::wstring_view column) {
  Statement found = db.Query(
      "SELECT list.name FROM pragma_index_list(?1) AS list, pragma_index_info(list.name) AS info "
      "WHERE list.origin = 'c' AND info.name = ?2 COLLATE NOCASE",
      table, column);
  // Gathering the names first lets the query finish before AlterLayout drops anything: SQLite
  // refuses to drop an index while a statement is still reading.
  std::vector<std::wstring> names;
  while (found.Step()) names.push_back(found.Text(0));
  return names;
}

}  // namespace

// The description is read first because both later steps check it against the file, and the shape
// next because ReadFields puts it in its column's place.
TableLayout ReadLayout(Connection& db, const CatalogEntry& entry, ColumnScans* scans) {
  const bool has_shapes = entry.type == DatasetType::kFeatureClass;
  // `schema.name` is the bare name, for binding as a value; `table` is the quoted one, for
  // splicing into SQL.
  TableLayout layout{.schema = {.name = entry.name,
                                .feature_dataset = entry.feature_dataset,
                                .class_id = entry.class_id,
                                .row_class = has_shapes ? CLSID_Feature : CLSID_Row},
                     .table = QuoteName(entry.name)};
  const StoredFields stored = ReadDescription(db, layout.schema);
  const std::optional<Field> shape = has_shapes ? ReadShapeField(db, stored, layout) : std::nullopt;
  const Fields& fields = *(layout.schema.fields = Make<Fields>(ReadFields(db, layout, stored, shape, scans)));
  // Listed in the contents but dropped from the file, as another program can leave a table.
  if (fields.Count() == 0) throw TableGoneError(entry.name, PathText(db.file()));
  if (fields.IdIndex() < 0) throw KeylessTableError(entry.name, PathText(db.file()), layout.schema.fields);
  layout.id = QuoteName(fields[fields.IdIndex()].name);
  return layout;
}

void CreateLayout(Connection& db, const TableSchema& schema) {
  std::vector<std::string> columns;
  for (const Field& field : *schema.fields) columns.push_back(ColumnDefinition(field));
  db.RunScript(fmt::format("CREATE TABLE {} ({})", QuoteName(schema.name), fmt::join(columns, ", ")));
  db.Run("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES (?1, 'attributes', ?1)", schema.name);
  db.Run("INSERT OR REPLACE INTO travexor_tables (table_name, feature_dataset) VALUES (?, ?)", schema.name,
         schema.feature_dataset);
  CreateRowCount(db, schema.name);
  // RegisterShapeColumn runs first, as its result is an argument here. A table without shapes is
  // saved with srs_id 0.
  WriteDescription(db, schema, schema.fields->ShapeIndex() < 0 ? 0 : RegisterShapeColumn(db, schema));
}

// Compares fields by name alone: going from id, a, b to id, b, c drops a with its values and adds
// c. A field that keeps its name is not touched in the file; only its saved description changes.
void AlterLayout(Connection& db, const TableLayout& layout, const TableSchema& schema) {
  for (const Field& field : *layout.schema.fields) {
    if (schema.fields->Find(field.name) >= 0) continue;
    // SQLite drops no column that an index reads, whoever made the index.
    for (const std::wstring& index : IndexesOfColumn(db, layout.schema.name, field.name))
      db.RunScript("DROP INDEX " + QuoteName(index));
    db.RunScript("ALTER TABLE " + layout.table + " DROP COLUMN " + QuoteName(field.name));
  }
  for (const Field& field : *schema.fields) {
    if (layout.schema.fields->Find(field.name) < 0)
      db.RunScript("ALTER TABLE " + layout.table + " ADD COLUMN " + ColumnDefinition(field));
  }
  WriteDescription(db, schema, layout.srs_id);
}

// The name is made from table and field, so a second call for the same field does nothing.
// AlterLayout finds the index by its column and drops it along with that column.
void CreateAttributeIndex(Connection& db, const TableLayout& layout, const Field& field) {
  const std::wstring name = Format(L"travexor_index_{}_{}", layout.schema.name, field.name);
  db.RunScript("CREATE INDEX IF NOT EXISTS " + QuoteName(name) + " ON " + layout.table + " (" + QuoteName(field.name) +
               ")");
}

void DropLayout(Connection& db, std::wstring_view name) {
  // The spatial index is named after the shape column, so the column must be looked up before its
  // row is deleted below.
  Statement shape = db.Query("SELECT column_name FROM gpkg_geometry_columns WHERE table_name = ?", name);
  const std::wstring index = shape.Step() ? SpatialIndex::NameFor(name, shape.Text(0)) : L"";
  // A statement left standing on a row would make SQLite refuse the DROP that follows.
  shape.Reset();
  // SQLite will not drop a view with DROP TABLE. For a name that is not in the file this is 0, and
  // IF EXISTS then lets the registers be cleared all the same.
  const bool is_view = db.QueryInt("SELECT type = 'view' FROM sqlite_master WHERE name = ? COLLATE NOCASE", name);
  db.RunScript((is_view ? "DROP VIEW " : "DROP TABLE IF EXISTS ") + QuoteName(name));
  if (!index.empty()) db.RunScript("DROP TABLE IF EXISTS " + QuoteName(index));
  // Some registers exist only in files that use their extension, hence the test. gpkg_contents
  // comes last because rows in others, such as gpkg_geometry_columns, refer to it.
  for (const std::wstring_view list : kTableRegisters) {
    if (db.HasTable(list)) db.Run("DELETE FROM " + QuoteName(list) + " WHERE table_name = ?", name);
  }
}

// SQLite runs a trigger once for each row, so an UPDATE of 500 rows adds 500 to `changes`. A view
// is passed over, as it cannot have AFTER triggers.
void CreateChangeTriggers(Connection& db, const TableLayout& layout) {
  const std::wstring& name = layout.schema.name;
  if (!db.QueryInt("SELECT type = 'table' FROM sqlite_master WHERE name = ? COLLATE NOCASE", name)) return;
  for (const std::string_view event : {"INSERT", "UPDATE", "DELETE"}) {
    CreateTrigger(db, Format(L"travexor_{}_{}", ToLower(FromUtf8(event)), name), event, name,
                  "UPDATE travexor_tables SET changes = changes + 1 WHERE table_name = " + QuoteText(name));
  }
}

}  // namespace kovu::geopackage
