#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/store/table.h"

namespace kovu {

class BoxTree;
namespace memory {
class RowCells;
struct IdRun;
}  // namespace memory

/// A table whose rows are in memory. Mix it into an object, override the On... hooks of Table to hear of changes, and
/// call SaveTable and LoadTable from IPersistStream:
///
///     class RZClass final : public Implements<Unknown, IRZClass, IPersistStream>, public InMemoryClassBase { ... };
///
/// Its workspace owns it; it does not keep its workspace alive.
class InMemoryClassBase : public Table {
 public:
  /// Switches that are saved with the table.
  struct Storage {
    /// Whether SaveTable writes the rows, and whether LoadTable then keeps them.
    bool save_rows_on_persist = true;
    bool load_rows_on_persist = true;
    /// These two are only kept: rows are always packed, and never swapped out.
    bool use_swap_file = false;
    bool use_shape_compression = false;
  };

  /// The schema and rows at one moment. It costs nothing until the table changes.
  struct Contents;
  using Snapshot = std::shared_ptr<const Contents>;

  /// Gives the table its schema and no rows. A workspace does this for the tables that it creates.
  void Create(TableSchema schema);

  Storage& GetStorage() { return storage_; }
  const Storage& GetStorage() const { return storage_; }
  /// Inserts a row of another table, field by field by name, under its own ID.
  void TransfertRow(Row& row) { InsertKeepingId(row); }
  /// Stores a row of cells under a new ID, which it returns, as the insert of a buffer with the same values would, and
  /// tells the listeners through OnRowAppended. Throws E_UNEXPECTED for cells of other fields than the table's.
  int64_t AppendRow(const memory::RowCells& row);

  /// Gives the IDs from `first` on again, as if the rows that held them, since deleted, had never been inserted. Throws
  /// E_UNEXPECTED while a row holds one of them.
  void ReuseIdsFrom(int64_t first);

  /// Whether it changed since it was loaded or ClearChanged was called.
  bool IsChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }

  /// The rows whose shape is null or has no vertices; 0 in a class without shapes. A pass that fills in missing
  /// shapes need not read the rows when there are none.
  int64_t ShapelessRowCount() const;

  /// The run that the class gives new IDs from, each once. Another run begins where IDs may be given again: when the
  /// class has lost all its rows, or taken others from a stream, when it goes back to rows of before, as an undone
  /// edit does, after which it gives the IDs above theirs again, and when an insert keeps an ID no higher than the
  /// highest that it gave. A snapshot keeps the run with the rows.
  std::shared_ptr<const memory::IdRun> CurrentIdRun() const;
  /// Whether the IDs up to `last` that the class gave in `run` still stand for the rows that it gave them, or for none
  /// where those rows are deleted: it has given none of them again since.
  bool KeepsIdsOf(const std::shared_ptr<const memory::IdRun>& run, int64_t last) const;

  Snapshot TakeSnapshot() const { return contents_; }
  void Restore(const Snapshot& snapshot);

  Ref<Workspace> GetWorkspace() const override;
  Envelope Extent() override;
  uint64_t ChangeStamp() override;

 protected:
  InMemoryClassBase();
  ~InMemoryClassBase() override;

  void SaveTable(ObjectStream& stream) const;
  void LoadTable(ObjectStream& stream);

  /// Called before each change; it may throw to refuse it.
  virtual void BeforeChange() {}
  /// Called after AppendRow, which has no Row for OnRowCreated.
  virtual void OnRowAppended(int64_t /*id*/) {}

  const TableSchema& Schema() const final;
  std::unique_ptr<RowReader> OpenReader(const ReadPlan& plan) final;
  std::optional<std::vector<int64_t>> SearchIndex(const Envelope& envelope) final;
  int64_t CountAllRows() final;
  int64_t WriteNewRow(const Row& row, const Geometry* shape, std::optional<int64_t> id) final;
  bool WriteChanges(const Row& row, const Geometry* shape) final;
  bool EraseRow(int64_t id) final;
  void EraseAllRows() final;
  void WriteSchema(TableSchema schema) override;

 private:
  friend class InMemoryWorkspaceBase;
  class Reader;

  Contents& Change();
  /// Throws if the row exists, or when no IDs are left.
  int64_t NewRowId(std::optional<int64_t> id) const;
  /// `old_cells` are those of the row that it replaces, empty for a new one.
  void PutRow(int64_t id, const Row& row, const Geometry* shape, std::string_view old_cells);
  /// Puts the row packed in `packing_` in place; `shapeless` is the change in the count of rows without a shape.
  void PutPacked(int64_t id, int64_t shapeless, const Geometry* shape);
  void NoteShape(int64_t id, const Geometry& shape);
  void BuildIndex();
  void DropIndex();

  std::shared_ptr<Contents> contents_;
  Workspace* workspace_ = nullptr;
  Storage storage_;
  bool changed_ = false;
  std::string packing_;

  /// Built by the first spatial search. Rows whose shapes were written since are listed beside it.
  std::mutex index_mutex_;
  std::unique_ptr<BoxTree> index_;
  std::vector<int64_t> unindexed_;
};

}  // namespace kovu
