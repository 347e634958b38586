/*
 * Turns one row at a time into a fix that the getters then hand out. Load clears the values of the
 * row before, then reads the point, the bearing with its tolerance, and the latency; a row without
 * a usable shape fails before the other values are read.
 */
#include "travexor/context/gps_point.h"

#include <cmath>

namespace kovu {
namespace {

constexpr double kFullCircle = 360;

std::optional<double> NumberIn(const Row& row, int field) {
  if (field < 0) return std::nullopt;
  const Variant& value = row.Value(field);
  const std::optional<double> number = value.IsNumber() || value.IsText() ? value.TryDouble() : std::nullopt;
  return number && std::isfinite(*number) ? number : std::nullopt;
}

double WithinOneTurn(double degrees) {
  degrees = std::fmod(degrees, kFullCircle);
  // The second fmod is for rounding: -90 gives 270, but -1e-20 plus 360 rounds to 360 itself,
  // which must become 0.
  return degrees < 0 ? std::fmod(degrees + kFullCircle, kFullCircle) : degrees;
}

}  // namespace

HRESULT RZGPSPoint::Load(Row* row) {
  row_ = row;
  point_.reset();
  bearing_ = latency_ = tolerance_ = Variant::Null();
  const bool has_points = layout_.shape_type == GeometryType::kPoint || layout_.shape_type == GeometryType::kMultipoint;
  if (!row || !has_points) return S_FALSE;
  return Guard([&] {
    ReadPoint(*row);
    ReadBearing(*row);
    if (const double latency = NumberIn(*row, layout_.latency_field).value_or(0); latency > 0) latency_ = latency;
  });
}

void RZGPSPoint::ReadPoint(const Row& row) {
  const Ref<Geometry> shape = row.Shape();
  if (!shape || shape->Type() != layout_.shape_type || (shape->IsEmpty() && !shape->IsPoint())) {
    throw HrException(E_INVALIDARG);
  }
  const Ref<Geometry> point = shape->NewLike(GeometryType::kPoint);
  if (!shape->IsEmpty()) point->SetPosition(shape->Position());
  point->Project(layout_.spatial_reference);
  // Set last, so that a projection that throws leaves no unprojected point behind.
  point_ = point;
}

void RZGPSPoint::ReadBearing(const Row& row) {
  const std::optional<double> bearing = NumberIn(row, layout_.bearing_field);
  if (!bearing) return;
  const double tolerance = NumberIn(row, layout_.tolerance_field).value_or(layout_.default_tolerance);
  // Kept even where the bearing is then dropped; a row without a bearing gets neither.
  tolerance_ = tolerance;
  // From half a circle on, the tolerance lets every direction pass.
  if (tolerance >= 0 && tolerance < kFullCircle / 2) bearing_ = WithinOneTurn(*bearing);
}

}  // namespace kovu
