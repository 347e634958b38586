#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/network/graph.h"
#include "platform/store/workspace.h"

namespace kovu {

/// The table beside a network that keeps where each OpenLR location of its live feeds lies: one row for each location,
/// its Base64 text in `OpenLR_Str` and the lines that it covers in `EIDs`. The network's build creates it, empty, when
/// the network takes live feeds; the OpenLR cache build fills it, and the live traffic of a solve reads it.
inline constexpr wchar_t kOpenLrTextField[] = L"OpenLR_Str";
inline constexpr wchar_t kOpenLrLinesField[] = L"EIDs";

/// "N_7_OpenLRCache" for the network with the number 7.
std::wstring OpenLrCacheTableName(int32_t network_id);

/// One directed network line of a location, in travel order. Stored as 28 bytes, little-endian and unpadded: the key
/// (8), the two fractions (8 each) and the length (4).
struct CoveredLine {
  /// 2 * EID - 1 along the edge's digitized direction, 2 * EID against it.
  int64_t line_key = 0;
  double start_fraction = -1;  ///< Of the line's length in travel direction; only the first line starts after 0.
  double end_fraction = -1;    ///< Only the last line ends before 1.
  int32_t length_meters = 0;   ///< Of the covered stretch, in whole metres.

  friend bool operator==(const CoveredLine&, const CoveredLine&) = default;
};

inline constexpr size_t kCoveredLineBytes = 28;

int64_t LineKeyOf(int64_t edge_id, bool against);
/// The edge's EID, and whether the line runs against its digitized direction. Keys below 1 name no line.
std::pair<int64_t, bool> EdgeOfLineKey(int64_t line_key);

std::vector<uint8_t> EncodeCoveredLines(std::span<const CoveredLine> lines);
/// Throws E_INVALIDARG for a length that is no multiple of 28.
std::vector<CoveredLine> DecodeCoveredLines(std::span<const uint8_t> blob);

/// Creates the network's table when it has none; one that exists keeps its rows, which a build sees to (see
/// DropOpenLrCacheRowsOfRenumberedEdges).
Ref<Table> EnsureOpenLrCacheTable(Workspace& workspace, int32_t network_id);

/// Drops the rows that place a location on an edge whose ID the new build gives to another stretch of street than the
/// build before did, as after an edit to the streets: their speeds and closures would go there. The other rows still
/// hold, and a build of streets as they were keeps them all. Without the build before, every row goes.
void DropOpenLrCacheRowsOfRenumberedEdges(Workspace& workspace, int32_t network_id, const Graph* before,
                                          const Graph& after);

/// The rows of the network's table by text, or nothing when it has no table. Rows without a text are passed over; of
/// two rows with one text the later counts. Throws E_INVALIDARG, naming the row, for a damaged blob.
std::unordered_map<std::string, std::vector<CoveredLine>> ReadOpenLrCache(Workspace& workspace, int32_t network_id);

}  // namespace kovu
