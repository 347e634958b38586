/*
 * Keeps a network's decoded locations in a table beside it and mirrors them in memory.
 * OpenLrCacheTable translates between rows and covered lines, while NetworkCache owns one such
 * table and the map read from it. Loading fills the map; inserts and deletions go to the table
 * alone, so the map shows them only after a reload. Inserted rows are buffered and need a Flush
 * before they can be counted on in the table.
 */
#include "travexor/traffic/openlr/cache/openlr_cache.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/network/network_dataset.h"
#include "platform/store/cursor.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/table.h"
#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/openlr_error.h"

namespace kovu::openlr {
namespace {

constexpr std::wstring_view kTextField = kOpenLrTextField;
constexpr std::wstring_view kLinesField = kOpenLrLinesField;
// Stale rows are deleted this many texts to a statement.
constexpr size_t kRemoveBatch = 10000;

// Location texts are Base64, so every UTF-16 unit is one byte.
std::string NarrowText(const std::wstring& text) {
  std::string narrow(text.size(), '\0');
  std::transform(text.begin(), text.end(), narrow.begin(), [](wchar_t c) { return static_cast<char>(c & 0xFF); });
  return narrow;
}

// Base64 is plain ASCII, so widening and narrowing a text gives back the same key.
std::wstring WideText(std::string_view text) { return {text.begin(), text.end()}; }

// A quote is doubled so that it cannot end the literal: a'b becomes 'a''b'. Going through unsigned
// char keeps bytes above 127 from being sign-extended.
std::wstring SqlLiteral(std::string_view text) {
  std::wstring literal = L"'";
  for (const char c : text) {
    if (c == '\'') literal += L'\'';
    literal += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return literal + L"'";
}

// The list must not be empty, as "IN ()" is not valid standard SQL; Remove returns before that.
QueryFilter TextsIn(const std::deque<std::string>& texts) {
  std::wstring where = std::wstring(kTextField) + L" IN (";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) where += L",";
    where += SqlLiteral(texts[i]);
  }
  return {.where = where + L")"};
}

}  // namespace

Ref<Table> HasOpenLrCache(const NetworkDataset& network) {
  const Ref<Workspace> workspace = network.GetWorkspace();
  if (!workspace) return nullptr;
  return workspace->FindTable(OpenLrCacheTableName(network.Id()));
}

// Column positions are looked up once here and used for every row; a negative one means the column
// is missing.
OpenLrCacheTable::OpenLrCacheTable(Ref<Table> table) : table_(std::move(table)) {
  text_column_ = table_->FindField(kTextField);
  lines_column_ = table_->FindField(kLinesField);
  if (text_column_ < 0 || lines_column_ < 0) throw Exception(ErrorCode::kUnexpected);
}

// Defined here because the header only declares InsertCursor, and destroying the cursor's
// unique_ptr needs the complete type.
OpenLrCacheTable::OpenLrCacheTable(OpenLrCacheTable&&) noexcept = default;
OpenLrCacheTable& OpenLrCacheTable::operator=(OpenLrCacheTable&&) noexcept = default;
OpenLrCacheTable::~OpenLrCacheTable() = default;

void OpenLrCacheTable::Load(const CancellationToken& cancellation, CachedLocations& locations) {
  ThrowIfCanceled(cancellation);
  locations.clear();
  const std::wstring fields = std::wstring(kTextField) + L"," + std::wstring(kLinesField);
  // The comparison is not true for a NULL text either, so such rows are skipped too.
  for (const Row& row : table_->Search({.where = std::wstring(kTextField) + L"<>''", .fields = fields})) {
    ThrowIfCanceled(cancellation);
    const Variant& blob = row.Value(lines_column_);
    const Bytes* bytes = blob.GetBytes();
    // A null blob is accepted as a location without lines; a value of another type makes the table
    // invalid.
    if (!bytes && blob.HasValue()) throw Exception(ErrorCode::kCacheTableInvalid);
    std::vector<CoveredLine> lines;
    if (bytes) {
      try {
        lines = DecodeCoveredLines(*bytes);
      } catch (const HrException&) {
        throw Exception(ErrorCode::kCacheTableInvalid);
      }
    }
    locations.insert_or_assign(NarrowText(row.Value(text_column_).ToString()), std::move(lines));
  }
}

