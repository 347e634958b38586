#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovu::openlr {

/// The stretch of one directed network line that a decoded location covers. Stored caches hold these as 28-byte
/// little-endian records: the line key (8 bytes), the start and end fractions (two doubles) and the length (4 bytes).
struct CoveredLine {
  /// 2 * EID - 1 along the edge's digitized direction, 2 * EID against it.
  int64_t line_key = 0;
  /// Fractions of the line's length in travel direction; only the first line of a location starts after 0 and only
  /// the last ends before 1.
  double start_fraction = -1.0;
  double end_fraction = -1.0;
  int32_t length_m = 0;  ///< Covered length in whole metres.

  bool operator==(const CoveredLine&) const = default;
};

inline constexpr size_t kCoveredLineRecordBytes = 28;

/// Appends the records of `lines` to `blob`, packed, in order.
void AppendCoveredLineRecords(std::span<const CoveredLine> lines, std::vector<uint8_t>& blob);

/// The records of a blob in blob order; nothing when its size is not a multiple of the record size.
std::optional<std::vector<CoveredLine>> ReadCoveredLineRecords(std::span<const uint8_t> blob);

}  // namespace kovu::openlr
