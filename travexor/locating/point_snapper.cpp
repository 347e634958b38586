#include "travexor/locating/point_snapper.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/geometry/projection.h"
#include "travexor/base/conversions.h"
#include "travexor/locating/map_tolerances.h"
#include "travexor/locating/navigator.h"
#include "travexor/locating/source_geometry.h"

namespace kovu {
namespace {

bool HasHeight(const Geometry& point, const SpatialReference& reference) {
  return point.HasZ() && !std::isnan(point.Position().z) && point.Position().z != NoZValue(reference);
}

/// Near a pole a degree of longitude has almost no length; it is taken to have this much of a degree of latitude.
constexpr double kLeastEastScale = 1e-3;

/// The length of a map unit east against one north, where `point` lies: on a geographic system a degree of longitude
/// shrinks with the cosine of the latitude. Measured in units north, distances and bearings are those on the ground.
double EastScale(const Vertex& point, const SpatialReference& reference) {
  if (!reference.IsGeographic()) return 1;
  return std::max(std::cos(point.y * reference.RadiansPerUnit()), kLeastEastScale);
}

constexpr EdgeDirection OnlyDirection(bool along, bool against) {
  if (along == against) return EdgeDirection::kNone;
  return along ? EdgeDirection::kAlong : EdgeDirection::kAgainst;
}

}  // namespace

PointSnapper::PointSnapper(const SnapSource& source, const Geometry& point, double tolerance,
                           CurbApproach curb_approach, IRZNavigator* navigator)
    : source_(source),
      point_(Projected(point.Position(), point.GetSpatialReference(), source.reference)),
      has_height_(source.uses_z && HasHeight(point, *source.reference)),
      east_scale_(EastScale(point_, *source.reference)),
      tolerance_(tolerance),
      curb_approach_(curb_approach),
      navigator_(navigator) {}

void PointSnapper::TreatAsFix(std::optional<GPSBearing> bearing) {
  is_fix_ = true;
  if (source_.element_type == ElementType::kEdge) bearing_ = bearing;
}

LocateResult PointSnapper::FindNearest(QueryFilter filter) {
  const double east = tolerance_ / east_scale_;
  filter.envelope = {point_.x - east, point_.y - tolerance_, point_.x + east, point_.y + tolerance_};
  for (Row& feature : source_.table->Search(filter)) {
    const Ref<Geometry> shape = feature.Shape();
    if (!shape || shape->IsEmpty()) continue;
    Candidate candidate = Measure(*shape);
    if (!Beats(candidate, feature.Id())) continue;
    candidate.location.source_oid = GetOIDAsLong(feature.Id());
    if (bearing_) FitBearing(candidate, *shape);
    if (!candidate.along && !candidate.against) continue;
    if (navigator_ && !Navigate(candidate, *shape)) continue;
    best_ = candidate;
    best_feature_ = &feature;
    // The features come by object ID, so no later one can win a tie.
    if (candidate.distance == 0) break;
  }
  return Result();
}

PointSnapper::Candidate PointSnapper::Measure(const Geometry& shape) const {
  Candidate candidate{.location = {.source_id = source_.id}, .point = shape.FromPoint()};
  if (source_.has_lines) {
    CurveHit hit = NearestOnGround(shape.Curve());
    if (hit.right_side) candidate.location.side = SideOfEdge::kRight;
    if (source_.metric == Metric::k3D) hit = NearestPoint(shape.Curve(), has_height_ ? point_ : hit.point, Metric::k3D);
    candidate.location.position = hit.fraction;
    candidate.point = hit.point;
  }
  candidate.distance = DistanceTo(candidate.point);
  return candidate;
}

CurveHit PointSnapper::NearestOnGround(CurveView curve) const {
  if (east_scale_ == 1) return NearestPoint(curve, point_);
  std::vector<Vertex> vertices(curve.Vertices().begin(), curve.Vertices().end());
  for (Vertex& vertex : vertices) vertex.x *= east_scale_;
  std::vector<uint32_t> breaks;
  for (size_t part = 1; part < curve.PartCount(); ++part) {
    breaks.push_back(static_cast<uint32_t>(curve.PartBegin(part)));
  }
  CurveHit hit = NearestPoint(CurveView(vertices, breaks), {point_.x * east_scale_, point_.y});
  hit.point.x /= east_scale_;
  // Positions run by the line's length in map units.
  hit.fraction = NearestPoint(curve, hit.point).fraction;
  return hit;
}

double PointSnapper::PlanarDistanceTo(const Vertex& place) const {
  return std::hypot((place.x - point_.x) * east_scale_, place.y - point_.y);
}

double PointSnapper::DistanceTo(const Vertex& place) const {
  if (!source_.uses_z) return PlanarDistanceTo(place);
  const double horizontal = HorizontalDistanceInMetres(point_, place, source_.reference);
  return has_height_ ? std::hypot(horizontal, Rise(point_, place) * source_.reference->Vertical()->unit.factor)
                     : horizontal;
}

// Heights count towards the tolerance only where they are in map units.
bool PointSnapper::IsInReach(const Candidate& candidate) const {
  const double meters_per_unit = source_.reference->MetersPerUnit();
  const bool one_unit = source_.uses_z && meters_per_unit == source_.reference->Vertical()->unit.factor;
  return (one_unit ? candidate.distance / meters_per_unit : PlanarDistanceTo(candidate.point)) <= tolerance_;
}

bool PointSnapper::Beats(const Candidate& candidate, int64_t oid) const {
  const bool is_nearer = !best_ || candidate.distance < best_->distance ||
                         (candidate.distance == best_->distance && oid < best_->location.source_oid);
  return is_nearer && IsInReach(candidate);
}

void PointSnapper::FitBearing(Candidate& candidate, const Geometry& shape) const {
  const Heading tangent = TangentAt(shape.Curve(), NearestPoint(shape.Curve(), candidate.point).fraction);
  const double edge_bearing = std::atan2(tangent.dx * east_scale_, tangent.dy) * 180 / std::numbers::pi;
  candidate.along = AngleDifference(edge_bearing, bearing_->degrees) <= bearing_->tolerance;
  candidate.against = AngleDifference(edge_bearing + 180, bearing_->degrees) <= bearing_->tolerance;
}

bool PointSnapper::Navigate(Candidate& candidate, const Geometry& shape) {
  NetworkLocation& location = candidate.location;
  const auto asked = Make<RZLocation>(location);
  Check(navigator_->IsNavigable(asked, source_.element_type, &candidate.along, &candidate.against));
  const bool is_open = candidate.along || candidate.against;
  const bool is_shifted = asked->Value().position != location.position;
  // A fix says where the vehicle is, so it never counts as displaced.
  if (!is_fix_ && (!is_open || is_shifted)) nearest_rejected_ = std::min(nearest_rejected_, candidate.distance);
  if (!is_open) return false;

  EdgeDirection facing = OnlyDirection(candidate.along, candidate.against);
  if (is_shifted) {
    location.position = asked->Value().position;
    candidate.point = PointAt(shape.Curve(), location.position, source_.metric);
    candidate.distance = DistanceTo(candidate.point);
    if (!Beats(candidate, location.source_oid)) return false;
    if (facing == EdgeDirection::kNone && !is_fix_) facing = EdgeDirection::kAlong;
  }
  location.side = SideForApproach(curb_approach_, facing, location.side);
  return true;
}

LocateResult PointSnapper::Result() const {
  if (!best_) return {.nearest_rejected = nearest_rejected_};
  Vertex snapped{best_->point.x, best_->point.y};
  if (source_.uses_z || source_.metric == Metric::k3D) snapped.z = best_->point.z;
  return {.location = Make<RZLocation>(best_->location),
          .point = MakePoint(snapped, source_.reference),
          .source_feature = best_feature_,
          .distance = best_->distance,
          .nearest_rejected = nearest_rejected_,
          .direction = OnlyDirection(best_->along, best_->against)};
}

}  // namespace kovu