void OpenLrCacheTable::Insert(std::string_view text, const std::vector<CoveredLine>& lines) {
  if (!inserts_) inserts_ = std::make_unique<InsertCursor>(*table_);
  Row& row = inserts_->buffer();
  row.Set(text_column_, WideText(text));
  // Both columns are set for every row, so nothing of the previous row remains in the reused
  // buffer.
  row.Set(lines_column_, EncodeCoveredLines(lines));
  inserts_->Insert();
}

void OpenLrCacheTable::Flush() {
  if (!inserts_) return;
  inserts_->Flush();
  // Reached only when the flush succeeded; the next Insert then opens a new cursor.
  inserts_.reset();
}

int64_t OpenLrCacheTable::Remove(const std::deque<std::string>& texts) {
  if (texts.empty()) return 0;
  // A delete that fails is not reported, but what it left behind is not counted as removed.
  try {
    const QueryFilter filter = TextsIn(texts);
    const int64_t before = table_->RowCount(filter);
    try {
      table_->DeleteRows(filter);
    } catch (const std::exception&) {
    }
    // Counts rows, not texts: 10 matching rows before and 3 after give 7, even if several shared a
    // text. If counting itself fails, the result is 0.
    return before - table_->RowCount(filter);
  } catch (const std::exception&) {
    return 0;
  }
}

void OpenLrCacheTable::Clear() { table_->DeleteAllRows(); }

NetworkCache::NetworkCache() : load_lock_(std::make_unique<std::mutex>()) {}
NetworkCache::~NetworkCache() = default;

void NetworkCache::Load(const NetworkDataset& network, const CancellationToken& cancellation) {
  // Only Load takes this lock, so it orders loads among themselves but not against the other
  // methods.
  const std::scoped_lock lock(*load_lock_);
  Ref<Table> table;
  try {
    table = HasOpenLrCache(network);
  } catch (const std::exception&) {
  }
  // A failed lookup and a missing table end in the same error.
  if (!table) throw Exception(ErrorCode::kCacheTableOpenFailed);
  ThrowIfCanceled(cancellation);
  OpenLrCacheTable opened(std::move(table));
  ThrowIfCanceled(cancellation);
  try {
    opened.Load(cancellation, locations_);
  } catch (const Exception&) {
    // Passed on unchanged so that a cancel keeps its own code instead of being reported as an
    // invalid table.
    throw;
  } catch (const std::exception&) {
    throw Exception(ErrorCode::kCacheTableInvalid);
  }
  ThrowIfCanceled(cancellation);
  table_ = std::move(opened);
}

void NetworkCache::Reload(const CancellationToken& cancellation) {
  if (!table_) return;
  try {
    table_->Load(cancellation, locations_);
  } catch (const Exception& error) {
    // Any other failure is swallowed, and the map then holds the rows read up to that point.
    if (error.code() == ErrorCode::kCanceled) throw;
  } catch (const std::exception&) {
  }
}

uint64_t NetworkCache::RemoveStale(const std::set<std::string>& current, const CancellationToken& cancellation) {
  uint64_t removed = 0;
  std::deque<std::string> batch;
  const auto remove_batch = [&] {
    std::sort(batch.begin(), batch.end());
    if (table_) removed += static_cast<uint64_t>(table_->Remove(batch));
    batch.clear();
  };
  // With 25,000 stale texts this deletes 10,000, 10,000 and then 5,000. The map is not touched, so
  // the deleted texts stay in it until a reload.
  for (const std::string& key : Keys()) {
    if (current.contains(key)) continue;
    batch.push_back(key);
    if (batch.size() == kRemoveBatch) {
      remove_batch();
      if (IsCanceled(cancellation)) return removed;
    }
  }
  if (!batch.empty()) remove_batch();
  return removed;
}

void NetworkCache::Insert(std::string_view text, const std::vector<CoveredLine>& lines) {
  if (table_) table_->Insert(text, lines);
}

void NetworkCache::Flush() {
  if (table_) table_->Flush();
}

void NetworkCache::Remove(const std::deque<std::string>& texts) {
  if (table_) table_->Remove(texts);
}

void NetworkCache::Clear() {
  if (!table_) return;
  try {
    table_->Clear();
  } catch (const std::exception&) {
    throw Exception(ErrorCode::kCacheClearFailed);
  }
}

std::set<std::string> NetworkCache::Keys() const {
  std::set<std::string> keys;
  // The map has no order; the set gives one, so batches form the same way for the same content.
  for (const auto& [text, lines] : locations_) keys.insert(text);
  return keys;
}

}  // namespace kovu::openlr
