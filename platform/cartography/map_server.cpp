#include "platform/cartography/map_server.h"

#include <algorithm>

#include "platform/cartography/display.h"
#include "platform/cartography/layer.h"
#include "platform/com/error.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

/// The largest picture drawn, in pixels each way.
constexpr int32_t kMostPixels = 8192;
constexpr double kPointsPerInch = 72;

void CheckCanMake(const ImageDescription& image) {
  if (image.format != ImageFormat::kPng) {
    throw HrException(E_INVALIDARG,
                      Format(L"Pictures are drawn as PNG (format {}), not in format {}.",
                             static_cast<int32_t>(ImageFormat::kPng), static_cast<int32_t>(image.format)));
  }
  if (image.return_type != ImageReturnType::kData) {
    throw HrException(E_INVALIDARG,
                      Format(L"Pictures are returned as data (return type {}), not as type {}.",
                             static_cast<int32_t>(ImageReturnType::kData), static_cast<int32_t>(image.return_type)));
  }
  const auto fits = [](int32_t pixels) { return pixels >= 1 && pixels <= kMostPixels; };
  if (!fits(image.width) || !fits(image.height)) {
    throw HrException(E_INVALIDARG, Format(L"A picture is 1 to {} pixels wide and high, not {} by {}.", kMostPixels,
                                           image.width, image.height));
  }
  // Put as a negated range so that NaN, for which every comparison is false, is refused as well.
  if (!(image.dpi >= 1 && image.dpi <= 2400)) {
    throw HrException(E_INVALIDARG, Format(L"A picture has 1 to 2400 dots per inch, not {}.", image.dpi));
  }
}

}  // namespace

// The map area stays null, so a caller has to set one before ExportMapImage accepts the
// description.
Ref<MapDescription> MapServer::DefaultMapDescription() const {
  const auto description = Make<MapDescription>();
  description->name = name_;
  return description;
}

Ref<MapImage> MapServer::ExportMapImage(const MapDescription& map, const ImageDescription& image,
                                        std::span<const StandIn> stand_ins) const {
  CheckCanMake(image);
  if (!map.map_area || map.map_area->IsEmpty()) {
    throw HrException(E_INVALIDARG, L"The map description names no map area to draw.");
  }
  const Ref<SpatialReference> reference = map.map_area->GetSpatialReference();
  // Pixels become points: 800 pixels at 96 dots per inch are 800 * 72 / 96 = 600 points. The check
  // above keeps the divisor at 1 or more.
  DisplayOptions options{.width = image.width * kPointsPerInch / image.dpi,
                         .honor_scale_ranges = map.honor_scale_ranges,
                         .map_only_height = image.height * kPointsPerInch / image.dpi};
  Display display(map.map_area->Bounds(), reference, options);
  const std::vector<std::wstring> names = map_->LayerNames();
  // Goes backwards so that the layer named first is drawn last, over the others.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    const auto stand_in =
        std::ranges::find_if(stand_ins, [&](const StandIn& candidate) { return EqualsNoCase(candidate.name, *name); });
    const Ref<Layer> layer = stand_in != stand_ins.end() ? Ref<Layer>(&stand_in->layer) : map_->FindLayer(*name);
    // A layer whose data is gone is left out of the picture, as it is of a map on the screen.
    if (layer && layer->IsValid()) layer->Draw(display);
  }
  const std::string png = display.MapOnlyPng(image.width, image.height);
  const auto result = Make<MapImage>();
  result->format = image.format;
  result->width = image.width;
  result->height = image.height;
  result->dpi = image.dpi;
  // Asked of the display, since its bounds, rather than the requested area, are what was drawn.
  result->extent = MakeEnvelope(display.MapBounds(), reference);
  result->data.assign(png.begin(), png.end());
  return result;
}

}  // namespace kovu::carto
