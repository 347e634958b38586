#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/framework/property_set.h"
#include "platform/store/cursor.h"
#include "platform/store/dataset.h"
#include "platform/store/errors.h"
#include "platform/store/query_filter.h"

namespace kovu {

class PlainRows;
struct ReadPlan;
class RowReader;

/// A row on its way into a table, with its shape as it is to be stored.
struct RowToAdd {
  const Row* row = nullptr;
  Ref<Geometry> shape;
  int64_t id = -1;
};

/// What a table is made from.
struct TableDefinition {
  std::wstring name;
  /// A geometry field makes it a feature class. Without an object ID field it gets "ObjectID", as its last field.
  std::vector<Field> fields;
  /// The feature dataset to create it in, if any.
  std::wstring feature_dataset;
  /// The class of its row objects, which derives from Row; null for plain rows.
  Guid row_class;
  /// The ID of an interface without methods that a database table is to answer; see RegisterMarker.
  Guid marker;
  /// Empty for the name.
  std::wstring alias;
};

/// All that a table stores besides its rows.
struct TableSchema {
  std::wstring name;
  std::wstring alias;
  std::wstring feature_dataset;
  int32_t class_id = -1;
  Guid row_class;
  Guid marker;
  Ref<Fields> fields;
  /// The extension properties as a stream; empty for none.
  Bytes properties;
};

/// A table, or a feature class if it has a shape field, wherever it is stored.
///
/// Object IDs start at 1, are not used twice, and start again when the table has become empty. Outside an edit session
/// and a WriteBatch each write is committed on its own, which is slow for many. Rows may be stored, inserted and
/// deleted while cursors are open; a cursor does not return rows with IDs above those that existed when it was opened.
class Table : public Dataset {
 public:
  CatalogEntry Entry() const override;
  const std::wstring& AliasName() const { return Schema().alias.empty() ? Schema().name : Schema().alias; }
  /// The table's number in its workspace, which never changes; -1 in a folder.
  int32_t ClassId() const { return Schema().class_id; }
  const Guid& RowClass() const { return Schema().row_class; }
  const Guid& Marker() const { return Schema().marker; }

  /// Adding or deleting a field gives the table a new Fields object.
  const Ref<Fields>& GetFields() const { return Schema().fields; }
  /// -1 if there is no such field.
  int FindField(std::wstring_view name) const { return GetFields()->Find(name); }
  /// Throws if there is no such field.
  int FieldIndex(std::wstring_view name) const { return GetFields()->IndexOf(name); }
  std::wstring IdFieldName() const;

  bool IsFeatureClass() const { return GetFields()->ShapeIndex() >= 0; }
  /// Empty, null and null for a plain table.
  std::wstring ShapeFieldName() const;
  const GeometryDef* GetGeometryDef() const { return GetFields()->GetGeometryDef(); }
  Ref<SpatialReference> GetSpatialReference() const;
  /// Throws for a plain table.
  GeometryType ShapeType() const;
  /// Holds every shape. It may be wider than needed once rows were changed or deleted.
  virtual Envelope Extent() = 0;

  Ref<Cursor> Search(const QueryFilter& filter = {});
  /// A search whose rows are to be stored or deleted: the changes are committed together, after the last row.
  Ref<Cursor> Update(const QueryFilter& filter = {});
  /// Null if there is no such row. For many rows, a RandomAccessCursor is quicker.
  Ref<Row> FindRow(int64_t id);
  /// Throws store_error::kRowNotFound.
  Ref<Row> GetRow(int64_t id);
  Ref<Cursor> GetRows(std::vector<int64_t> ids);
  std::vector<int64_t> SelectIds(QueryFilter filter = {});
  int64_t RowCount(const QueryFilter& filter = {});

  /// A buffer of the table's row class, with the default values.
  Ref<Row> CreateRowBuffer();
  /// Inserts a row of default values and returns it, to be filled and stored.
  Ref<Row> CreateRow();
  /// Returns the new row's ID, which the buffer takes too; its values stay. See InsertCursor for many rows.
  int64_t Insert(Row& buffer);
  /// Inserts under the buffer's ID, which must be free and not negative.
  void InsertKeepingId(Row& buffer);
  struct NamedValue {
    std::wstring_view field;
    Variant value;
  };
  /// `Insert({{L"Name", L"Depot"}, {L"Shape", point}})`; the other fields get their defaults.
  int64_t Insert(std::initializer_list<NamedValue> values);
  void DeleteRows(const QueryFilter& filter);
  /// Does not call OnRowDeleted.
  void DeleteAllRows();

