#include "platform/store/row_loader.h"

#include <utility>

namespace kovu {
namespace {

/// Enough to spread a statement's own cost thin; more only holds more values.
constexpr size_t kRowsWaiting = 256;
/// A group for the loader's own thread is larger, so that starting the thread is spread thin as well.
constexpr size_t kRowsWaitingForOwnThread = 1024;

}  // namespace

RowLoader::RowLoader(Table& table, Writer writer)
    : table_(&table),
      buffer_(table.CreateRowBuffer()),
      writer_(writer),
      group_size_(writer == Writer::kOwnThread ? kRowsWaitingForOwnThread : kRowsWaiting),
      batch_(table) {
  waiting_.rows.reserve(group_size_);
}

RowLoader::~RowLoader() {
  // What it wrote is dropped with the rest when the batch is not committed.
  if (written_.valid()) written_.wait();
}

void RowLoader::Insert() {
  // The caller may change its shape in place for the next row.
  Insert(buffer_->ShapeCopy());
}

void RowLoader::Insert(Ref<Geometry> shape) {
  if (waiting_.count == waiting_.rows.size()) waiting_.rows.push_back(table_->CreateRowBuffer());
  Row& row = *waiting_.rows[waiting_.count];
  if (&row.GetFields() != &buffer_->GetFields()) {
    row.CopyValuesFrom(*buffer_);
    if (row.IsFeature()) row.SetShape(shape);
  } else {
    const Fields& fields = row.GetFields();
    for (int field = 0; field < fields.Count(); ++field) {
      if (field != fields.IdIndex() && field != fields.ShapeIndex()) row.Load(field, buffer_->Value(field));
    }
    if (fields.ShapeIndex() >= 0) row.Load(fields.ShapeIndex(), shape ? Variant(shape.get()) : Variant::Null());
  }
  if (++waiting_.count == group_size_) WriteWaiting();
}

void RowLoader::Flush() {
  WriteWaiting();
  FinishWriting();
  batch_.Flush();
}

void RowLoader::WriteWaiting() {
  if (waiting_.count == 0) return;
  if (writer_ == Writer::kCallingThread) {
    table_->InsertAllInBatch(std::span(waiting_.rows).first(std::exchange(waiting_.count, 0)));
    return;
  }
  StartWriting();
}

// The rows are made ready and announced here, on the calling thread, since that is where their values and the
// table's listeners live; only the database's own work moves to the other thread.
void RowLoader::StartWriting() {
  std::vector<RowToAdd> added = table_->ReadyNewRows(std::span(waiting_.rows).first(waiting_.count));
  FinishWriting();
  std::swap(waiting_, writing_);
  waiting_.count = 0;
  writing_.added = std::move(added);
  written_ = std::async(std::launch::async, [this] { table_->WriteNewRows(writing_.added); });
}

void RowLoader::FinishWriting() {
  if (!written_.valid()) return;
  written_.get();
  table_->AnnounceNewRows(std::span(writing_.rows).first(writing_.count), writing_.added);
  writing_.count = 0;
}

}  // namespace kovu
