#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/traffic/openlr/decode/line_location.h"

namespace kovu::openlr {

/// Buffers that `DecodeOpenLrBinary` reuses from one reference to the next, so that a worker decoding many references
/// allocates once. Each call starts by clearing them; a result never points into them.
struct PhysicalFormatScratch {
  /// A point as the reference codes it, before its coordinates, bearing and distance are converted.
  struct RawPoint {
    int32_t lon = 0;  ///< Absolute for the first point, else relative to the point before.
    int32_t lat = 0;
    uint32_t frc = 0;
    uint32_t fow = 0;
    uint32_t lfrcnp = 7;
    uint32_t bearing = 0;
    uint32_t dnp = 0;
  };

  std::vector<uint8_t> bytes;
  std::vector<RawPoint> raw_points;
  std::vector<LocationReferencePoint> points;
};

/// Reads the binary physical format (versions 2 and 3) of an OpenLR line location. Any other location type, a
/// reserved bit set or too few bytes for a field refuses the reference: the result is then empty. `text` is the
/// reference's Base64 text, copied into the result; `bytes` its binary form.
std::optional<LineLocation> DecodeOpenLrBinary(PhysicalFormatScratch& scratch, std::string_view text,
                                               const uint8_t* bytes, uint32_t length);

}  // namespace kovu::openlr
