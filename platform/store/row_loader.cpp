#include "platform/store/row_loader.h"

#include <utility>

#include "platform/framework/text.h"

namespace kovu {
namespace {

/// Enough to spread a statement's own cost thin; more only holds more values.
constexpr size_t kRowsWaiting = 256;
/// A group for the loader's own thread is larger, so that starting the thread is spread thin as well.
constexpr size_t kRowsWaitingForOwnThread = 1024;
/// Plain rows are a few flat cells each, so many more of them stay in the cache; and on a busy machine each group
/// waits for its thread to be scheduled.
constexpr size_t kPlainRowsWaitingForOwnThread = 8192;

}  // namespace

RowLoader::RowLoader(Table& table, Writer writer) : RowLoader(table, {}, writer) {}

RowLoader::RowLoader(Table& table, std::vector<int> plain_fields, Writer writer)
    : table_(&table),
      buffer_(table.CreateRowBuffer()),
      plain_fields_(std::move(plain_fields)),
      writer_(writer),
      group_size_(writer == Writer::kOwnThread ? kRowsWaitingForOwnThread : kRowsWaiting),
      plain_group_size_(writer == Writer::kOwnThread ? kPlainRowsWaitingForOwnThread : kRowsWaiting),
      batch_(table) {
  waiting_.rows.reserve(group_size_);
  if (plain_fields_.empty()) return;
  // Checks the fields, whichever way their rows go.
  PlainRows plain(*table.GetFields(), plain_fields_);
  if (!table.TakesPlainRows()) {
    plain_buffer_ = table.CreateRowBuffer();
    return;
  }
  waiting_.plain = plain;
  writing_.plain = std::move(plain);
  encodes_shapes_ = table.IsFeatureClass() && table.EncodesShapes();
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
  if (waiting_.plain && !waiting_.plain->empty()) WriteWaiting();
  Queue(*buffer_, std::move(shape));
}

void RowLoader::Insert(std::span<const PlainValue> values, Ref<Geometry> shape) {
  if (!waiting_.plain && !plain_buffer_) throw HrException(E_UNEXPECTED, L"The loader was given no plain fields.");
  CheckCount(values);
  if (plain_buffer_) {
    for (size_t column = 0; column < values.size(); ++column) {
      plain_buffer_->Set(plain_fields_[column], ToVariant(values[column]));
    }
    return Queue(*plain_buffer_, std::move(shape));
  }
  QueuePlain(values, table_->FittedShape(std::move(shape)));
}

EncodedShape RowLoader::Encode(Ref<Geometry> shape, Bytes& bytes) const {
  if (!encodes_shapes_) throw HrException(E_UNEXPECTED, L"The table does not encode shapes ahead.");
  const Ref<Geometry> fitted = table_->FittedShape(std::move(shape));
  if (!fitted) {
    bytes.clear();
    return {};
  }
  table_->EncodeShape(*fitted, bytes);
  return {.bytes = {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
          .bounds = fitted->IsEmpty() ? std::nullopt : std::optional(fitted->Bounds())};
}

void RowLoader::Insert(std::span<const PlainValue> values, EncodedShape shape) {
  if (shape.bytes.empty()) return Insert(values, Ref<Geometry>());
  if (!encodes_shapes_) throw HrException(E_UNEXPECTED, L"The table does not take encoded shapes.");
  CheckCount(values);
  QueuePlain(values, shape);
}

void RowLoader::CheckCount(std::span<const PlainValue> values) const {
  if (values.size() != plain_fields_.size()) {
    throw HrException(E_INVALIDARG,
                      Format(L"A row was given {} values for {} fields.", values.size(), plain_fields_.size()));
  }
}

template <class Shape>
void RowLoader::QueuePlain(std::span<const PlainValue> values, Shape shape) {
  if (waiting_.count > 0) WriteWaiting();
  waiting_.plain->Add(values, std::move(shape));
  if (waiting_.plain->size() == plain_group_size_) WriteWaiting();
}

void RowLoader::Queue(const Row& values, Ref<Geometry> shape) {
  if (waiting_.count == waiting_.rows.size()) waiting_.rows.push_back(table_->CreateRowBuffer());
  Row& row = *waiting_.rows[waiting_.count];
  if (&row.GetFields() != &values.GetFields()) {
    row.CopyValuesFrom(values);
    if (row.IsFeature()) row.SetShape(shape);
  } else {
    const Fields& fields = row.GetFields();
    for (int field = 0; field < fields.Count(); ++field) {
      if (field != fields.IdIndex() && field != fields.ShapeIndex()) row.Load(field, values.Value(field));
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
  if (waiting_.size() == 0) return;
  if (writer_ == Writer::kOwnThread) return StartWriting();
  if (waiting_.count > 0) {
    table_->InsertAllInBatch(std::span(waiting_.rows).first(std::exchange(waiting_.count, 0)));
  } else {
    table_->WritePlainRows(*waiting_.plain);
    waiting_.plain->clear();
  }
}

// Rows are made ready and announced here, on the calling thread, since that is where their values and the table's
// listeners live; only the database's own work moves to the other thread. Plain rows have nothing to announce.
void RowLoader::StartWriting() {
  std::vector<RowToAdd> added = table_->ReadyNewRows(std::span(waiting_.rows).first(waiting_.count));
  FinishWriting();
  std::swap(waiting_, writing_);
  waiting_.count = 0;
  writing_.added = std::move(added);
  if (writing_.count > 0) {
    written_ = std::async(std::launch::async, [this] { table_->WriteNewRows(writing_.added); });
  } else {
    written_ = std::async(std::launch::async, [this] { table_->WritePlainRows(*writing_.plain); });
  }
}

void RowLoader::FinishWriting() {
  if (!written_.valid()) return;
  written_.get();
  table_->AnnounceNewRows(std::span(writing_.rows).first(writing_.count), writing_.added);
  writing_.count = 0;
  if (writing_.plain) writing_.plain->clear();
}

}  // namespace kovu
