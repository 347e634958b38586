/*
 * Packs the directed lines of a location into 28-byte records and back, and keeps those records in
 * a table of the network's own. A line key folds an edge ID and a direction into one number, which
 * the check after a rebuild unfolds again. Rows pass through three stages: the table is made once,
 * a new build deletes the rows whose edges no longer match the graph before it, and a read loads
 * the rest into a map. Encoding and decoding must name the fields in the same order, since a blob
 * carries nothing but the records.
 */
#include "platform/network/openlr_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

static_assert(std::endian::native == std::endian::little, "the blob is stored as the machine holds it");

// Takes the offset before the resize and the address after it, because growing the vector may move
// its bytes. The memcpy also allows for offsets that are not aligned for T.
template <class T>
void Append(std::vector<uint8_t>& blob, T value) {
  const size_t at = blob.size();
  blob.resize(at + sizeof(T));
  std::memcpy(blob.data() + at, &value, sizeof(T));
}

// Moves the caller's pointer past the value, so that successive calls read successive fields. It
// has no end to check against: the caller must know that sizeof(T) bytes are left.
template <class T>
T Take(const uint8_t*& at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  at += sizeof(T);
  return value;
}

}  // namespace

std::wstring OpenLrCacheTableName(int32_t network_id) { return Format(L"N_{}_OpenLRCache", network_id); }

// Edge 5 has key 9 along and key 10 against, so odd and even tell the directions apart.
int64_t LineKeyOf(int64_t edge_id, bool against) { return against ? 2 * edge_id : 2 * edge_id - 1; }

// Key 9 gives 4 + 1 = 5 and along; key 10 gives 5 + 0 = 5 and against.
std::pair<int64_t, bool> EdgeOfLineKey(int64_t line_key) {
  // Not (line_key + 1) / 2, which overflows for the largest key that a damaged blob can hold.
  return {line_key / 2 + line_key % 2, line_key % 2 == 0};
}

std::vector<uint8_t> EncodeCoveredLines(std::span<const CoveredLine> lines) {
  std::vector<uint8_t> blob;
  blob.reserve(lines.size() * kCoveredLineBytes);
  // Written field by field, as the struct may have padding after its last member, which the 28
  // bytes leave out.
  for (const CoveredLine& line : lines) {
    Append(blob, line.line_key);
    Append(blob, line.start_fraction);
    Append(blob, line.end_fraction);
    Append(blob, line.length_meters);
  }
  return blob;
}

std::vector<CoveredLine> DecodeCoveredLines(std::span<const uint8_t> blob) {
  // Take relies on this check: 56 bytes make two lines, 30 throw, and an empty blob gives an empty
  // list.
  if (blob.size() % kCoveredLineBytes != 0) {
    throw HrException(E_INVALIDARG, Format(L"{} bytes are no list of covered lines, which take {} bytes each.",
                                           blob.size(), kCoveredLineBytes));
  }
  std::vector<CoveredLine> lines(blob.size() / kCoveredLineBytes);
  const uint8_t* at = blob.data();
  for (CoveredLine& line : lines) {
    line.line_key = Take<int64_t>(at);
    line.start_fraction = Take<double>(at);
    line.end_fraction = Take<double>(at);
    line.length_meters = Take<int32_t>(at);
  }
  return lines;
}

Ref<Table> EnsureOpenLrCacheTable(Workspace& workspace, int32_t network_id) {
  const std::wstring name = OpenLrCacheTableName(network_id);
  if (const Ref<Table> table = workspace.FindTable(name)) return table;
  return workspace.CreateTable({.name = name,
                                .fields = {MakeIdField(),
                                           {.name = kOpenLrTextField, .type = FieldType::kString, .length = 1024},
                                           {.name = kOpenLrLinesField, .type = FieldType::kBlob}}});
}

