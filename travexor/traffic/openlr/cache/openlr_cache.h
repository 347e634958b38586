#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/ref.h"
#include "platform/network/openlr_cache.h"

namespace kovu {
class InsertCursor;
class NetworkDataset;
class Table;
class Workspace;
}  // namespace kovu

namespace kovu::openlr {

class CancellationToken;

/// The cached lines of each location, by the location's Base64 text.
using CachedLocations = std::unordered_map<std::string, std::vector<CoveredLine>>;

/// The cache table beside a network dataset; null when its workspace has none.
Ref<Table> HasOpenLrCache(const NetworkDataset& network);

/// An opened cache table: each row holds a location's text in "OpenLR_Str" and its covered lines in "EIDs".
class OpenLrCacheTable {
 public:
  /// Throws when the table lacks either column.
  explicit OpenLrCacheTable(Ref<Table> table);
  OpenLrCacheTable(OpenLrCacheTable&&) noexcept;
  OpenLrCacheTable& operator=(OpenLrCacheTable&&) noexcept;
  ~OpenLrCacheTable();

  /// Replaces the content of `locations` with the rows whose text is not empty; a later row of a text replaces an
  /// earlier one. Throws when a blob is not whole records; `locations` then holds the rows read so far.
  void Load(const CancellationToken& cancellation, CachedLocations& locations);
  /// Appends a row through one buffered cursor, which lives until Flush.
  void Insert(std::string_view text, const std::vector<CoveredLine>& lines);
  void Flush();
  /// Deletes the rows of these texts in one statement. Returns how many rows went.
  int64_t Remove(const std::deque<std::string>& texts);
  /// Deletes every row.
  void Clear();

  Table& table() const { return *table_; }

 private:
  Ref<Table> table_;
  int text_column_ = -1;
  int lines_column_ = -1;
  std::unique_ptr<InsertCursor> inserts_;
};

/// A network's cache table and the locations it held when it was last loaded. `Insert` and `Remove` change the table
/// only; the map changes on Load and Reload.
class NetworkCache {
 public:
  NetworkCache();
  ~NetworkCache();

  /// Opens and reads the network's table. Throws error 14 when it cannot be opened, 1 for a table without its columns
  /// and 15 for a row that is not valid; the cache then keeps the table it held before.
  void Load(const NetworkDataset& network, const CancellationToken& cancellation);
  /// Reads the held table again. Only a cancel is reported.
  void Reload(const CancellationToken& cancellation);

  /// Deletes, in batches of at most 10,000 texts sorted ascending, every cached text that `current` lacks. A cancel
  /// stops it after the batch in hand. Returns the number of rows that were deleted.
  uint64_t RemoveStale(const std::set<std::string>& current, const CancellationToken& cancellation);

  void Insert(std::string_view text, const std::vector<CoveredLine>& lines);
  void Flush();
  void Remove(const std::deque<std::string>& texts);
  /// Throws error 24 when the rows cannot be deleted.
  void Clear();

  /// Sorted by byte order.
  std::set<std::string> Keys() const;
  bool Empty() const { return locations_.empty(); }
  const CachedLocations& locations() const { return locations_; }
  /// Null before a successful Load.
  OpenLrCacheTable* table() { return table_ ? &*table_ : nullptr; }

 private:
  CachedLocations locations_;
  std::optional<OpenLrCacheTable> table_;
  std::unique_ptr<std::mutex> load_lock_;
};

}  // namespace kovu::openlr
