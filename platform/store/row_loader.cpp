#include "platform/store/row_loader.h"

#include <system_error>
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
  waiting_.plain = std::move(plain);
  plain_row_fields_ = &waiting_.plain->GetFields();
  encodes_shapes_ = table.IsFeatureClass() && table.EncodesShapes();
}

RowLoader::~RowLoader() {
  if (!writer_thread_.joinable()) return;
  {
    const std::lock_guard lock(handover_.mutex);
    handover_.stopping = true;
  }
  handover_.changed.notify_all();
  // What it wrote is dropped with the rest when the batch is not committed.
  writer_thread_.join();
}

void RowLoader::Insert() {
  // The caller may change its shape in place for the next row.
  Insert(buffer_->ShapeCopy());
}

void RowLoader::Insert(Ref<Geometry> shape) {
  FreeingTheTableOnFailure([&] {
    if (waiting_.plain && !waiting_.plain->empty()) WriteWaiting();
    Queue(*buffer_, std::move(shape));
  });
}

void RowLoader::Insert(std::span<const PlainValue> values, Ref<Geometry> shape) {
  FreeingTheTableOnFailure([&] {
    if (!waiting_.plain && !plain_buffer_) throw HrException(E_UNEXPECTED, L"The loader was given no plain fields.");
    CheckCount(values);
    if (plain_buffer_) {
      for (size_t column = 0; column < values.size(); ++column) {
        plain_buffer_->Set(plain_fields_[column], ToVariant(values[column]));
      }
      return Queue(*plain_buffer_, std::move(shape));
    }
    QueuePlain(values, table_->FittedShape(std::move(shape)));
  });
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
  FreeingTheTableOnFailure([&] {
    if (!encodes_shapes_) throw HrException(E_UNEXPECTED, L"The table does not take encoded shapes.");
    CheckCount(values);
    QueuePlain(values, shape);
  });
}

PlainRows RowLoader::NewPlainRows() const {
  if (!encodes_shapes_) throw HrException(E_UNEXPECTED, L"The table does not take rows filled ahead.");
  return PlainRows(*plain_row_fields_, plain_fields_);
}

void RowLoader::Insert(PlainRows rows) {
  FreeingTheTableOnFailure([&] {
    if (!encodes_shapes_ || &rows.GetFields() != plain_row_fields_ || rows.ColumnCount() != plain_fields_.size()) {
      throw HrException(E_UNEXPECTED, L"The rows were not made for this loader.");
    }
    if (rows.empty()) return;
    // The rows before them go first; then they take the place of the waiting group, which is empty.
    WriteWaiting();
    std::swap(*waiting_.plain, rows);
    WriteWaiting();
  });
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
  FreeingTheTableOnFailure([&] {
    WriteWaiting();
    if (writer_ == Writer::kOwnThread) FinishWriting();
  });
  batch_.Flush();
}

template <class Call>
void RowLoader::FreeingTheTableOnFailure(const Call& call) {
  try {
    call();
  } catch (...) {
    if (writer_thread_.joinable()) WaitForTheWriter();
    throw;
  }
}

void RowLoader::WaitForTheWriter() {
  std::unique_lock lock(handover_.mutex);
  handover_.changed.wait(lock, [this] { return handover_.failure || handover_.written == handover_.groups.size(); });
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

void RowLoader::Write(Group& group) {
  if (group.count > 0) return table_->WriteNewRows(group.added);
  table_->WritePlainRows(*group.plain);
}

// Rows are made ready and announced here, on the calling thread, since that is where their values and the table's
// listeners live; only the database's own work moves to the other thread. Plain rows have nothing to announce.
void RowLoader::StartWriting() {
  // Before the group is handed over, so that a thread that cannot start leaves it with the caller, who then writes the
  // rows itself, as under a tight memory limit.
  if (!writer_thread_.joinable()) {
    try {
      writer_thread_ = std::thread([this] { WriteHandedOver(); });
    } catch (const std::system_error&) {
      writer_ = Writer::kCallingThread;
      return WriteWaiting();
    }
  }
  waiting_.added = table_->ReadyNewRows(std::span(waiting_.rows).first(waiting_.count));
  // One group written and one waiting: the caller fills a third meanwhile.
  FinishWriting(1);
  Group next;
  if (!spare_.empty()) {
    next = std::move(spare_.back());
    spare_.pop_back();
  } else {
    next.rows.reserve(group_size_);
    if (waiting_.plain) next.plain.emplace(waiting_.plain->GetFields(), plain_fields_);
  }
  {
    const std::lock_guard lock(handover_.mutex);
    handover_.groups.push_back(std::exchange(waiting_, std::move(next)));
  }
  handover_.changed.notify_all();
}

void RowLoader::FinishWriting(size_t most_left) {
  std::unique_lock lock(handover_.mutex);
  for (;;) {
    while (handover_.written > 0) TakeBackWritten(lock);
    if (handover_.failure) std::rethrow_exception(handover_.failure);
    if (handover_.groups.size() <= most_left) return;
    handover_.changed.wait(lock, [this] { return handover_.written > 0 || handover_.failure; });
  }
}

void RowLoader::TakeBackWritten(std::unique_lock<std::mutex>& lock) {
  Group group = std::move(handover_.groups.front());
  handover_.groups.pop_front();
  --handover_.written;
  lock.unlock();
  table_->AnnounceNewRows(std::span(group.rows).first(group.count), group.added);
  group.count = 0;
  group.added.clear();
  if (group.plain) group.plain->clear();
  spare_.push_back(std::move(group));
  lock.lock();
}

// Only this thread touches the group that it writes, and the caller only those written and those it has not handed
// over; a deque keeps the place of each group while others come and go at its ends.
void RowLoader::WriteHandedOver() {
  std::unique_lock lock(handover_.mutex);
  for (;;) {
    handover_.changed.wait(lock, [this] {
      return handover_.stopping || (!handover_.failure && handover_.written < handover_.groups.size());
    });
    if (handover_.stopping) return;
    Group& group = handover_.groups[handover_.written];
    lock.unlock();
    std::exception_ptr failure;
    try {
      Write(group);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
      handover_.failure = failure;
    } else {
      ++handover_.written;
    }
    handover_.changed.notify_all();
  }
}

}  // namespace kovu
