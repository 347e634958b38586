#include "platform/cartography/drawing/viewport.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/geodesic.h"

namespace kovu::carto::drawing {
namespace {

/// Points kept free around the extent, for symbols, labels and the scale bar.
constexpr double kMargin = 44;
/// The height of the map as a share of its width.
constexpr double kFlattest = 0.5;
constexpr double kTallest = 1.1;
/// A single point is shown with 250 metres around it: this many tolerances of a millimetre.
constexpr double kTolerancesAroundAPoint = 250000;

}  // namespace

namespace {

/// An extent that can be shown: a point or nothing gets room around it.
Envelope Showable(Envelope extent, const SpatialReference& reference) {
  if (extent.IsEmpty()) extent.Add(Vertex{});
  if (std::max(extent.Width(), extent.Height()) <= reference.XYTolerance()) {
    extent = Envelope::Around(extent.Center(), kTolerancesAroundAPoint * reference.XYTolerance());
  }
  return extent;
}

}  // namespace

Viewport::Viewport(Envelope extent, Ref<SpatialReference> reference, PageSize size)
    : reference_(reference ? reference : SpatialReference::Unknown()), size_(size) {
  extent = Showable(extent, *reference_);
  center_ = extent.Center();
  const double narrowing = std::max(std::cos(center_.y * reference_->RadiansPerUnit()), 0.01);
  y_scale_ = std::min(size_.width / (extent.Width() * narrowing), size_.height / extent.Height());
  if (!std::isfinite(y_scale_)) y_scale_ = size_.height / extent.Height();
  if (!std::isfinite(y_scale_)) y_scale_ = size_.width / (extent.Width() * narrowing);
  x_scale_ = y_scale_ * narrowing;
}

Viewport::Viewport(Envelope extent, Ref<SpatialReference> reference, double width)
    : reference_(reference ? reference : SpatialReference::Unknown()) {
  extent = Showable(extent, *reference_);
  center_ = extent.Center();
  const double narrowing = std::max(std::cos(center_.y * reference_->RadiansPerUnit()), 0.01);
  const double across = extent.Width() * narrowing;
  const double usable = width - 2 * kMargin;
  const double height =
      std::clamp(usable * extent.Height() / across + 2 * kMargin, kFlattest * width, kTallest * width);
  size_ = {width, std::round(height)};
  y_scale_ = std::min(usable / across, (size_.height - 2 * kMargin) / extent.Height());
  x_scale_ = y_scale_ * narrowing;
}

Envelope Viewport::Bounds(double margin) const {
  return Envelope::Around(center_, 0)
      .Expanded((size_.width / 2 + margin) / x_scale_, (size_.height / 2 + margin) / y_scale_);
}

double Viewport::MetersPerPoint() const {
  if (reference_->IsUnknown()) return 0;
  try {
    return GeodesicDistance(center_, {center_.x + 1 / x_scale_, center_.y}, *reference_);
  } catch (const HrException&) {
    return 0;  // A stray point has put the middle of the map off the earth.
  }
}

}  // namespace kovu::carto::drawing
