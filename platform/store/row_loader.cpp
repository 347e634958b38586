#include "platform/store/row_loader.h"

#include <utility>

namespace kovu {
namespace {

/// Enough to spread a statement's own cost thin; more only holds more values.
constexpr size_t kRowsWaiting = 256;

}  // namespace

RowLoader::RowLoader(Table& table) : table_(&table), buffer_(table.CreateRowBuffer()), batch_(table) {
  waiting_.reserve(kRowsWaiting);
}

void RowLoader::Insert() {
  // The caller may change its shape in place for the next row.
  Insert(buffer_->ShapeCopy());
}

void RowLoader::Insert(Ref<Geometry> shape) {
  if (waiting_count_ == waiting_.size()) waiting_.push_back(table_->CreateRowBuffer());
  Row& row = *waiting_[waiting_count_];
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
  if (++waiting_count_ == kRowsWaiting) WriteWaiting();
}

void RowLoader::Flush() {
  WriteWaiting();
  batch_.Flush();
}

void RowLoader::WriteWaiting() {
  if (waiting_count_ == 0) return;
  const size_t count = std::exchange(waiting_count_, 0);
  table_->InsertAllInBatch(std::span(waiting_).first(count));
}

}  // namespace kovu
