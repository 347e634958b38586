#pragma once

#include "travexor/locating/location_ranges.h"
#include "travexor/locating/snap_source.h"

namespace kovu {

/// The junctions of a source that a shape touches, or the stretches of its edges, in both directions, that the shape
/// covers or crosses. Only the features that meet `where` count.
Ref<RZLocationRanges> FindCoveredRanges(const SnapSource& source, const Geometry& shape, const std::wstring& where);

/// Where a position lies between two others, as a fraction; one that is very near an end counts as that end. Throws
/// E_INVALIDARG for a position outside them.
double PositionFraction(double from, double to, double position);

}  // namespace kovu
