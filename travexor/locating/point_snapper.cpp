/*
 * Finds the feature of one source that lies nearest to a point within a tolerance and can be used
 * from there. Each feature in the search envelope is measured, compared with the best so far,
 * checked against the bearing of a GPS fix if there is one, and then put to the navigator, which
 * may shift or reject it. The best candidate and the distance of the nearest rejected one are kept
 * as members until the result is built. TreatAsFix, where it applies, has to come before
 * FindNearest.
 */
#include "travexor/locating/point_snapper.h"

#include <cmath>
#include <numbers>

#include "platform/geometry/projection.h"
#include "platform/store/cursor.h"
#include "travexor/base/conversions.h"
#include "travexor/base/ground_scale.h"
#include "travexor/locating/map_tolerances.h"
#include "travexor/locating/navigator.h"

namespace kovu {
namespace {

bool HasHeight(const Geometry& point, const SpatialReference& reference) {
  return point.HasZ() && !std::isnan(point.Position().z) && point.Position().z != NoZValue(reference);
}

// Both directions open is as undecided as none, so either case gives kNone.
constexpr EdgeDirection OnlyDirection(bool along, bool against) {
  if (along == against) return EdgeDirection::kNone;
  return along ? EdgeDirection::kAlong : EdgeDirection::kAgainst;
}

}  // namespace

// The east scale is computed from the projected point, so point_ must be declared before it in the
// class.
PointSnapper::PointSnapper(const SnapSource& source, const Geometry& point, double tolerance,
                           CurbApproach curb_approach, IRZNavigator* navigator)
    : source_(source),
      point_(Projected(point.Position(), point.GetSpatialReference(), source.reference)),
      has_height_(source.uses_z && HasHeight(point, *source.reference)),
      east_scale_(EastScale(point_, *source.reference)),
      tolerance_(tolerance),
      curb_approach_(curb_approach),
      navigator_(navigator) {}

// A bearing has no meaning at a junction, so it is dropped there, but the point still counts as a
// fix.
void PointSnapper::TreatAsFix(std::optional<GPSBearing> bearing) {
  is_fix_ = true;
  if (source_.element_type == ElementType::kEdge) bearing_ = bearing;
}

LocateResult PointSnapper::FindNearest(QueryFilter filter) {
  // The envelope is a coarse filter; IsInReach makes the exact test against the tolerance.
  filter.envelope = GroundEnvelope(point_, tolerance_, east_scale_);
  const Ref<Cursor> features = source_.table->Search(filter);
  // A feature whose shape cannot be read is passed over, as the build passes over it.
  while (const Ref<Row> read = NextReadable(*features)) {
    Row& feature = *read;
    const Ref<Geometry> shape = feature.Shape();
    if (!shape || shape->IsEmpty()) continue;
    Candidate candidate = Measure(*shape);
    if (!Beats(candidate, feature.Id())) continue;
    // Has to be set before Navigate, which looks the feature up by it and uses it again to settle
    // ties.
    candidate.location.source_oid = GetOIDAsLong(feature.Id());
    if (bearing_) FitBearing(candidate, *shape);
    // A feature whose line fits the bearing neither way is skipped before the navigator sees it,
    // so it does not count as rejected.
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
    CurveHit hit = NearestPointOnGround(shape.Curve(), point_, east_scale_);
    // The side is read from the ground hit, before the 3D search below replaces that hit.
    if (hit.right_side) candidate.location.side = SideOfEdge::kRight;
    // A point without a height is replaced by its place on the line, so a missing z cannot pull
    // the 3D search elsewhere.
    if (source_.metric == Metric::k3D) hit = NearestPoint(shape.Curve(), has_height_ ? point_ : hit.point, Metric::k3D);
    // The start of a later part lies at the fraction where the part before it ends, and the network gives that
    // position to the end of the earlier part's edge; the least position past it is on the later part's own edge.
    candidate.location.position = hit.starts_part ? std::nextafter(hit.fraction, 1.0) : hit.fraction;
    candidate.point = hit.point;
  }
  candidate.distance = DistanceTo(candidate.point);
  return candidate;
}

double PointSnapper::PlanarDistanceTo(const Vertex& place) const { return GroundDistance(point_, place, east_scale_); }

// The result is in metres when the source uses heights and in map units otherwise. A horizontal
// distance of 3 m and a rise of 4 m give 5.
double PointSnapper::DistanceTo(const Vertex& place) const {
  if (!source_.uses_z) return PlanarDistanceTo(place);
  const double horizontal = HorizontalDistanceInMetres(point_, place, source_.reference);
  return has_height_ ? std::hypot(horizontal, Rise(point_, place) * source_.reference->Vertical()->unit.factor)
                     : horizontal;
}

// Heights count towards the tolerance only where they are in map units.
bool PointSnapper::IsInReach(const Candidate& candidate) const {
  // Turns metres back into map units: in a system of feet, 3.048 m are 10 units. Where the
  // horizontal and vertical units differ, the horizontal distance alone is tested.
  const double meters_per_unit = source_.reference->MetersPerUnit();
  const bool one_unit = source_.uses_z && meters_per_unit == source_.reference->Vertical()->unit.factor;
  return (one_unit ? candidate.distance / meters_per_unit : PlanarDistanceTo(candidate.point)) <= tolerance_;
}

// The object ID settles ties, so the lower one wins whatever the order of reading.
bool PointSnapper::Beats(const Candidate& candidate, int64_t oid) const {
  const bool is_nearer = !best_ || candidate.distance < best_->distance ||
                         (candidate.distance == best_->distance && oid < best_->location.source_oid);
  return is_nearer && IsInReach(candidate);
}

void PointSnapper::FitBearing(Candidate& candidate, const Geometry& shape) const {
  const Heading tangent = TangentAt(shape.Curve(), NearestPoint(shape.Curve(), candidate.point).fraction);
  // Bearings run clockwise from north, hence dx before dy. An edge heading east has 90; a fix at
  // 280 with a tolerance of 30 fits it against the line, as 270 is 10 away.
  const double edge_bearing = std::atan2(tangent.dx * east_scale_, tangent.dy) * 180 / std::numbers::pi;
  candidate.along = AngleDifference(edge_bearing, bearing_->degrees) <= bearing_->tolerance;
  candidate.against = AngleDifference(edge_bearing + 180, bearing_->degrees) <= bearing_->tolerance;
}

bool PointSnapper::Navigate(Candidate& candidate, const Geometry& shape) {
  NetworkLocation& location = candidate.location;
  // The navigator works on a separate location, so a shift shows up as a difference from the
  // candidate's own position.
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
    // The shift may have taken the candidate out of reach or behind the best one, so it has to win
    // again.
    if (!Beats(candidate, location.source_oid)) return false;
    if (facing == EdgeDirection::kNone && !is_fix_) facing = EdgeDirection::kAlong;
  }
  location.side = SideForApproach(curb_approach_, facing, location.side);
  return true;
}

LocateResult PointSnapper::Result() const {
  // Without a location the rejected distance is still passed on, because Search needs it to judge
  // what other agents or later rounds find.
  if (!best_) return {.nearest_rejected = nearest_rejected_};
  Vertex snapped{best_->point.x, best_->point.y};
  // In other cases z keeps its default, so a height of the line does not appear in a result that
  // ignores heights.
  if (source_.uses_z || source_.metric == Metric::k3D) snapped.z = best_->point.z;
  return {.location = Make<RZLocation>(best_->location),
          .point = MakePoint(snapped, source_.reference),
          .source_feature = best_feature_,
          .distance = best_->distance,
          .nearest_rejected = nearest_rejected_,
          .direction = OnlyDirection(best_->along, best_->against)};
}

}  // namespace kovu
