#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/store/edit_scope.h"
#include "platform/store/plain_rows.h"
#include "platform/store/table.h"

namespace kovu {

/// Appends many rows in one transaction for a writer that needs neither their IDs nor to read them back before the end,
/// such as a solver's output. The rows wait and are written a group at a time, which a database does several times
/// faster than one by one. They are all stored when Flush returns; rows still waiting when the loader goes without a
/// Flush are dropped, as a failed write drops its output.
///
///     RowLoader rows(*table);
///     for (const Pair& pair : pairs) {
///       rows.buffer().Set(cost, pair.cost);
///       rows.Insert();
///     }
///     rows.Flush();
///
/// A writer of many simple rows can hand over plain values instead, which spares a Variant for each value and a wide
/// text for each text; a back end that takes them binds them as they are, into the same statement and the same rows:
///
///     RowLoader rows(*table, {name, cost});
///     for (const Pair& pair : pairs) {
///       const PlainValue values[] = {pair.utf8_name, pair.cost};
///       rows.Insert(values);
///     }
///     rows.Flush();
///
/// Rows given either way may follow one another, and keep their order.
class RowLoader {
 public:
  /// Where the rows are written.
  enum class Writer {
    kCallingThread,
    /// A thread of the loader's own writes the groups in turn while the caller fills the next. Until Flush the caller
    /// touches the table and its workspace only through the loader, and learns of a failed write at a later Insert or
    /// Flush; the groups after a failed one are not written. When a call throws, the thread has done with the table.
    kOwnThread,
  };

  explicit RowLoader(Table& table, Writer writer = Writer::kCallingThread);
  /// Also takes rows given as plain values of these fields, in this order: integer, real and text fields only. The
  /// table's fields are not to change while such rows are loaded: a database then refuses them with E_UNEXPECTED.
  RowLoader(Table& table, std::vector<int> plain_fields, Writer writer = Writer::kCallingThread);
  RowLoader(const RowLoader&) = delete;
  /// Waits for a group that is being written; those that wait behind it are dropped.
  ~RowLoader();

  Table& table() const { return *table_; }
  /// Starts with the default values and keeps its values from row to row.
  Row& buffer() const { return *buffer_; }

  /// Queues a copy of the buffer.
  void Insert();
  /// Queues a copy of the buffer's values with this shape, which the loader keeps as it is: a writer that makes a new
  /// shape for each row spares the copy. Null for a row without a shape.
  void Insert(Ref<Geometry> shape);
  /// Queues a row of plain values, one for each plain field in their order, and this shape, which the loader keeps as
  /// it is (null for none). The other fields take their default values, whatever the buffer holds. The values convert
  /// as Row::Set converts them, and a row that the table would refuse throws store_error::kInvalidValue here or at a
  /// later Insert or Flush.
  void Insert(std::span<const PlainValue> values, Ref<Geometry> shape = nullptr);

  /// Whether the table stores its shapes in bytes that Encode can make ahead, away from the loader, for rows of plain
  /// values: a writer whose shapes are made on several threads then encodes them there too.
  bool EncodesShapes() const { return encodes_shapes_; }
  /// The shape fitted to the shape field and in the bytes that the table stores, which take the place of what `bytes`
  /// held; no bytes for a shape that is stored as null. Only where EncodesShapes. Any thread may call it, at once with
  /// others and with the loader's own calls, as long as the table's fields do not change. Throws
  /// store_error::kInvalidValue for a shape that the table refuses, as Insert would.
  EncodedShape Encode(Ref<Geometry> shape, Bytes& bytes) const;
  /// Queues a row of plain values, as above, with a shape that Encode made; no bytes for none.
  void Insert(std::span<const PlainValue> values, EncodedShape shape);
  /// Rows of plain values for the loader's plain fields, which a writer fills away from the loader, on any thread and
  /// at once with the loader's own calls, and hands over whole. Only where EncodesShapes.
  PlainRows NewPlainRows() const;
  /// Queues rows that NewPlainRows gave, after those before them.
  void Insert(PlainRows rows);
  /// Writes the rows that wait, and commits unless an edit session is open.
  void Flush();

 private:
  /// Rows of the table that wait to be written, or are being written.
  struct Group {
    std::vector<Ref<Row>> rows;
    size_t count = 0;
    std::vector<RowToAdd> added;
    /// Rows given as plain values, for a table that takes them. A group holds rows of one kind only.
    std::optional<PlainRows> plain;

    size_t size() const { return count + (plain ? plain->size() : 0); }
  };

  /// The groups handed to the loader's own thread, which writes them in order. While it writes one the next waits
  /// ready beside it, so that the thread goes straight on to it: waking a thread, let alone starting one, can take
  /// longer than a group of simple rows takes to write.
  struct Handover {
    std::mutex mutex;
    std::condition_variable changed;
    /// In the order given: those written, the one being written, then those waiting.
    std::deque<Group> groups;
    size_t written = 0;
    /// What failed first; the groups after it are left unwritten.
    std::exception_ptr failure;
    bool stopping = false;
  };

  void Queue(const Row& values, Ref<Geometry> shape);
  template <class Shape>
  void QueuePlain(std::span<const PlainValue> values, Shape shape);
  void CheckCount(std::span<const PlainValue> values) const;
  void WriteWaiting();
  /// On the loader's own thread.
  void Write(Group& group);
  void StartWriting();
  /// Takes back the written groups while more than so many are still with the loader's thread.
  void FinishWriting(size_t most_left = 0);
  /// Runs a step of the caller's. Should it throw, waits first until the loader's thread has done with the groups that
  /// it was given, so that the caller may use the table again at once.
  template <class Call>
  void FreeingTheTableOnFailure(const Call& call);
  void WaitForTheWriter();
  /// Tells the listeners of the oldest group, which has been written, and keeps the group for reuse.
  void TakeBackWritten(std::unique_lock<std::mutex>& lock);
  void WriteHandedOver();

  Ref<Table> table_;
  Ref<Row> buffer_;
  /// Holds the plain values of a table that does not take them, on their way to its rows.
  Ref<Row> plain_buffer_;
  std::vector<int> plain_fields_;
  bool encodes_shapes_ = false;
  /// Those of the plain rows, which they keep; read by NewPlainRows on other threads.
  const Fields* plain_row_fields_ = nullptr;
  Writer writer_;
  size_t group_size_;
  size_t plain_group_size_;
  Group waiting_;
  /// Groups to fill again.
  std::vector<Group> spare_;
  Handover handover_;
  std::thread writer_thread_;
  WriteBatch batch_;
};

}  // namespace kovu
