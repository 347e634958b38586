#include "platform/store/memory/in_memory_class_base.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/framework/object_stream.h"
#include "platform/store/box_tree.h"
#include "platform/store/memory/packed_row.h"
#include "platform/store/memory/row_store.h"
#include "platform/store/row_reader.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

using memory::AppendCell;
using memory::ReadCell;
using memory::TakeCell;

constexpr int16_t kVersion = 1;
constexpr size_t kIndexNodeSize = 16;
constexpr size_t kMaxUnindexedRows = 256;

uint64_t NewStamp() {
  static std::atomic<uint64_t> last = 0;
  return ++last;
}

/// The row's cells in the order of `to`. A field that `from` lacks gets its initial value.
std::string Rearranged(std::string_view row, const Fields& from, const Fields& to) {
  std::string cells;
  int next = 0;
  for (const Field& field : from) {
    const std::string_view cell = TakeCell(row);
    if (next == to.Count() || to[next].name != field.name) continue;
    cells += cell;
    ++next;
  }
  for (; next < to.Count(); ++next) AppendCell(cells, to[next], to[next].InitialValue());
  return cells;
}

/// Whether a packed row's shape is null or empty, as a cell of no more than its size byte holds; false where there is
/// no shape field.
bool IsShapeless(std::string_view row, int shape_field) {
  if (shape_field < 0) return false;
  for (int field = 0; field < shape_field; ++field) TakeCell(row);
  return TakeCell(row).size() <= 1;
}

}  // namespace

/// The IDs of a run through `kept_through` are those of the run `from`; a run that begins afresh comes from none.
struct memory::IdRun {
  /// Mutable only so that the destructor can take it from a run that is going.
  mutable std::shared_ptr<const IdRun> from;
  int64_t kept_through = 0;

  explicit IdRun(std::shared_ptr<const IdRun> from = nullptr, int64_t kept_through = 0)
      : from(std::move(from)), kept_through(kept_through) {}
  IdRun(const IdRun&) = delete;
  IdRun& operator=(const IdRun&) = delete;

  /// The run that gave the IDs up to `last` of this one: itself, or the earliest that it kept them from.
  static const std::shared_ptr<const IdRun>& GiverOf(const std::shared_ptr<const IdRun>& run, int64_t last) {
    const std::shared_ptr<const IdRun>* giver = &run;
    while ((*giver)->from && last <= (*giver)->kept_through) giver = &(*giver)->from;
    return *giver;
  }

  /// Each ID given again, and each undo after rows were added and kept, adds a run to the chain, which may grow long:
  /// the runs that only this one holds go one by one, not each within the last.
  ~IdRun() {
    std::shared_ptr<const IdRun> next = std::move(from);
    while (next && next.use_count() == 1) {
      // The count is read unordered: the other holders' last reads of the run come before it goes.
      std::atomic_thread_fence(std::memory_order_acquire);
      next = std::move(next->from);
    }
  }
};

struct InMemoryClassBase::Contents {
  TableSchema schema{.fields = Make<Fields>()};
  memory::RowStore rows;
  int64_t highest_id = 0;
  int64_t shapeless_rows = 0;
  Envelope extent;
  uint64_t stamp = NewStamp();
  std::shared_ptr<const memory::IdRun> ids = std::make_shared<const memory::IdRun>();
};

class InMemoryClassBase::Reader final : public RowReader {
 public:
  Reader(const InMemoryClassBase& table, ReadPlan plan)
      : table_(table), plan_(std::move(plan)), last_(table.contents_->highest_id), cells_read_(CellsRead(plan_)) {}

  bool Next(Row& row) override {
    for (int64_t id = position_; (id = table_.contents_->rows.After(id)) >= 0 && id <= last_;) {
      position_ = id;
      if (Fetch(id, row)) return true;
    }
    return false;
  }

  bool Fetch(int64_t id, Row& row) override {
    std::string_view packed = table_.contents_->rows.Find(id);
    if (packed.empty()) return false;
    const Fields& fields = *table_.GetFields();
    cells_.resize(std::min<size_t>(fields.size(), cells_read_));
    for (std::string_view& cell : cells_) cell = TakeCell(packed);
    if (plan_.where && !PassesWhere(id, fields)) return false;
    row.LoadId(id);
    for (const int field : plan_.fields) row.Load(field, ReadCell(cells_[field], fields[field]));
    return true;
  }

