/*
 * Builds simple symbols and reads or changes the colours and sizes within them. The getters and
 * the Apply functions share two visitors, ForEachColor and ForEachSize, so what is read is what
 * would be changed. Colours are looked for inside marker graphics as well, while sizes are taken
 * from the symbol's own layers.
 */
#include "platform/cartography/symbol.h"

#include <algorithm>

namespace kovu::carto {
namespace {

constexpr Color kFillGray{200, 200, 200};
constexpr Color kOutlineGray{110, 110, 110};

/// Visits the unlocked colours of one part of a symbol, top first. `AnySymbol` may be const.
template <class AnySymbol, class Visit>
void ForEachColor(AnySymbol& symbol, SymbolPart part, const Visit& visit) {
  // The strokes of a line are its body; those of any other kind are its outline. In a marker, the
  // kind of each graphic's symbol decides this anew.
  const SymbolPart strokes = symbol.kind == SymbolKind::kLine ? SymbolPart::kBody : SymbolPart::kOutline;
  for (auto& layer : symbol.layers) {
    // A locked marker layer is passed over with all its graphics.
    if (layer.color_locked) continue;
    if (layer.Stroke() && part == strokes) visit(layer.Stroke()->color);
    if (layer.Fill() && part == SymbolPart::kBody) visit(layer.Fill()->color);
    if (!layer.Marker()) continue;
    for (auto& graphic : layer.Marker()->graphics) ForEachColor(graphic.symbol, part, visit);
  }
}

// A point symbol gives its marker sizes, other kinds their stroke widths. The strokes inside a
// marker are not visited, so resizing a marker leaves its outlines as they are.
template <class AnySymbol, class Visit>
void ForEachSize(AnySymbol& symbol, const Visit& visit) {
  const bool is_point = symbol.kind == SymbolKind::kPoint;
  for (auto& layer : symbol.layers) {
    if (is_point && layer.Marker()) visit(layer.Marker()->size);
    if (!is_point && layer.Stroke()) visit(layer.Stroke()->width);
  }
}

}  // namespace

// Defined here because MarkerGraphic is still incomplete where the header declares VectorMarker.
bool VectorMarker::operator==(const VectorMarker&) const = default;

bool MarkerGraphic::operator==(const MarkerGraphic& other) const {
  // Two shapes are compared by content; if either is null, the graphics are equal only when both
  // are.
  return symbol == other.symbol && (shape && other.shape ? shape->Equals(*other.shape) : shape == other.shape);
}

Symbol CreateSimpleLineSymbol() { return {SymbolKind::kLine, {{SolidStroke{}}}}; }

Symbol CreateSimplePolygonSymbol(bool with_outline, double alpha) {
  return CreateGenericPolygonSymbol(kFillGray.WithAlpha(alpha), kOutlineGray, with_outline ? 1 : 0);
}

Symbol CreateGenericPolygonSymbol(const Color& fill, std::optional<Color> outline, double outline_width) {
  Symbol symbol{SymbolKind::kPolygon};
  // The outline goes in first, since the first layer is drawn on top.
  if (outline && outline_width > 0) symbol.layers.push_back({SolidStroke{*outline, outline_width}});
  symbol.layers.push_back({SolidFill{fill}});
  return symbol;
}

VectorMarker CreateSingleGraphicMarker(Ref<const Geometry> shape, Symbol symbol, double size) {
  // A size of 6 gives a frame that reaches 3 units from the origin each way.
  return {{{std::move(shape), std::move(symbol)}}, Envelope::Around({0, 0}, size / 2), size};
}

Symbol CreateDefaultSymbol(GeometryType type) {
  constexpr double kDotSize = 6;
  if (type == GeometryType::kPolyline) return {SymbolKind::kLine, {{SolidStroke{kOutlineGray}}}};
  Symbol area = CreateSimplePolygonSymbol(true);
  if (type != GeometryType::kPoint && type != GeometryType::kMultipoint) return area;
  return {SymbolKind::kPoint, {{CreateSingleGraphicMarker(MakeCircle({0, 0}, kDotSize / 2), area, kDotSize)}}};
}

std::optional<Color> GetSymbolColor(const Symbol& symbol) {
  std::optional<Color> first;
  // The visitor cannot stop early, so `value_or` holds on to the first colour found.
  ForEachColor(symbol, SymbolPart::kBody, [&](const Color& color) { first = first.value_or(color); });
  return first;
}

void ApplySymbolColor(Symbol& symbol, const Color& color, SymbolPart part) {
  ForEachColor(symbol, part, [&](Color& own) { own = color; });
}

double GetSymbolSize(const Symbol& symbol) {
  double largest = 0;
  ForEachSize(symbol, [&](double size) { largest = std::max(largest, size); });
  return largest;
}

void ApplySymbolSize(Symbol& symbol, double size) {
  // Measured before the loop, which overwrites the sizes it is taken from.
  const double largest = GetSymbolSize(symbol);
  // Widths of 2 and 4 brought to size 6 become 3 and 6. If all are 0 there is no proportion to
  // keep, and each gets the size itself.
  ForEachSize(symbol, [&](double& own) { own = largest > 0 ? own / largest * size : size; });
}

}  // namespace kovu::carto
