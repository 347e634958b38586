#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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
  explicit Canvas(PageSize size) : size_(size) {}

  PageSize Size() const { return size_; }

  /// The strokes of a symbol along paths, or its strokes and fills on rings.
  void PaintPaths(std::vector<PagePath> paths, bool are_rings, const Symbol& symbol);
  void PaintBox(const PageBox& box, const Symbol& symbol);
  /// The markers of a symbol.
  void PaintMarkers(PagePoint center, const Symbol& symbol);
  /// `other` is finished: nothing more is painted on it.
  void PaintCanvas(const Canvas& other, PagePoint top_left);
  void PaintWithTransparency(double percent, const std::function<void()>& paint);

  /// The box that a line of text needs, halo included.
  static PageSize Measure(std::wstring_view text, const TextSymbol& symbol);
  void PaintText(std::wstring_view text, const TextSymbol& symbol, PagePoint top_left);

  /// On white, as PNG or SVG by the extension.
  void Save(const std::filesystem::path& file) const;
  /// On white, as PNG of exactly this many pixels.
  std::string ToPng(int width_pixels, int height_pixels) const;

 private:
  using Steps = std::vector<std::function<void(_cairo*)>>;

  PageSize size_;
  std::shared_ptr<Steps> steps_ = std::make_shared<Steps>();
};

}  // namespace kovu::carto::drawing
