#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cartography/label_class.h"
#include "platform/cartography/symbol.h"

namespace kovu::carto {

class Layer;

struct DisplayOptions {
  std::wstring title;
  /// Of the picture, in points; its height follows from the extent and the legend. A PNG has two pixels to the point.
  double width = 720;
  /// Whether layers and labels keep to their scale ranges. A picture cannot be zoomed, so by default they do not.
  bool honor_scale_ranges = false;
  /// For a picture of the map alone, its height in points, `width` being its width: the extent is shown as large as
  /// it fits, in the middle, without a title, a scale bar or a legend. 0 for a picture with all of those.
  double map_only_height = 0;
};

struct LegendEntry {
  Symbol symbol;
  std::wstring label;
  double transparency = 0;
};

/// A picture in the making: a map of an extent, north up, with a title above it, a scale bar, and a legend below.
/// Layers draw on it from the bottom up. Shapes may be in any spatial reference.
class Display {
 public:
  /// The extent is widened by a margin, and to a size that makes sense if it is a single point or empty.
  Display(const Envelope& extent, Ref<SpatialReference> reference, DisplayOptions options = {});
  ~Display();

  /// The denominator of the map's scale; 0 when scale ranges are not honoured or the units are unknown.
  double Scale() const;
  /// How far a point on the page reaches northwards, in the units of the map.
  double UnitsPerPoint() const;
  /// What the map shows, in a spatial reference, and far enough beyond for the symbols that reach into it.
  Envelope VisibleBounds(const SpatialReference* reference) const;
  /// What the map spans from edge to edge, in the display's own spatial reference.
  Envelope MapBounds() const;

  void DrawShape(const Geometry& shape, const Symbol& symbol);
  /// Centred on a shape's anchor, whatever lies there.
  void DrawText(std::wstring_view text, const TextSymbol& symbol, const Geometry& shape);
  /// What `draw` draws is one layer, made `percent` transparent as a whole so that its shapes do not show through each
  /// other.
  void DrawLayer(double percent, const std::function<void()>& draw);
  /// Asks for a label at least `clearance` points from a shape's anchor. Labels are placed last, those of the topmost
  /// layer first, clear of markers where that is possible. One that would cover another is left out.
  void AddLabel(std::wstring_view text, const TextSymbol& symbol, const Geometry& shape, double clearance);
  /// The entries of one layer; they go before those of the layers beneath it.
  void AddToLegend(std::vector<LegendEntry> entries);

  /// Writes a ".png" or an ".svg" file. Throws E_INVALIDARG for any other extension.
  void Save(const std::filesystem::path& file) const;
  /// The PNG bytes of a picture of the map alone (see `map_only_height`), of exactly this many pixels.
  std::string MapOnlyPng(int width_pixels, int height_pixels) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Draws `subject` over `background`, which may be null, and saves the picture. It shows the subject's extent, or the
/// background's when the subject has no shapes.
void DrawToFile(Layer& subject, Layer* background, const std::filesystem::path& file, DisplayOptions options = {});

}  // namespace kovu::carto
