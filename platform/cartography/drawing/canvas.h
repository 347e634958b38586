#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/cartography/drawing/page.h"
#include "platform/cartography/label_class.h"

struct _cairo;

namespace kovu::carto::drawing {

using PagePath = std::vector<PagePoint>;

/// A page that remembers what is painted on it, to be saved in either format. The only user of Cairo.
class Canvas {
 public:
  /// It starts transparent.
  explicit Canvas(PageSize size);

  PageSize Size() const { return size_; }

  /// The strokes of a symbol along paths, or its strokes and fills on rings.
  void PaintPaths(const std::vector<PagePath>& paths, bool are_rings, const Symbol& symbol);
  void PaintBox(const PageBox& box, const Symbol& symbol);
  /// The markers of a symbol.
  void PaintMarkers(PagePoint center, const Symbol& symbol);
  void PaintCanvas(const Canvas& other, PagePoint top_left);
  void PaintWithTransparency(double percent, const std::function<void()>& paint);

  /// The box that a line of text needs, halo included.
  PageSize Measure(std::wstring_view text, const TextSymbol& symbol);
  void PaintText(std::wstring_view text, const TextSymbol& symbol, PagePoint top_left);

  /// On white, as PNG or SVG by the extension.
  void Save(const std::filesystem::path& file) const;

 private:
  void PaintMarker(PagePoint center, const VectorMarker& marker);

  PageSize size_;
  std::unique_ptr<_cairo, void (*)(_cairo*)> cairo_;
};

}  // namespace kovu::carto::drawing
