/*
 * Builds marker layers for point symbols from a polygon shape and a style. The shape makers centre
 * their polygons on the origin, and CreateShapeMarker runs one of them before handing over to
 * CreateVectorMarker, which applies the fallbacks and paints the shape.
 */
#include "travexor/layer/symbology/markers.h"

#include <cmath>
#include <numbers>

namespace kovu {
namespace {

constexpr double kFallbackSize = 4;
constexpr double kFallbackOutlineWidth = 0.4;

double HalfOf(double size) { return (size > 0 ? size : 1) / 2; }

}  // namespace

Ref<Geometry> MakeCircleGeometry(double size) { return MakeCircle({0, 0}, HalfOf(size)); }

Ref<Geometry> MakeSquareGeometry(double size) {
  const double half = HalfOf(size);
  return MakePolygon({{-half, -half}, {-half, half}, {half, half}, {half, -half}});
}

Ref<Geometry> MakeStarGeometry(double size) {
  // Ten corners lie 36 degrees apart, with tips at even numbers and notches at odd ones.
  constexpr double kStep = std::numbers::pi / 5;
  const double tip = HalfOf(size);
  // This ratio, about 0.38, lines up the edges of opposite arms as in a pentagram. For size 12 the
  // tips lie 6 from the centre and the notches about 2.29.
  const double notch = tip * std::cos(2 * kStep) / std::cos(kStep);
  std::vector<Vertex> ring;
  for (int corner = 0; corner < 10; ++corner) {
    const double radius = corner % 2 == 0 ? tip : notch;
    // Sine gives x and cosine gives y, so corner 0 points straight up.
    ring.push_back({radius * std::sin(corner * kStep), radius * std::cos(corner * kStep)});
  }
  return MakePolygon(ring);
}

carto::SymbolLayer CreateVectorMarker(Ref<const Geometry> shape, const MarkerStyle& style) {
  // Only negative values mean unset; a size or outline width of 0 is kept.
  const double size = style.size < 0 ? kFallbackSize : style.size;
  const double outline_width = style.outline_width < 0 ? kFallbackOutlineWidth : style.outline_width;
  if (!shape) shape = MakeCircleGeometry(size);
  const carto::Symbol paint = CreateGenericPolygonSymbol(style.fill, style.outline, outline_width);
  return {CreateSingleGraphicMarker(std::move(shape), paint, size), style.color_locked};
}

carto::SymbolLayer CreateShapeMarker(MarkerGeometryMaker make_shape, const MarkerStyle& style) {
  return CreateVectorMarker((make_shape ? make_shape : MakeCircleGeometry)(style.size), style);
}

}  // namespace kovu
