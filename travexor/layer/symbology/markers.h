#pragma once

// The markers that point symbols are stacked from. Shapes lie about the origin; sizes are in points.

#include <optional>

#include "platform/cartography/symbol.h"

namespace kovu {

using MarkerGeometryMaker = Ref<Geometry> (*)(double size);

/// A size that is not above 0 counts as 1.
Ref<Geometry> MakeCircleGeometry(double size);
Ref<Geometry> MakeSquareGeometry(double size);
/// Five points, one of them straight up.
Ref<Geometry> MakeStarGeometry(double size);

struct MarkerStyle {
  carto::Color fill;
  double size = 12;
  std::optional<carto::Color> outline = carto::kBlack;
  double outline_width = 1;
  /// Whether it keeps its colour when its symbol is given one.
  bool color_locked = false;
};

/// A circle where the shape or its maker is null.
carto::SymbolLayer CreateVectorMarker(Ref<const Geometry> shape, const MarkerStyle& style);
carto::SymbolLayer CreateShapeMarker(MarkerGeometryMaker make_shape, const MarkerStyle& style);

}  // namespace kovu
