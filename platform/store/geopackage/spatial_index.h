#pragma once

#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/box_tree.h"
#include "platform/store/geopackage/sqlite.h"

namespace kovu::geopackage {

/// The R*Tree of one feature table. New rows wait in a list until Flush, so that a load into an empty table is packed
/// in one go, ten times faster than it would be inserted.
class SpatialIndex {
 public:
  static std::wstring NameFor(std::wstring_view table, std::wstring_view shape_column);
  /// Creates the index of an empty table, with the triggers by which other programs keep it up.
  static void Create(sqlite::Connection& db, std::wstring_view table, std::wstring_view id_column,
                     std::wstring_view shape_column);

  SpatialIndex(sqlite::Connection& db, std::wstring name) : db_(db), name_(std::move(name)) {}

  void Add(int64_t id, const Envelope& envelope);
  void Remove(int64_t id);
  void Clear();
  void Flush();

  /// The IDs of the rows whose boxes meet the envelope, in no order.
  std::vector<int64_t> Search(const Envelope& envelope);

 private:
  std::string Table(std::wstring_view suffix = {}) const { return sqlite::QuoteName(name_ + std::wstring(suffix)); }
  void Pack(std::vector<Box> rows);
  /// Into the empty table of leaves, in the order of the rows' IDs.
  void WriteLeavesOfRows(std::span<const std::pair<int64_t, int64_t>> leaf_of_row);

  sqlite::Connection& db_;
  std::wstring name_;
  std::vector<Box> waiting_;
  int64_t highest_waiting_id_ = std::numeric_limits<int64_t>::min();
};

}  // namespace kovu::geopackage