namespace {

/// Where an edge begins and ends, in its digitized direction.
std::array<double, 4> EndsOf(const Graph& graph, EdgeIndex edge) {
  const Arc along = graph.along_arc[edge];
  const JunctionPoint from = graph.junction_point[graph.Tail(along)];
  const JunctionPoint to = graph.junction_point[graph.head[along]];
  return {from.x, from.y, to.x, to.y};
}

/// Edges are numbered in the order of their sources, features and positions, so an edge keeps its ID only where the
/// same stretch of the same feature comes at that place. Its lines keep their directions only where it still runs
/// between the same two points: a feature drawn the other way round has the same positions, but along it is then the
/// way that was against it.
bool KeepsItsId(const Graph& before, const Graph& after, int64_t edge_id) {
  // Comes before the cast and the lookups, since the ID is read from a stored blob: key 0 gives
  // edge 0, which has no index. IDs count from 1 and indexes from 0.
  if (edge_id < 1 || edge_id > before.EdgeCount() || edge_id > after.EdgeCount()) return false;
  const auto edge = static_cast<EdgeIndex>(edge_id - 1);
  return before.edge_source[edge] == after.edge_source[edge] && before.edge_oid[edge] == after.edge_oid[edge] &&
         before.edge_from[edge] == after.edge_from[edge] && before.edge_to[edge] == after.edge_to[edge] &&
         EndsOf(before, edge) == EndsOf(after, edge);
}

}  // namespace

void DropOpenLrCacheRowsOfRenumberedEdges(Workspace& workspace, int32_t network_id, const Graph* before,
                                          const Graph& after) {
  const Ref<Table> table = workspace.FindTable(OpenLrCacheTableName(network_id));
  if (!table) return;
  if (!before) return table->DeleteAllRows();
  const int lines_field = table->FieldIndex(kOpenLrLinesField);
  // Collected first and deleted after the loop, so that the table does not change under the cursor
  // that reads it.
  std::vector<int64_t> dropped;
  const Ref<Cursor> rows = table->Search();
  while (const Ref<Row> row = rows->Next()) {
    const Variant blob = row->Value(lines_field);
    const Bytes* bytes = blob.GetBytes();
    // A damaged blob stays, for the solves to name its row.
    if (!bytes || bytes->size() % kCoveredLineBytes != 0) continue;
    const std::vector<CoveredLine> lines = DecodeCoveredLines(*bytes);
    // One failing line drops the whole row. An empty list passes, so a row that covers no lines is
    // kept.
    if (!std::ranges::all_of(lines, [&](const CoveredLine& line) {
          return KeepsItsId(*before, after, EdgeOfLineKey(line.line_key).first);
        })) {
      dropped.push_back(row->Id());
    }
  }
  if (!dropped.empty()) table->DeleteRows({.ids = std::move(dropped)});
}

std::unordered_map<std::string, std::vector<CoveredLine>> ReadOpenLrCache(Workspace& workspace, int32_t network_id) {
  std::unordered_map<std::string, std::vector<CoveredLine>> locations;
  const std::wstring name = OpenLrCacheTableName(network_id);
  const Ref<Table> table = workspace.FindTable(name);
  if (!table) return locations;
  const int text_field = table->FieldIndex(kOpenLrTextField);
  const int lines_field = table->FieldIndex(kOpenLrLinesField);
  const Ref<Cursor> rows = table->Search();
  while (const Ref<Row> row = rows->Next()) {
    const std::wstring text = row->Text(text_field);
    if (text.empty()) continue;
    const Variant blob = row->Value(lines_field);
    const Bytes* bytes = blob.GetBytes();
    try {
      // A null blob still makes an entry, with an empty list, so its text can be told from one
      // that has no row.
      locations[ToUtf8(text)] = bytes ? DecodeCoveredLines(*bytes) : std::vector<CoveredLine>{};
    } catch (const HrException& error) {
      throw HrException(E_INVALIDARG, Format(L"Row {} of \"{}\": {}", row->Id(), name, error.GetErrorDescription()));
    }
  }
  return locations;
}

}  // namespace kovu