 private:
  /// The cells up to the last one that the plan reads; those after it are not taken apart.
  static size_t CellsRead(const ReadPlan& plan) {
    int last = -1;
    for (const auto* fields : {&plan.fields, &plan.where_fields}) {
      if (!fields->empty()) last = std::max(last, *std::ranges::max_element(*fields));
    }
    return static_cast<size_t>(last + 1);
  }

  bool PassesWhere(int64_t id, const Fields& fields) {
    columns_.clear();
    for (const int field : plan_.where_fields) {
      columns_.push_back(field == fields.IdIndex() ? Variant(id) : ReadCell(cells_[field], fields[field]));
    }
    return plan_.where->Matches(columns_);
  }

  const InMemoryClassBase& table_;
  const ReadPlan plan_;
  const int64_t last_;
  int64_t position_ = -1;
  const size_t cells_read_;
  std::vector<std::string_view> cells_;
  std::vector<Variant> columns_;
};

InMemoryClassBase::InMemoryClassBase() : contents_(std::make_shared<Contents>()) {}
InMemoryClassBase::~InMemoryClassBase() = default;

void InMemoryClassBase::Create(TableSchema schema) {
  contents_ = std::make_shared<Contents>();
  contents_->schema = std::move(schema);
  DropIndex();
}

void InMemoryClassBase::Restore(const Snapshot& snapshot) {
  if (snapshot == contents_) return;
  // The IDs above the snapshot's highest may have been given since, and are given again: the rows go on in a run of
  // their own. It keeps its IDs from the run that gave them, passing over runs of undone edits that gave none of the
  // snapshot's, so that edits undone one after another leave no chain behind. A copy of the contents costs no copy of
  // the rows.
  contents_ = std::make_shared<Contents>(*snapshot);
  contents_->ids = std::make_shared<const memory::IdRun>(memory::IdRun::GiverOf(snapshot->ids, snapshot->highest_id),
                                                         snapshot->highest_id);
  changed_ = true;
  DropIndex();
}

InMemoryClassBase::Contents& InMemoryClassBase::Change() {
  BeforeChange();
  if (contents_.use_count() > 1) contents_ = std::make_shared<Contents>(*contents_);
  contents_->stamp = NewStamp();
  changed_ = true;
  return *contents_;
}

Ref<Workspace> InMemoryClassBase::GetWorkspace() const { return workspace_; }
Envelope InMemoryClassBase::Extent() { return contents_->extent; }
uint64_t InMemoryClassBase::ChangeStamp() { return contents_->stamp; }
std::shared_ptr<const memory::IdRun> InMemoryClassBase::CurrentIdRun() const { return contents_->ids; }
const TableSchema& InMemoryClassBase::Schema() const { return contents_->schema; }
int64_t InMemoryClassBase::ShapelessRowCount() const { return contents_->shapeless_rows; }
int64_t InMemoryClassBase::CountAllRows() { return contents_->rows.Count(); }
std::unique_ptr<RowReader> InMemoryClassBase::OpenReader(const ReadPlan& plan) {
  return std::make_unique<Reader>(*this, plan);
}

bool InMemoryClassBase::KeepsIdsOf(const std::shared_ptr<const memory::IdRun>& run, int64_t last) const {
  if (!run) return false;
  // A run that only kept these IDs may have been passed over since; the one that gave them answers for it.
  const memory::IdRun* giver = memory::IdRun::GiverOf(run, last).get();
  for (const memory::IdRun* now = contents_->ids.get(); now; now = now->from.get()) {
    if (now == giver) return true;
    if (now->kept_through < last) return false;
  }
  return false;
}

int64_t InMemoryClassBase::NewRowId(std::optional<int64_t> id) const {
  if (id ? !contents_->rows.Find(*id).empty() : contents_->highest_id == std::numeric_limits<int64_t>::max()) {
    throw HrException(store_error::kRowExists, Format(L"The table \"{}\" already holds the row {}.", Name(),
                                                      id.value_or(contents_->highest_id)));
  }
  return id ? *id : contents_->highest_id + 1;
}

int64_t InMemoryClassBase::WriteNewRow(const Row& row, const Geometry* shape, std::optional<int64_t> id) {
  const int64_t new_id = NewRowId(id);
  PutRow(new_id, row, shape, {});
  Contents& contents = *contents_;
  if (new_id <= contents.highest_id) {
    // The ID may have been given before, to a row since deleted: from it on, the IDs go on in a run of their own. One
    // that none but these rows hold is asked about by none, and gives way to it.
    const memory::IdRun& run = *contents.ids;
    if (contents.ids.use_count() > 1) {
      contents.ids = std::make_shared<const memory::IdRun>(contents.ids, new_id - 1);
    } else if (new_id <= run.kept_through) {
      contents.ids = std::make_shared<const memory::IdRun>(run.from, new_id - 1);
    }
  }
  contents.highest_id = std::max(contents.highest_id, new_id);
  return new_id;
}

