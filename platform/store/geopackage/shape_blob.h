#pragma once

#include <string_view>

#include "platform/com/variant.h"
#include "platform/geometry/wkb.h"

// A shape in a GeoPackage: a header with the ID of its spatial reference and perhaps its envelope, then WKB.

namespace kovu::geopackage {

void WriteShapeBlob(const Geometry& shape, int32_t srs_id, WkbForm form, Bytes& blob);

/// Both throw for bytes that are no such blob.
Ref<Geometry> ReadShapeBlob(std::string_view blob, const Ref<SpatialReference>& reference);
Envelope ShapeBlobBounds(std::string_view blob);
/// Of a blob that WriteShapeBlob made: whether its WKB is of one of the MULTI types.
bool IsMultipartBlob(std::string_view blob);

inline std::string_view ViewOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace kovu::geopackage
