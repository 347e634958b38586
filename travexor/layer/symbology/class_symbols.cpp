/*
 * Makes the default symbol of an analysis class from its geometry type: a marker for points, a
 * stroke for lines, a filled outline for polygons. CreateClassSymbolReference settles the colour
 * and passes it to CreateClassSymbol, which applies the barrier rule and picks the builder.
 * ScaleStrokeWidths sets the polygon outlines and also serves callers outside, changing the symbol
 * layers in place.
 */
#include "travexor/layer/symbology/class_symbols.h"

#include <cmath>

#include "travexor/layer/symbology/markers.h"
#include "travexor/layer/symbology/palette.h"
#include "travexor/layer/symbology/type_symbols.h"

namespace kovu {
namespace {

using carto::Color;
using carto::Symbol;
using enum ClassKind;

constexpr double kWidthTolerance = 0.0001;

// Stops at the first layer that isn't a stroke, so strokes behind it are left out. The pointers
// lead into `layers` and hold only while that vector isn't resized.
std::vector<carto::SolidStroke*> CollectStrokeLayers(std::vector<carto::SymbolLayer>& layers) {
  std::vector<carto::SolidStroke*> strokes;
  for (size_t i = 0; i < layers.size() && layers[i].Stroke(); ++i) strokes.push_back(layers[i].Stroke());
  return strokes;
}

Symbol AreaSymbol(ClassKind kind, const Color& color) {
  Symbol symbol = carto::CreateSimplePolygonSymbol(true);
  ApplySymbolColor(symbol, color);
  const bool is_zone = kind == kRouteZones || kind == kZones;
  // Outlines are 3 wide for barriers, 2 for zones and 0.5 otherwise. Black is applied only to
  // strokes whose width changes.
  ScaleStrokeWidths(symbol.layers, IsBarrierKind(kind) ? 3 : is_zone ? 2 : 0.5, carto::kBlack);
  return symbol;
}

Symbol LineSymbol(ClassKind kind, const Color& color) {
  Symbol symbol = carto::CreateSimpleLineSymbol();
  ApplySymbolColor(symbol, color);
  ApplySymbolSize(symbol, kind == kRoutes || kind == kCFRoutes || kind == kFleetRoutes ? 6 : 3);
  return symbol;
}

Symbol PointSymbol(SolverKind solver, ClassKind kind, const Color& color) {
  const SolverKindTraits& traits = GetSolverKindTraits(solver);
  // The test for kNone keeps a point without a class from matching a solver whose trait is kNone.
  // These facilities ignore the colour passed in.
  if (kind != kNone && kind == traits.typed_facilities) return CreateFacilitySymbol(kBarrierRed, false);
  const MarkerStyle style{.fill = color, .size = kind != kNone && kind == traits.small_points ? 6. : 12.};
  const bool is_square = traits.square_points.contains(kind);
  return {carto::SymbolKind::kPoint, {CreateShapeMarker(is_square ? MakeSquareGeometry : MakeCircleGeometry, style)}};
}

}  // namespace

Symbol CreateClassSymbol(SolverKind solver, ClassKind kind, const Color& color) {
  // Barrier red replaces any colour, and other colours lose their transparency, before a builder
  // sees them.
  const Color paint = IsBarrierKind(kind) ? kBarrierRed : color.WithAlpha(carto::kOpaque);
  switch (GetClassKindGeometryType(kind)) {
    case GeometryType::kPoint:
      return PointSymbol(solver, kind, paint);
    case GeometryType::kPolyline:
      return LineSymbol(kind, paint);
    case GeometryType::kPolygon:
      return AreaSymbol(kind, paint);
    default:
      return {};
  }
}

Symbol CreateClassSymbolReference(SolverKind solver, ClassKind kind, SymbologyMode mode,
                                  const std::optional<Color>& color) {
  // In this case grey also overrides a colour that the caller gives.
  const bool is_neutral = mode == SymbologyMode::kByRoute && IsFleetKind(solver) && (kind == kDepots || kind == kZones);
  return CreateClassSymbol(solver, kind, is_neutral ? kNeutralGray : color.value_or(kFirstPaletteColor));
}

void ScaleStrokeWidths(std::vector<carto::SymbolLayer>& layers, double width, const std::optional<Color>& color) {
  const std::vector<carto::SolidStroke*> strokes = CollectStrokeLayers(layers);
  double widest = 0;
  for (const carto::SolidStroke* stroke : strokes) widest = std::max(widest, stroke->width);
  // When the widest stroke already fits, nothing is touched, so a new colour isn't applied either.
  if (std::abs(widest - width) < kWidthTolerance) return;

  for (carto::SolidStroke* stroke : strokes) {
    // A stroke of no width beside visible ones stays that way instead of appearing.
    if (width > 0 && widest > 0 && stroke->width <= 0) continue;
    // Keeps the proportions: widths 4 and 2 scaled to 3 become 3 and 1.5. If all are 0 there is no
    // proportion to keep, so each takes the full width; a target of 0 or less sets them all to 0.
    const double scaled = width <= 0 ? 0 : widest <= 0 ? width : stroke->width / widest * width;
    if (std::abs(scaled - stroke->width) < kWidthTolerance) continue;
    stroke->width = scaled;
    if (color) stroke->color = *color;
  }
}

}  // namespace kovu
