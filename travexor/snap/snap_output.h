#pragma once

#include <string_view>

#include "platform/geometry/spatial_reference.h"
#include "travexor/snap/result_builder.h"

namespace kovu::snap {

/// One feature per loaded GPS point: at its matched place when it was snapped, else where it was, with its confidence,
/// its input fields and the point road properties.
void WriteSnappedPoints(const SnapToRoadsResultBuilder& builder, std::wstring_view path,
                        const Ref<SpatialReference>& reference);

/// One feature per piece of a source feature that the matched route runs over, cut at partial features, with the
/// line road properties.
void WriteSnappedLines(SnapToRoadsResultBuilder& builder, std::wstring_view path,
                       const Ref<SpatialReference>& reference);

}  // namespace kovu::snap