  /// The rows that exist get the field's default value.
  void AddField(Field field);
  void DeleteField(std::wstring_view name);
  /// Gives the field of this name the alias, domain, default value and `required` mark of `field`.
  void AlterField(const Field& field);
  void AlterAliasName(std::wstring_view alias);
  /// A copy of the property set that is stored with the table; null if there is none.
  Ref<PropertySet> ExtensionProperties() const;
  void AlterExtensionProperties(const PropertySet* properties);
  /// Throws the error that a change would meet where the table is only read, as a folder's CSV and GeoJSON files are,
  /// so that a tool can say so before it looks at what it would change.
  virtual void CheckWritable() const {}

  /// Differs whenever the rows or fields have changed, and is kept in the database. It costs one small query.
  virtual uint64_t ChangeStamp() = 0;
  /// From now on ChangeStamp also notices other programs' plain SQL. Call it before taking a stamp to keep; it writes.
  virtual void TrackChanges() {}

 protected:
  /// Called after the change, on the thread that made it. A deleted row still holds the values that were read.
  virtual void OnRowCreated(Row&) {}
  virtual void OnRowChanged(Row&) {}
  virtual void OnRowDeleted(Row&) {}
  virtual void OnFieldAdded(const std::wstring& /*name*/) {}
  virtual void OnFieldDeleted(const std::wstring& /*name*/) {}

  // What a storage back end supplies. Arguments are checked, and writes happen inside a WriteBatch.
  virtual const TableSchema& Schema() const = 0;
  virtual std::unique_ptr<RowReader> OpenReader(const ReadPlan& plan) = 0;
  /// At least the rows whose envelope meets this one, in any order; none if the table has no spatial index.
  virtual std::optional<std::vector<int64_t>> SearchIndex(const Envelope& envelope) = 0;
  virtual int64_t CountAllRows() = 0;
  /// `shape` is the row's shape as it is to be stored.
  virtual int64_t WriteNewRow(const Row& row, const Geometry* shape, std::optional<int64_t> id) = 0;
  /// Writes rows under new IDs, which it puts in their `id`. A back end that can store several rows in one step does.
  virtual void WriteNewRows(std::span<RowToAdd> rows);
  /// Whether the back end writes plain rows itself, binding their values as they are. The rows of one that does not are
  /// made Rows first, and its listeners hear of them.
  virtual bool TakesPlainRows() const { return false; }
  /// Writes the rows under new IDs, which nobody gets back, and tells no listener. Only called where TakesPlainRows.
  virtual void WritePlainRows(const PlainRows& rows);
  /// Whether the back end stores shapes in bytes of its own, which EncodeShape makes ahead and plain rows then carry.
  virtual bool EncodesShapes() const { return false; }
  /// Writes a shape, as it is to be stored, in the back end's bytes in place of what `bytes` held. Called on any
  /// thread, also while rows are written, as long as the fields do not change. Throws store_error::kInvalidValue for a
  /// shape that the table refuses. Only called where EncodesShapes.
  virtual void EncodeShape(const Geometry& shape, Bytes& bytes) const;
  /// These two answer whether the row was there.
  virtual bool WriteChanges(const Row& row, const Geometry* shape) = 0;
  virtual bool EraseRow(int64_t id) = 0;
  virtual void EraseAllRows() = 0;
  /// The new schema has one more field, at the end, or one less, or the same fields.
  virtual void WriteSchema(TableSchema schema) = 0;
  /// The shape as the shape field is to store it: itself where that fits, or else a copy; null for none.
  Ref<Geometry> FittedShape(Ref<Geometry> shape) const;

 private:
  friend class InsertCursor;
  friend class Row;
  friend class RowLoader;
  friend class TableCursor;

  Ref<Row> NewRow(bool is_buffer);
  int64_t InsertInBatch(Row& buffer, bool keep_id);
  /// Buffers of this table, whose IDs they are given.
  void InsertAllInBatch(std::span<const Ref<Row>> buffers);
  /// InsertAllInBatch in its three steps, for a loader that writes on another thread: what the buffers are to store,
  /// then WriteNewRows, then giving the buffers their IDs and telling the listeners.
  std::vector<RowToAdd> ReadyNewRows(std::span<const Ref<Row>> buffers);
  void AnnounceNewRows(std::span<const Ref<Row>> buffers, std::span<const RowToAdd> rows);
  void StoreRow(Row& row);
  void DeleteRow(Row& row);
  void ChangeSchema(TableSchema schema);
  void ChangeFields(std::vector<Field> fields);
};

/// The schema of a new table. Throws for a definition that makes none.
TableSchema MakeTableSchema(const TableDefinition& definition);

void RegisterMarker(const Guid& iid, Ref<Object> (*make_part)());

/// Lets every database table that was created with `I::kIid` as its marker answer `As<I>`. Call it when the library
/// that declares `I` is loaded: `const Guid kMarker = RegisterMarker<IAnalysisClass>();`
template <Interface I>
Guid RegisterMarker() {
  struct Part final : Implements<Object, I> {};
  RegisterMarker(I::kIid, []() -> Ref<Object> { return Make<Part>(); });
  return I::kIid;
}

}  // namespace kovu