int64_t InMemoryClassBase::AppendRow(const memory::RowCells& row) {
  const Fields& fields = *GetFields();
  if (&row.GetFields() != &fields) {
    throw HrException(E_UNEXPECTED, Format(L"The cells were set for other fields than those of \"{}\".", Name()));
  }
  const int64_t id = NewRowId(std::nullopt);
  const Ref<Geometry> shape = FittedShape(row.Shape());
  const int shape_field = fields.ShapeIndex();
  int64_t shapeless = 0;
  packing_.assign(row.CellsBeforeShape());
  if (shape_field >= 0) {
    const size_t start = packing_.size();
    AppendCell(packing_, fields[shape_field], shape ? Variant(shape) : Variant::Null());
    shapeless = int64_t{packing_.size() - start <= 1};
  }
  packing_ += row.CellsAfterShape();
  PutPacked(id, shapeless, shape.get());
  contents_->highest_id = id;
  OnRowAppended(id);
  return id;
}

void InMemoryClassBase::ReuseIdsFrom(int64_t first) {
  const int64_t highest = contents_->highest_id;
  if (first > highest) return;
  for (int64_t id = std::max<int64_t>(first, 1); id <= highest; ++id) {
    if (!contents_->rows.Find(id).empty()) {
      throw HrException(E_UNEXPECTED, Format(L"The table \"{}\" still holds the row {}.", Name(), id));
    }
  }
  // As for an insert under an ID given before: those who hold the run learn that its IDs may stand for other rows.
  Contents& contents = Change();
  const memory::IdRun& run = *contents.ids;
  if (contents.ids.use_count() > 1) {
    contents.ids = std::make_shared<const memory::IdRun>(contents.ids, first - 1);
  } else if (first <= run.kept_through) {
    contents.ids = std::make_shared<const memory::IdRun>(run.from, first - 1);
  }
  contents.highest_id = first - 1;
}

bool InMemoryClassBase::WriteChanges(const Row& row, const Geometry* shape) {
  const std::string_view old_cells = contents_->rows.Find(row.Id());
  if (old_cells.empty()) return false;
  PutRow(row.Id(), row, shape, old_cells);
  return true;
}

void InMemoryClassBase::PutRow(int64_t id, const Row& row, const Geometry* shape, std::string_view old_cells) {
  const Fields& fields = *GetFields();
  const int shape_field = fields.ShapeIndex();
  int64_t shapeless = 0;
  packing_.clear();
  for (int field = 0; field < fields.Count(); ++field) {
    const std::string_view old_cell = old_cells.empty() ? old_cells : TakeCell(old_cells);
    const size_t start = packing_.size();
    if (!old_cell.empty() && !row.IsChanged(field)) {
      packing_ += old_cell;
    } else if (field == shape_field) {
      AppendCell(packing_, fields[field], shape ? Variant(shape) : Variant::Null());
    } else {
      AppendCell(packing_, fields[field], row.Value(field));
    }
    if (field != shape_field) continue;
    shapeless += int64_t{packing_.size() - start <= 1} - int64_t{!old_cell.empty() && old_cell.size() <= 1};
  }
  PutPacked(id, shapeless, shape);
}

void InMemoryClassBase::PutPacked(int64_t id, int64_t shapeless, const Geometry* shape) {
  Contents& contents = Change();
  contents.rows.Put(id, packing_);
  contents.shapeless_rows += shapeless;
  if (shape) NoteShape(id, *shape);
}

bool InMemoryClassBase::EraseRow(int64_t id) {
  const std::string_view cells = contents_->rows.Find(id);
  if (cells.empty()) return false;
  const bool shapeless = IsShapeless(cells, GetFields()->ShapeIndex());
  Contents& contents = Change();
  contents.rows.Put(id, {});
  contents.shapeless_rows -= int64_t{shapeless};
  if (CountAllRows() == 0) EraseAllRows();
  return true;
}

void InMemoryClassBase::EraseAllRows() {
  Contents& contents = Change();
  contents = {.schema = std::move(contents.schema)};
  DropIndex();
}

