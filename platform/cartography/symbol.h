#pragma once

// Symbols are plain values: copying one clones it, and a renderer holds its symbols directly, with no reference object
// in between. Sizes and widths are in points.

#include <optional>
#include <variant>
#include <vector>

#include "platform/cartography/color.h"
#include "platform/cartography/draw_pass.h"
#include "platform/geometry/geometry.h"

namespace kovu::carto {

enum class LineCap { kButt, kRound, kSquare };

struct SolidStroke {
  Color color;
  double width = 1;
  LineCap cap = LineCap::kRound;
  /// The lengths of dashes and gaps in turn; empty for an unbroken line.
  std::vector<double> dashes;

  bool operator==(const SolidStroke&) const = default;
};

struct SolidFill {
  Color color;

  bool operator==(const SolidFill&) const = default;
};

struct MarkerGraphic;

/// A small drawing. Its frame is centred on the point and scaled to be `size` high; outlines keep their widths.
struct VectorMarker {
  std::vector<MarkerGraphic> graphics;
  Envelope frame;
  double size = 10;

  bool operator==(const VectorMarker&) const;
};

struct SymbolLayer {
  std::variant<SolidStroke, SolidFill, VectorMarker> paint;
  /// A locked layer keeps its colours when the symbol is given one.
  bool color_locked = false;

  /// Each is null for a layer of another kind.
  SolidStroke* Stroke() { return std::get_if<SolidStroke>(&paint); }
  SolidFill* Fill() { return std::get_if<SolidFill>(&paint); }
  VectorMarker* Marker() { return std::get_if<VectorMarker>(&paint); }
  const SolidStroke* Stroke() const { return std::get_if<SolidStroke>(&paint); }
  const SolidFill* Fill() const { return std::get_if<SolidFill>(&paint); }
  const VectorMarker* Marker() const { return std::get_if<VectorMarker>(&paint); }

  bool operator==(const SymbolLayer&) const = default;
};

enum class SymbolKind { kNone, kPoint, kLine, kPolygon };

/// How a shape is drawn. The default is "no symbol".
struct Symbol {
  SymbolKind kind = SymbolKind::kNone;
  /// The first is drawn on top.
  std::vector<SymbolLayer> layers;
  /// Where a layer is drawn level by level, lower levels come first.
  int32_t level = kNoLevel;

  explicit operator bool() const { return kind != SymbolKind::kNone; }
  bool operator==(const Symbol&) const = default;
};

struct MarkerGraphic {
  /// A polygon or a polyline in the units of the marker's frame.
  Ref<const Geometry> shape;
  Symbol symbol;

  bool operator==(const MarkerGraphic& other) const;
};

/// One black stroke, 1 point wide.
Symbol CreateSimpleLineSymbol();
/// A grey fill, under a darker outline of 1 point if asked for.
Symbol CreateSimplePolygonSymbol(bool with_outline, double alpha = kOpaque);
/// There is no outline without a colour or a width.
Symbol CreateGenericPolygonSymbol(const Color& fill, std::optional<Color> outline = {}, double outline_width = 0);
/// A marker of one graphic about the origin, in a square frame of the marker's size.
VectorMarker CreateSingleGraphicMarker(Ref<const Geometry> shape, Symbol symbol, double size);
/// A grey symbol that suits a type of shape, for a layer that has no renderer.
Symbol CreateDefaultSymbol(GeometryType type);

/// The colour of the first layer that `ApplySymbolColor` would colour.
std::optional<Color> GetSymbolColor(const Symbol& symbol);

enum class SymbolPart {
  kBody,     ///< The strokes of a line, and the fills of a polygon or of a point's markers.
  kOutline,  ///< The strokes of a polygon or of a point's markers.
};

/// Colours the layers that are not locked.
void ApplySymbolColor(Symbol& symbol, const Color& color, SymbolPart part = SymbolPart::kBody);

/// The size of the largest marker of a point symbol; of any other, the width of the widest stroke.
double GetSymbolSize(const Symbol& symbol);
/// Scales all of those in proportion, so that the largest has this size.
void ApplySymbolSize(Symbol& symbol, double size);

}  // namespace kovu::carto
