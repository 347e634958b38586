#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/box_tree.h"
#include "platform/store/geopackage/sqlite.h"

namespace kovu::geopackage {

/// Where many rows are flushed into a tree that holds some already, the stored rows are read back and all are packed
/// again; in a larger tree the waiting rows are packed into leaves of their own, and only the levels above the leaves
/// are built again. Packing a row takes about 0.3 µs, reading one back 0.25 µs and inserting one 14 µs or more.
struct SpatialIndexLimits {
  /// Fewer rows are inserted one by one.
  size_t min_rows_to_pack = 200;
  /// Bounds the waiting list at about 100 MB.
  size_t max_waiting_rows = 4'000'000;
  /// Into a tree of more rows than this for each waiting one, the waiting rows are inserted: packing all again would
  /// take longer, and leaves of their own would be few and wide.
  size_t most_stored_per_waiting_to_pack = 25;
  /// Bounds the rows packed again, each of which takes about 56 bytes while they are: about 670 MB. A larger tree keeps
  /// its leaves.
  size_t most_rows_to_pack_again = 12'000'000;
};

/// The R*Tree of one feature table. New rows wait in a list until Flush, so that a load is packed in one go, many
/// times faster than it would be inserted.
class SpatialIndex {
 public:
  static std::wstring NameFor(std::wstring_view table, std::wstring_view shape_column);
  /// Creates the index of an empty table, with the triggers by which other programs keep it up.
  static void Create(sqlite::Connection& db, std::wstring_view table, std::wstring_view id_column,
                     std::wstring_view shape_column);

  SpatialIndex(sqlite::Connection& db, std::wstring name, SpatialIndexLimits limits = {})
      : db_(db), name_(std::move(name)), limits_(limits) {}

  void Add(int64_t id, const Envelope& envelope);
  void Remove(int64_t id);
  void Clear();
  void Flush();

  /// The IDs of the rows whose boxes meet the envelope, in no order.
  std::vector<int64_t> Search(const Envelope& envelope);

 private:
  std::string Table(std::wstring_view suffix = {}) const { return sqlite::QuoteName(name_ + std::wstring(suffix)); }
  size_t NodeSize();
  void Pack(std::vector<Box> rows);
  /// Packs the rows together with the `stored` ones of the tree.
  void Repack(std::vector<Box> rows, size_t stored);
  /// Packs the rows into leaves of their own and builds the levels above all leaves again. The leaves there were, and
  /// their rows' entries, stay as they are.
  void PackBeside(std::vector<Box> rows);
  /// Writes the tree's nodes, its root as node 1 and the other levels, top down, numbered from `first`. The entries of
  /// its lowest level are rows, whose leaves it adds to `leaf_of_row`, or else nodes already written, whose parents it
  /// writes.
  void WriteTree(const BoxTree& tree, int64_t first, bool over_rows, size_t node_size,
                 std::vector<std::pair<int64_t, int64_t>>& leaf_of_row);
  /// Into the table of leaves, in the order of the rows' IDs.
  void WriteLeavesOfRows(std::span<const std::pair<int64_t, int64_t>> leaf_of_row,
                         int64_t highest_stored = std::numeric_limits<int64_t>::min());

  sqlite::Connection& db_;
  std::wstring name_;
  SpatialIndexLimits limits_;
  std::vector<Box> waiting_;
  int64_t highest_waiting_id_ = std::numeric_limits<int64_t>::min();
};

}  // namespace kovu::geopackage
