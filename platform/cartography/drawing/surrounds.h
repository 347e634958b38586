#pragma once

// What goes with a map to make a picture of it.

#include <vector>

#include "platform/cartography/display.h"
#include "platform/cartography/drawing/canvas.h"

namespace kovu::carto::drawing {

/// Points between the edge of the picture and what it holds.
inline constexpr double kPageMargin = 12;

/// Paints a bar of a round length in the lower left corner of the map, and returns the room that it took.
PageBox PaintScaleBar(Canvas& map, double meters_per_point);

/// The whole picture: the title, the map in a frame, and the legend.
Canvas ComposePicture(const Canvas& map, std::wstring_view title, std::vector<LegendEntry> legend);

}  // namespace kovu::carto::drawing
