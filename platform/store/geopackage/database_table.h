#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/store/attribute_index.h"
#include "platform/store/geopackage/database.h"
#include "platform/store/geopackage/spatial_index.h"
#include "platform/store/geopackage/table_layout.h"
#include "platform/store/shape_type_from_shapes.h"

namespace kovu::geopackage {

/// A table of a GeoPackage. What its writes mean for the spatial index, the extent, the row count and the change stamp
/// is gathered here and written by Flush, before a savepoint or a commit.
class DatabaseTable final : public Object, public Table, public AttributeIndexes, public ShapeTypeFromShapes {
 public:
  DatabaseTable(Database& database, const CatalogEntry& entry);

  Ref<Workspace> GetWorkspace() const override { return database_; }
  Envelope Extent() override;
  uint64_t ChangeStamp() override;
  void TrackChanges() override;

  /// False once the table is deleted or its creation is undone.
  bool Exists() const { return exists_; }
  void Flush();
  /// Forgets what was gathered and reads the table's description again; null if the table is gone.
  void Reload(const CatalogEntry* entry);

 private:
  struct Gathered {
    int64_t added_rows = 0;
    /// The whole table's extent, once a write has changed it.
    std::optional<Envelope> extent;
  };

  ~DatabaseTable() override;

  void* FindInterface(const Guid& iid) override;
  const TableSchema& Schema() const override { return layout_.schema; }
  bool FoundShapeType() const override { return layout_.knows_shape_type; }
  std::unique_ptr<RowReader> OpenReader(const ReadPlan& plan) override;
  std::optional<std::vector<int64_t>> SearchIndex(const Envelope& envelope) override;
  int64_t CountAllRows() override;
  int64_t WriteNewRow(const Row& row, const Geometry* shape, std::optional<int64_t> id) override;
  void WriteNewRows(std::span<RowToAdd> rows) override;
  bool TakesPlainRows() const override { return true; }
  void WritePlainRows(const PlainRows& rows) override;
  bool EncodesShapes() const override { return true; }
  void EncodeShape(const Geometry& shape, Bytes& blob) const override;
  bool WriteChanges(const Row& row, const Geometry* shape) override;
  bool EraseRow(int64_t id) override;
  void EraseAllRows() override;
  void WriteSchema(TableSchema schema) override;
  void WriteAttributeIndex(const Field& field) override;

  sqlite::Connection& Db() const;
  Gathered& BeginWrite();
  void BindField(sqlite::Statement& statement, int parameter, int field, const Row& row, const Geometry* shape,
                 std::string& text, Bytes& blob);
  void BindShape(sqlite::Statement& statement, int parameter, const Geometry& shape, Bytes& blob);
  void BindShapeBlob(sqlite::Statement& statement, int parameter, std::string_view blob, bool empty);
  void BindPlainValue(sqlite::Statement& statement, int parameter, int field, const PlainRows& rows, size_t row,
                      std::string& text, Bytes& blob);
  sqlite::Statement& SingleInsert();
  sqlite::Statement& GroupInsert();
  /// Runs a statement of GroupInsert; one that fails leaves none of its rows.
  void RunGroupInsert(sqlite::Statement& insert);
  void NoteShape(int64_t id, const Geometry* shape);
  void NoteShape(int64_t id, const PlainRows& rows, size_t row);
  void NoteBounds(int64_t id, const Envelope& bounds);
  void WriteExtent(const Envelope& extent);

  const Ref<Database> database_;
  TableLayout layout_;
  bool exists_ = true;
  std::optional<SpatialIndex> index_;
  std::optional<sqlite::Statement> insert_;
  /// Of kRowsPerStatement rows under new IDs.
  std::optional<sqlite::Statement> group_insert_;
  /// Whether group_insert_ stops at a refused row and keeps the rows before it, rather than being undone whole.
  bool group_insert_stops_ = false;
  std::optional<Gathered> gathered_;
  /// Room for the values that are bound.
  std::vector<std::string> texts_;
  Bytes shape_blob_;
  /// The same for each row of a group.
  std::vector<std::string> group_texts_;
  std::vector<Bytes> group_blobs_;
  Ref<IUnknown> marker_part_;
};

}  // namespace kovu::geopackage