void InMemoryClassBase::WriteSchema(TableSchema schema) {
  const uint64_t stamp = contents_->stamp;
  Contents& contents = Change();
  const bool same_cells = schema.fields->Count() == GetFields()->Count();
  if (same_cells) {
    contents.stamp = stamp;
  } else {
    memory::RowStore rows;
    for (int64_t id = -1; (id = contents.rows.After(id)) >= 0;) {
      rows.Put(id, Rearranged(contents.rows.Find(id), *GetFields(), *schema.fields));
    }
    contents.rows = std::move(rows);
  }
  if (!same_cells || schema.fields->ShapeIndex() != GetFields()->ShapeIndex()) {
    contents.shapeless_rows = 0;
    for (int64_t id = -1; (id = contents.rows.After(id)) >= 0;) {
      contents.shapeless_rows += int64_t{IsShapeless(contents.rows.Find(id), schema.fields->ShapeIndex())};
    }
  }
  contents.schema = std::move(schema);
}

void InMemoryClassBase::NoteShape(int64_t id, const Geometry& shape) {
  contents_->extent.Add(shape.Bounds());
  if (index_) unindexed_.push_back(id);
  if (unindexed_.size() > kMaxUnindexedRows) DropIndex();
}

std::optional<std::vector<int64_t>> InMemoryClassBase::SearchIndex(const Envelope& envelope) {
  const std::scoped_lock lock(index_mutex_);
  if (!index_) BuildIndex();
  std::vector<int64_t> ids = unindexed_;
  index_->Search(envelope, ids);
  return ids;
}

void InMemoryClassBase::BuildIndex() {
  std::vector<Box> boxes;
  const Ref<Row> row = MakeRow(*GetFields());
  for (Reader reader(*this, {.fields = {GetFields()->ShapeIndex()}}); reader.Next(*row);) {
    const Envelope bounds = row->Shape() ? row->Shape()->Bounds() : Envelope();
    if (!bounds.IsEmpty()) boxes.push_back(Box::Around(row->Id(), bounds));
  }
  index_ = std::make_unique<BoxTree>(std::move(boxes), kIndexNodeSize);
}

void InMemoryClassBase::DropIndex() {
  index_.reset();
  unindexed_.clear();
}

void InMemoryClassBase::SaveTable(ObjectStream& stream) const {
  const TableSchema& schema = Schema();
  stream.WriteVersion(kVersion);
  stream.Write(schema.name, schema.alias, schema.feature_dataset, schema.class_id, schema.row_class, schema.fields,
               schema.properties);
  stream.Write(storage_.save_rows_on_persist, storage_.load_rows_on_persist, storage_.use_swap_file,
               storage_.use_shape_compression);

  const Contents no_rows;
  const Contents& saved = storage_.save_rows_on_persist ? *contents_ : no_rows;
  stream.Write(saved.highest_id);
  stream.WriteCount(static_cast<size_t>(saved.rows.Count()));
  size_t bytes = 0;
  saved.rows.ForEach([&](int64_t, std::string_view row) { bytes += sizeof(int64_t) + sizeof(int32_t) + row.size(); });
  stream.Reserve(bytes);
  saved.rows.ForEach([&](int64_t id, std::string_view row) {
    // As Bytes are written, without a copy of each row.
    stream.Write(id);
    stream.WriteCount(row.size());
    stream.WriteBytes(row.data(), row.size());
  });
}

void InMemoryClassBase::LoadTable(ObjectStream& stream) {
  const auto loaded = std::make_shared<Contents>();
  TableSchema& schema = loaded->schema;
  stream.ReadVersion(kVersion);
  stream.Read(schema.name, schema.alias, schema.feature_dataset, schema.class_id, schema.row_class, schema.fields,
              schema.properties);
  stream.Read(storage_.save_rows_on_persist, storage_.load_rows_on_persist, storage_.use_swap_file,
              storage_.use_shape_compression);
  if (!schema.fields) ObjectStream::ThrowDamaged();

  stream.Read(loaded->highest_id);
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    const auto id = stream.Read<int64_t>();
    const auto bytes = stream.Read<Bytes>();
    if (id < 0 || id > loaded->highest_id) ObjectStream::ThrowDamaged();
    std::string_view cells(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    loaded->rows.Put(id, cells);
    loaded->shapeless_rows += int64_t{IsShapeless(cells, schema.fields->ShapeIndex())};
    for (const Field& field : *schema.fields) {
      const Variant value = ReadCell(TakeCell(cells), field);
      if (const auto shape = As<Geometry>(value.GetObject())) loaded->extent.Add(shape->Bounds());
    }
  }
  if (loaded->highest_id < 0) ObjectStream::ThrowDamaged();
  if (!storage_.load_rows_on_persist) *loaded = {.schema = std::move(schema)};
  Restore(loaded);
  ClearChanged();
}

}  // namespace kovu
