#include "platform/store/geopackage/database_table.h"

#include <map>

#include "platform/com/calls.h"
#include "platform/store/geopackage/columns.h"
#include "platform/store/geopackage/contents.h"
#include "platform/store/geopackage/shape_blob.h"
#include "platform/store/geopackage/table_reader.h"
#include "platform/store/plain_rows.h"

namespace kovu {
namespace {

/// Filled while libraries load.
std::map<Guid, Ref<Object> (*)()>& Markers() {
  static std::map<Guid, Ref<Object> (*)()> markers;
  return markers;
}

}  // namespace

void RegisterMarker(const Guid& iid, Ref<Object> (*make_part)()) { Markers()[iid] = make_part; }

namespace geopackage {

using sqlite::QuoteName;
using sqlite::Statement;

namespace {

/// Enough to spread a statement's own cost thin.
constexpr size_t kRowsPerStatement = 128;
/// SQLite's limit on the parameters of one statement.
constexpr size_t kMostParameters = 32766;
/// The room for a shape's bytes that a table keeps between rows.
constexpr size_t kLargestKeptShapeBlob = size_t{1} << 20;

}  // namespace

DatabaseTable::DatabaseTable(Database& database, const CatalogEntry& entry) : database_(&database) {
  Reload(&entry);
  database.tables_.push_back(this);
}

DatabaseTable::~DatabaseTable() {
  std::erase(database_->tables_, this);
  const PreserveErrorInfo unchanged;
  try {
    Flush();
  } catch (...) {
    database_->spoiled_ = std::current_exception();
  }
}

void* DatabaseTable::FindInterface(const Guid& iid) {
  if (iid != Schema().marker || !Markers().contains(iid)) return Object::FindInterface(iid);
  if (!marker_part_) marker_part_ = Aggregate(Markers().at(iid)(), *this);
  return FindInnerInterface(*marker_part_, iid);
}

void DatabaseTable::Reload(const CatalogEntry* entry) {
  gathered_.reset();
  insert_.reset();
  group_insert_.reset();
  index_.reset();
  exists_ = false;
  if (!entry) return;
  TableLayout layout = ReadLayout(database_->db_, *entry, database_->Scans());
  // Callers hold references into the fields.
  if (layout.schema.fields->IsEqual(layout_.schema.fields)) layout.schema.fields = layout_.schema.fields;
  layout_ = std::move(layout);
  exists_ = true;
  texts_.resize(GetFields()->size());
  if (!layout_.index.empty()) index_.emplace(database_->db_, layout_.index);
}

sqlite::Connection& DatabaseTable::Db() const {
  if (exists_) return database_->db_;
  throw HrException(store_error::kTableNotFound,
                    Format(L"The table \"{}\" is no longer in \"{}\".", Name(), database_->Path()));
}

std::unique_ptr<RowReader> DatabaseTable::OpenReader(const ReadPlan& plan) {
  return OpenTableReader(Db(), layout_, plan);
}

std::optional<std::vector<int64_t>> DatabaseTable::SearchIndex(const Envelope& envelope) {
  return index_ ? std::optional(index_->Search(envelope)) : std::nullopt;
}

int64_t DatabaseTable::CountAllRows() { return Db().QueryInt("SELECT count(*) FROM " + layout_.table); }

Envelope DatabaseTable::Extent() {
  if (!IsFeatureClass()) return {};
  if (gathered_ && gathered_->extent) return *gathered_->extent;
  Statement stored = Db().Query("SELECT min_x, min_y, max_x, max_y FROM gpkg_contents WHERE table_name = ?", Name());
  if (stored.Step() && !stored.IsNull(0))
    return {stored.Double(0), stored.Double(1), stored.Double(2), stored.Double(3)};
  Envelope extent;
  Statement shapes =
      Db().Query(fmt::format("SELECT {0} FROM {1} WHERE {0} NOT NULL", QuoteName(ShapeFieldName()), layout_.table));
  while (shapes.Step()) extent.Add(ShapeBlobBounds(shapes.Bytes(0)));
  return extent;
}

uint64_t DatabaseTable::ChangeStamp() {
  const SnapshotScope one_state(database_);
  Flush();
  sqlite::Connection& db = Db();
  // GDAL sets last_change when it edits features or replaces the table; the triggers count what plain SQL does.
  Statement time = db.Query("SELECT last_change FROM gpkg_contents WHERE table_name = ?", Name());
  const auto changes =
      HasExtensionTables(db) ? db.QueryInt("SELECT changes FROM travexor_tables WHERE table_name = ?", Name()) : 0;
  return Guid::FromName(fmt::format("{} {}", time.Step() ? time.Bytes(0) : "", changes)).Hash();
}

void DatabaseTable::TrackChanges() {
  Db();
  database_->Atomically([&] { CreateChangeTriggers(database_->ForSchemaChange(), layout_); });
}

DatabaseTable::Gathered& DatabaseTable::BeginWrite() {
  database_->LockForWriting();
  Db();
  return gathered_ ? *gathered_ : gathered_.emplace(Gathered{});
}

void DatabaseTable::BindField(Statement& statement, int parameter, int field, const Row& row, const Geometry* shape,
                              std::string& text, Bytes& blob) {
  if (field != GetFields()->ShapeIndex())
    return BindValue(statement, parameter, (*GetFields())[field], row.Value(field), text);
  if (!shape) return statement.Bind(parameter, std::nullopt);
  BindShape(statement, parameter, *shape, blob);
}

void DatabaseTable::EncodeShape(const Geometry& shape, Bytes& blob) const {
  WriteShapeBlob(shape, layout_.srs_id, layout_.takes_multipart ? WkbForm::kMulti : WkbForm::kSimplest, blob);
  if (!layout_.takes_multipart && IsMultipartBlob(ViewOf(blob))) {
    throw HrException(store_error::kInvalidValue, Format(L"The table \"{}\" holds only shapes of one piece.", Name()));
  }
}

void DatabaseTable::BindShape(Statement& statement, int parameter, const Geometry& shape, Bytes& blob) {
  EncodeShape(shape, blob);
  BindShapeBlob(statement, parameter, ViewOf(blob), shape.IsEmpty());
}

void DatabaseTable::BindShapeBlob(Statement& statement, int parameter, std::string_view blob, bool empty) {
  statement.BindInPlace(parameter, blob, false);
  if (!gathered_->extent && !empty) gathered_->extent = Extent();
}

void DatabaseTable::NoteShape(int64_t id, const Geometry* shape) {
  if (shape && !shape->IsEmpty()) NoteBounds(id, shape->Bounds());
}

void DatabaseTable::NoteShape(int64_t id, const PlainRows& rows, size_t row) {
  if (const std::optional<EncodedShape> encoded = rows.Encoded(row)) {
    if (encoded->bounds) NoteBounds(id, *encoded->bounds);
  } else {
    NoteShape(id, rows.Shape(row));
  }
}

void DatabaseTable::NoteBounds(int64_t id, const Envelope& bounds) {
  gathered_->extent->Add(bounds);
  if (index_) index_->Add(id, bounds);
}

int64_t DatabaseTable::WriteNewRow(const Row& row, const Geometry* shape, std::optional<int64_t> id) {
  Gathered& gathered = BeginWrite();
  const Fields& fields = *GetFields();
  Statement& insert = SingleInsert();
  for (int field = 0; field < fields.Count(); ++field) {
    if (field != fields.IdIndex()) {
      BindField(insert, field + 1, field, row, shape, texts_[field], shape_blob_);
    } else if (id) {
      insert.Bind(field + 1, *id);
    } else {
      insert.Bind(field + 1, std::nullopt);
    }
  }
  insert.Run();
  const int64_t new_id = Db().LastInsertedId();
  ++gathered.added_rows;
  NoteShape(new_id, shape);
  return new_id;
}

// SQLite numbers the rows of one statement one after another, from one past the highest ID so far (or the highest ever
// given, with AUTOINCREMENT), so the last ID tells them all.
void DatabaseTable::WriteNewRows(std::span<RowToAdd> rows) {
  const size_t whole_groups = rows.size() / kRowsPerStatement * kRowsPerStatement;
  if (whole_groups == 0 || GetFields()->Count() * kRowsPerStatement > kMostParameters) return Table::WriteNewRows(rows);
  Gathered& gathered = BeginWrite();
  const Fields& fields = *GetFields();
  Statement& insert = GroupInsert();
  for (size_t first = 0; first < whole_groups; first += kRowsPerStatement) {
    const std::span group = rows.subspan(first, kRowsPerStatement);
    int parameter = 0;
    for (size_t row = 0; row < group.size(); ++row) {
      for (int field = 0; field < fields.Count(); ++field) {
        if (field == fields.IdIndex()) continue;
        BindField(insert, ++parameter, field, *group[row].row, group[row].shape.get(),
                  group_texts_[row * fields.size() + static_cast<size_t>(field)], group_blobs_[row]);
      }
    }
    RunGroupInsert(insert);
    const int64_t last = Db().LastInsertedId();
    for (size_t row = 0; row < group.size(); ++row) {
      group[row].id = last - static_cast<int64_t>(group.size() - 1 - row);
      NoteShape(group[row].id, group[row].shape.get());
    }
    gathered.added_rows += static_cast<int64_t>(group.size());
  }
  Table::WriteNewRows(rows.subspan(whole_groups));
}

// The same statements as for Rows, and the same values bound, so that the rows and the file are the same.
void DatabaseTable::WritePlainRows(const PlainRows& rows) {
  Gathered& gathered = BeginWrite();
  const Fields& fields = *GetFields();
  if (&rows.GetFields() != &fields) {
    throw HrException(E_UNEXPECTED, Format(L"The fields of the table \"{}\" changed while rows were loaded.", Name()));
  }
  const bool groups_fit = fields.size() * kRowsPerStatement <= kMostParameters;
  const size_t whole_groups = groups_fit ? rows.size() / kRowsPerStatement * kRowsPerStatement : 0;
  for (size_t first = 0; first < whole_groups; first += kRowsPerStatement) {
    Statement& insert = GroupInsert();
    int parameter = 0;
    for (size_t row = 0; row < kRowsPerStatement; ++row) {
      for (int field = 0; field < fields.Count(); ++field) {
        if (field == fields.IdIndex()) continue;
        BindPlainValue(insert, ++parameter, field, rows, first + row,
                       group_texts_[row * fields.size() + static_cast<size_t>(field)], group_blobs_[row]);
      }
    }
    RunGroupInsert(insert);
    const int64_t last = Db().LastInsertedId();
    for (size_t row = 0; row < kRowsPerStatement; ++row) {
      NoteShape(last - static_cast<int64_t>(kRowsPerStatement - 1 - row), rows, first + row);
    }
    // Counted as they are written, since a later row may be refused.
    gathered.added_rows += static_cast<int64_t>(kRowsPerStatement);
  }
  for (size_t row = whole_groups; row < rows.size(); ++row) {
    Statement& insert = SingleInsert();
    for (int field = 0; field < fields.Count(); ++field) {
      if (field == fields.IdIndex()) {
        insert.Bind(field + 1, std::nullopt);
      } else {
        BindPlainValue(insert, field + 1, field, rows, row, texts_[static_cast<size_t>(field)], shape_blob_);
      }
    }
    insert.Run();
    NoteShape(Db().LastInsertedId(), rows, row);
    ++gathered.added_rows;
  }
}

void DatabaseTable::BindPlainValue(Statement& statement, int parameter, int field, const PlainRows& rows, size_t row,
                                   std::string& text, Bytes& blob) {
  if (field == GetFields()->ShapeIndex()) {
    if (const std::optional<EncodedShape> encoded = rows.Encoded(row)) {
      return BindShapeBlob(statement, parameter, encoded->bytes, !encoded->bounds);
    }
    const Geometry* shape = rows.Shape(row);
    return shape ? BindShape(statement, parameter, *shape, blob) : statement.Bind(parameter, std::nullopt);
  }
  const int column = rows.ColumnOf(field);
  if (column < 0) return BindValue(statement, parameter, (*GetFields())[field], rows.DefaultValue(field), text);
  const PlainValue value = rows.Value(row, static_cast<size_t>(column));
  if (const auto* integer = std::get_if<int64_t>(&value)) return statement.Bind(parameter, *integer);
  if (const auto* real = std::get_if<double>(&value)) return statement.Bind(parameter, *real);
  if (const auto* words = std::get_if<std::string_view>(&value)) return statement.BindInPlace(parameter, *words, true);
  statement.Bind(parameter, std::nullopt);
}

Statement& DatabaseTable::SingleInsert() {
  if (insert_) return *insert_;
  const Fields& fields = *GetFields();
  std::vector<std::string> columns;
  for (const Field& field : fields) columns.push_back(QuoteName(field.name));
  return insert_.emplace(Db(), fmt::format("INSERT INTO {} ({}) VALUES ({})", layout_.table, fmt::join(columns, ", "),
                                           fmt::join(std::vector(fields.size(), '?'), ", ")));
}

// A statement of many rows that SQLite must be able to undo alone, as one that a field's constraint may refuse, copies
// every page that it changes, and once anything in the edit was changed before it, those copies go to a file of their
// own: as many bytes again as the rows. So where no trigger of another program runs, the rows go in with "OR FAIL",
// which needs no copies: a refused row stops the statement, and RunGroupInsert takes out the rows that it wrote first.
// The failures that SQLite meets writing to the disk undo the whole transaction either way.
Statement& DatabaseTable::GroupInsert() {
  const bool stops = !database_->triggers_on_;
  if (group_insert_ && group_insert_stops_ == stops) return *group_insert_;
  group_insert_stops_ = stops;
  const Fields& fields = *GetFields();
  std::vector<std::string> columns;
  for (int field = 0; field < fields.Count(); ++field) {
    if (field != fields.IdIndex()) columns.push_back(QuoteName(fields[field].name));
  }
  const std::string row = fmt::format("({})", fmt::join(std::vector(columns.size(), '?'), ", "));
  group_texts_.assign(kRowsPerStatement * fields.size(), {});
  group_blobs_.assign(kRowsPerStatement, {});
  return group_insert_.emplace(
      Db(), fmt::format("INSERT {}INTO {} ({}) VALUES {}", stops ? "OR FAIL " : "", layout_.table,
                        fmt::join(columns, ", "), fmt::join(std::vector(kRowsPerStatement, row), ", ")));
}

void DatabaseTable::RunGroupInsert(Statement& insert) {
  if (!group_insert_stops_) return insert.Run();
  sqlite::Connection& db = Db();
  // New rows take IDs above every row's. SQLite counts the rows that a stopped statement wrote only where it refused a
  // row, not where it failed otherwise (a row too big, say) or never ran, so those above the highest before are taken.
  const int64_t highest = db.QueryInt(fmt::format("SELECT max({}) FROM {}", layout_.id, layout_.table));
  try {
    insert.Run();
  } catch (...) {
    if (db.InTransaction() && db.LastInsertedId() > highest) {
      const PreserveErrorInfo cause;
      db.Run("DELETE FROM " + layout_.table + " WHERE " + layout_.id + " > ?", highest);
    }
    throw;
  }
}

bool DatabaseTable::WriteChanges(const Row& row, const Geometry* shape) {
  const Fields& fields = *GetFields();
  std::vector<int> changed;
  std::string assignments;
  for (int field = 0; field < fields.Count(); ++field) {
    if (!row.IsChanged(field) || field == fields.IdIndex()) continue;
    assignments += (changed.empty() ? "" : ", ") + QuoteName(fields[field].name) + " = ?";
    changed.push_back(field);
  }
  const std::string of_row = " WHERE " + layout_.id + " = ?";
  if (changed.empty()) return Db().QueryInt("SELECT 1 FROM " + layout_.table + of_row, row.Id());

  BeginWrite();
  {
    Statement update(Db(), "UPDATE " + layout_.table + " SET " + assignments + of_row);
    int parameter = 0;
    for (const int field : changed) BindField(update, ++parameter, field, row, shape, texts_[field], shape_blob_);
    update.Bind(++parameter, row.Id());
    update.Run();
  }
  // The line of a route through thousands of stops takes tens of megabytes, and the table outlives it by far.
  if (shape_blob_.capacity() > kLargestKeptShapeBlob) Bytes().swap(shape_blob_);
  if (Db().ChangedRows() == 0) return false;
  if (index_ && row.IsChanged(fields.ShapeIndex())) index_->Remove(row.Id());
  NoteShape(row.Id(), shape);
  return true;
}

bool DatabaseTable::EraseRow(int64_t id) {
  Gathered& gathered = BeginWrite();
  Db().Run("DELETE FROM " + layout_.table + " WHERE " + layout_.id + " = ?", id);
  if (Db().ChangedRows() == 0) return false;
  --gathered.added_rows;
  if (index_) index_->Remove(id);
  if (!Db().QueryInt("SELECT 1 FROM " + layout_.table)) EraseAllRows();
  return true;
}

void DatabaseTable::EraseAllRows() {
  Gathered& gathered = BeginWrite();
  // Whole or not at all, since a caller may carry on after a failure: a spatial index without its root is damaged.
  sqlite::Savepoint whole(Db());
  Db().Run("DELETE FROM " + layout_.table);
  const int64_t erased = Db().ChangedRows();
  if (index_) index_->Clear();
  if (Db().HasTable(L"sqlite_sequence")) Db().Run("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE", Name());
  whole.Release();
  gathered.added_rows -= erased;
  gathered.extent = Envelope();
}

void DatabaseTable::WriteSchema(TableSchema schema) {
  Db();
  database_->Atomically([&] {
    const bool changes_rows = schema.fields->Count() != GetFields()->Count();
    AlterLayout(database_->ForSchemaChange(), layout_, schema);
    layout_.schema = std::move(schema);
    texts_.resize(GetFields()->size());
    insert_.reset();
    group_insert_.reset();
    if (changes_rows) BeginWrite();
  });
}

void DatabaseTable::WriteAttributeIndex(const Field& field) {
  Db();
  database_->Atomically([&] { CreateAttributeIndex(database_->ForSchemaChange(), layout_, field); });
}

void DatabaseTable::Flush() {
  if (!gathered_ || !database_->db_.InTransaction()) return;
  sqlite::Connection& db = Db();
  if (index_) index_->Flush();
  if (gathered_->extent) WriteExtent(*gathered_->extent);
  db.Run("UPDATE gpkg_contents SET last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE table_name = ?", Name());

  if (!HasExtensionTables(db) || !db.QueryInt("SELECT 1 FROM travexor_tables WHERE table_name = ?", Name()))
    AdoptTables(db);
  db.Run("UPDATE travexor_tables SET changes = changes + 1 WHERE table_name = ?", Name());
  if (gathered_->added_rows != 0) {
    // Where triggers ran, they may have counted the rows already.
    const std::string count = database_->triggers_on_ ? std::to_string(CountAllRows()) : "feature_count + ?2";
    db.Run("UPDATE gpkg_ogr_contents SET feature_count = " + count + " WHERE table_name = ?1 COLLATE NOCASE", Name(),
           gathered_->added_rows);
  }
  gathered_.reset();
}

void DatabaseTable::WriteExtent(const Envelope& extent) {
  // SQLite stores NaN as null.
  const Envelope edges = extent.IsEmpty() ? Envelope{kNoOrdinate, kNoOrdinate, kNoOrdinate, kNoOrdinate} : extent;
  Db().Run("UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ? WHERE table_name = ?", edges.xmin,
           edges.ymin, edges.xmax, edges.ymax, Name());
}

}  // namespace geopackage
}  // namespace kovu
