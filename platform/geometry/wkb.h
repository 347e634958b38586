#pragma once

// Well-known binary, the form in which databases hold shapes.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kovu {

/// Decodes into `shape`, which keeps its spatial reference and its memory: decoding row after row into one object
/// does not allocate. Takes both byte orders, ISO and extended type codes, and curves, which are densified. Rings are
/// turned the way a polygon wants them. Throws E_INVALIDARG for damaged data and for a collection of mixed types.
void ReadWkb(std::span<const uint8_t> wkb, Geometry& shape);

Ref<Geometry> FromWkb(std::span<const uint8_t> wkb, Ref<SpatialReference> reference = nullptr);

enum class WkbForm {
  kSimplest,  ///< LINESTRING and POLYGON where the shape is one piece.
  kMulti,     ///< Always MULTILINESTRING and MULTIPOLYGON. A point stays a POINT.
};

/// Appends little-endian ISO WKB, with Z and M as the shape is aware of them.
void AppendWkb(const Geometry& shape, std::vector<uint8_t>& wkb, WkbForm form = WkbForm::kSimplest);

std::vector<uint8_t> ToWkb(const Geometry& shape, WkbForm form = WkbForm::kSimplest);

}  // namespace kovu
