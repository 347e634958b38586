/*
 * Turns a table of GPS points into time-ordered observations and finds the places on nearby
 * network edges that each may belong to. BuildObservations comes first: it judges and projects the
 * points, sets their effective accuracy and tells the engine's sources whether any course was
 * read. FindCandidateLocations makes a search radius from that accuracy, or else from the engine's
 * tolerance, and takes the nearest place on each feature in reach. EdgeInfoCache maps such a place
 * to the network element covering it, and FindCandidateStates keeps those open in at least one
 * direction.
 */
#include "travexor/snap/observations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "platform/geometry/curve.h"
#include "platform/geometry/geodesic.h"
#include "platform/network/forward_star.h"
#include "platform/store/cursor.h"
#include "travexor/base/ground_scale.h"
#include "travexor/snap/messages.h"
#include "travexor/snap/snap_errors.h"

namespace kovu::snap {
namespace {

/// Below this an accuracy is taken to understate the error of a real receiver.
constexpr double kLeastEffectiveAccuracy = 35.0;
constexpr double kDegreesPerRadian = 57.29577951308232;
/// How far ahead and back a candidate's bearing looks along its feature.
constexpr double kBearingReachMeters = 10.0;
/// Where a candidate at a feature end is placed instead, so that it still lies on the feature.
constexpr double kNearFeatureStart = 4.76837158203125e-7;
constexpr double kNearFeatureEnd = 0.9999995231628418;

/// A course as a bearing in [0, 360); a value that is no number is none.
std::optional<double> NormalizeCourse(std::optional<double> course) {
  if (!course || !std::isfinite(*course)) return {};
  double degrees = std::fmod(*course, 360.0);
  // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here. A tiny negative
  // remainder can round to exactly 360, which the next line wraps to 0.
  if (degrees < 0) degrees += 360.0;
  return degrees >= 360.0 ? 0.0 : degrees;
}

GPSPoint ReadPoint(const GPSPointTable& table, const GPSPointRow& row, size_t index) {
  const PointFieldPositions& positions = table.PositionsOf(row);
  GPSPoint point{.oid = row.oid.value_or(-1), .row = index};
  // BuildObservations projects the location in place, so without a copy the table's own point
  // would change with it.
  if (row.point) point.location = row.point->Copy();
  point.timestamp = table.Timestamp(row);
  point.horizontal_accuracy = table.Double(row, positions.accuracy);
  point.course = NormalizeCourse(table.Double(row, positions.course));
  point.speed = table.Double(row, positions.speed);
  return point;
}

/// Timed points in time order, equal times latest read first; then the untimed ones as read.
void PlaceInTimeOrder(std::vector<GPSPoint>& points) {
  // Untimed points compare as equal, so only a stable sort keeps them as read. Times 5, none, 5
  // and 3 in rows 0 to 3 give the row order 3, 2, 0, 1.
  std::ranges::stable_sort(points, [](const GPSPoint& a, const GPSPoint& b) {
    if (a.timestamp.has_value() != b.timestamp.has_value()) return a.timestamp.has_value();
    if (!a.timestamp) return false;
    if (*a.timestamp != *b.timestamp) return *a.timestamp < *b.timestamp;
    return a.row > b.row;
  });
}

Vertex At(const GPSPoint& point) { return point.location->Position(); }

}  // namespace

std::vector<GPSPoint> BuildObservations(SnapToRoadsEngine& engine, const GPSPointTable& table) {
  if (table.empty()) throw HrException(E_FAIL, Message::InsufficientSnapInput());
  std::vector<GPSPoint> points;
  points.reserve(table.size());
  for (size_t i = 0; i < table.size(); ++i) points.push_back(ReadPoint(table, table.rows()[i], i));
  PlaceInTimeOrder(points);

  const auto any = [&](auto member) {
    return std::ranges::any_of(points, [&](const GPSPoint& point) { return (point.*member).has_value(); });
  };
  const bool any_timestamp = any(&GPSPoint::timestamp);
  const bool any_course = any(&GPSPoint::course);
  const bool any_speed = any(&GPSPoint::speed);
  // A timestamp, course or speed that any point has is required of all: one point with a course
  // makes those without one invalid. A missing accuracy is accepted, a negative or non-finite one
  // is not.
  for (GPSPoint& point : points) {
    point.valid =
        point.location && !(any_timestamp && !point.timestamp) && !(any_course && !point.course) &&
        !(any_speed && (!point.speed || *point.speed < 0)) &&
        !(point.horizontal_accuracy && (*point.horizontal_accuracy < 0 || !std::isfinite(*point.horizontal_accuracy)));
  }

  const Ref<SpatialReference>& reference = engine.spatial_reference().reference();
  GPSPoint* previous = nullptr;
  for (GPSPoint& point : points) {
    if (!point.valid) continue;
    point.location->Project(reference);
    if (previous) {
      const double distance = GeodesicDistance(At(*previous), At(point), *reference);
      previous->distance_to_next = distance;
      // A point on the same place as the previous valid one is dropped, and previous stays. For
      // places A, A, B the first A gets distance 0, which the distance to B then replaces.
      if (distance == 0) {
        point.valid = false;
        continue;
      }
    }
    if (point.horizontal_accuracy) {
      // An accuracy of 10 is raised to 35, one of 60 stays. Points without an accuracy get nothing
      // here, which leaves them to the engine's tolerance.
      point.effective_accuracy = std::max(kLeastEffectiveAccuracy, *point.horizontal_accuracy);
    }
    previous = &point;
  }
  // SearchSourceLocations computes bearings only where this flag is set, so it has to be in place
  // before any candidate search.
  for (SnapSource& source : engine.sources()) source.any_course = any_course;
  return points;
}

double ConvertToleranceToMapUnits(double value, Units units, const SpatialReferenceHolder& holder) {
  if (!IsLengthUnit(units)) throw HrException(E_FAIL, Message::ToleranceUnitsNotDistance());
  if (units == Units::kDecimalDegrees && value > 0) {
    // Degrees serve as map units without conversion, capped at half the extent. The minimum
    // distance is applied last and so wins over the cap. With an extent of 0.6, a value of 0.5
    // becomes 0.3 unless the minimum is larger.
    return std::max(std::min(value, holder.ExtentSize() / 2), holder.MinimumDistance());
  }
  // With no known scale to convert by, the value is ignored and a sixteenth of the extent is used:
  // 100 for an extent of 1600.
  if (!holder.KnowsCoordinateSystem()) return holder.ExtentSize() * 0.0625;
  return std::max(holder.ConvertToMapUnits(value, units), holder.MinimumDistance());
}

double ComputeBearing(const Vertex& from, const Vertex& to, double east_scale) {
  // atan2 runs counterclockwise from east, so subtracting it from a quarter turn gives clockwise
  // from north. Due west gives 90 - 180 = -90, then 270. One added turn is enough, as the angle is
  // never below -90 degrees.
  double angle = std::numbers::pi / 2 - std::atan2(to.y - from.y, (to.x - from.x) * east_scale);
  if (angle < 0) angle += 2 * std::numbers::pi;
  return angle * kDegreesPerRadian;
}

namespace {

/// See EastScale: 1 where the network has no coordinate system.
double EastScaleAt(const Vertex& place, const SpatialReferenceHolder& holder) {
  return holder.reference() ? EastScale(place, *holder.reference()) : 1;
}

/// In meters.
double DistanceToCandidate(const Vertex& point, const CurveHit& hit, const SpatialReferenceHolder& holder) {
  const Ref<SpatialReference>& reference = holder.reference();
  if (reference && reference->IsGeographic()) return GeodesicDistance(point, hit.point, *reference);
  return hit.distance * holder.meters_per_map_unit();
}

// For a bearing in [0, 360) the result lies in (0, 360]: 270 gives 90, and 180 gives 360.
double Opposite(double bearing) { return bearing <= 180 ? bearing + 180 : bearing - 180; }

/// The directions of travel at a place on a shape, along and against its digitized direction.
void ComputeCandidateBearings(const Geometry& shape, const Vertex& place, double fraction,
                              const SpatialReferenceHolder& holder, CandidateLocation& location) {
  const double length = shape.Length();
  if (length <= 0) return;
  const double reach = holder.ConvertToMapUnits(kBearingReachMeters, Units::kMeters);
  const double at = fraction * length;
  const CurveView curve = shape.Curve();
  const double east_scale = EastScaleAt(place, holder);
  std::optional<double> ahead;
  std::optional<double> back;
  // Both looks stop at the ends of the shape: with a length of 100 and a reach of 10, a place at
  // 95 looks ahead to 100 and back to 85. Where the shape bends, the two bearings are not
  // opposite.
  if (fraction < 1) ahead = ComputeBearing(place, PointAt(curve, std::min(at + reach, length) / length), east_scale);
  if (fraction > 0) back = ComputeBearing(place, PointAt(curve, std::max(at - reach, 0.0) / length), east_scale);
  // At an end only one side exists, so the other bearing is its reverse. These branches mirror the
  // two conditions above, which guarantees that each dereferenced value is set.
  if (fraction >= 1) {
    location.bearing_against = *back;
    location.bearing_along = Opposite(*back);
  } else if (fraction <= 0) {
    location.bearing_along = *ahead;
    location.bearing_against = Opposite(*ahead);
  } else {
    location.bearing_along = *ahead;
    location.bearing_against = *back;
  }
  location.has_bearings = true;
}

void SearchSourceLocations(const SnapSource& source, const Vertex& point, double radius,
                           const SpatialReferenceHolder& holder, std::vector<CandidateLocation>& found) {
  if (radius < 0) throw HrException(E_INVALIDARG);
  if (!source.searchable) return;
  if (!source.feature_class) throw HrException(E_UNEXPECTED);
  const int shape_field = source.feature_class->GetFields()->ShapeIndex();
  // On a geographic system the radius is in degrees of latitude, and nearness that on the ground.
  const double east_scale = EastScaleAt(point, holder);
  const Ref<Cursor> cursor = source.feature_class->Search(
      {.where = source.attribute_condition, .envelope = GroundEnvelope(point, radius, east_scale)});
  // A street whose shape cannot be read is passed over, as the build passes over it.
  while (const Ref<Row> read = NextReadable(*cursor)) {
    Row& row = *read;
    const Ref<Geometry> shape = As<Geometry>(row.Value(shape_field).GetObject());
    if (!shape || shape->IsEmpty()) continue;
    const CurveHit hit = NearestPointOnGround(shape->Curve(), point, east_scale);
    // The envelope is a box and only a coarse filter, so the distance decides; a hit exactly at
    // the radius is kept.
    if (hit.distance > radius) continue;
    if (row.Id() > INT32_MAX || row.Id() < INT32_MIN)
      throw HrException(kObjectIdTooLarge, Message::ObjectIdsTooLarge());
    CandidateLocation location{.sid = source.sid,
                               .oid = static_cast<int32_t>(row.Id()),
                               .distance_to_candidate = DistanceToCandidate(point, hit, holder),
                               .x = hit.point.x,
                               .y = hit.point.y,
                               .side_of_edge = hit.right_side ? 1 : 2};
    const double f = hit.fraction;
    // The flag set for places within the tolerance of an end makes GetEdgeInfo look up the
    // junction there. The bearings below still use the unmoved fraction.
    if (1 - f < kEndTolerance) {
      location.position_along_feature = kNearFeatureEnd;
      location.at_feature_end = true;
    } else if (f < kEndTolerance) {
      location.position_along_feature = kNearFeatureStart;
      location.at_feature_end = true;
    } else {
      // The start of a later part shares its fraction with the end of the part before; the least one past it is on
      // the later part's edge.
      location.position_along_feature = hit.starts_part ? std::nextafter(f, 1.0) : f;
    }
    if (source.any_course) ComputeCandidateBearings(*shape, hit.point, f, holder, location);
    found.push_back(location);
  }
}

}  // namespace

std::vector<CandidateLocation> FindCandidateLocations(const SnapToRoadsEngine& engine, const GPSPoint& point) {
  // Only the location is checked, not point.valid. It must already be in the network's spatial
  // reference, as BuildObservations leaves it for valid points.
  if (!point.location) throw HrException(E_INVALIDARG);
  const double radius = point.effective_accuracy ? ConvertToleranceToMapUnits(*point.effective_accuracy, Units::kMeters,
                                                                              engine.spatial_reference())
                                                 : engine.tolerance_in_map_units;
  std::vector<CandidateLocation> found;
  for (const SnapSource& source : engine.sources()) {
    if (source.element_type != ElementType::kEdge) continue;
    SearchSourceLocations(source, At(point), radius, engine.spatial_reference(), found);
  }
  return found;
}

const std::vector<EdgeInfoCache::ElementSpan>& EdgeInfoCache::ElementsOf(int32_t sid, int32_t oid) {
  // The entry is made before the edges are read, so a feature without edges is cached as empty and
  // not asked for again. The returned reference survives later insertions, because map nodes do
  // not move.
  const auto [entry, added] = features_.try_emplace({sid, oid});
  if (!added) return entry->second;
  const ForwardStar& traversal = engine_.traversal();
  for (const Edge& edge : engine_.network()->EdgesOfFeature(sid, oid)) {
    // Every span is stored for the along direction, so that from, to and the two blocked flags
    // mean the same whichever direction was listed.
    const Edge along = edge.IsAlong() ? edge : edge.Opposite();
    entry->second.push_back({.eid = along.Id(),
                             .from = along.FromPosition(),
                             .to = along.ToPosition(),
                             .blocked_along = traversal.IsRestricted(along),
                             .blocked_against = traversal.IsRestricted(along.Opposite()),
                             .edge = along});
  }
  return entry->second;
}

std::optional<GPSPointState> EdgeInfoCache::GetEdgeInfo(const CandidateLocation& location) {
  const std::vector<ElementSpan>& elements = ElementsOf(location.sid, location.oid);
  // A feature that the build left out is no part of the network.
  if (elements.empty()) return {};
  double position = location.position_along_feature;
  // At a position shared by two spans the first listed wins: 0.4 falls on the span from 0 to 0.4
  // if that comes before the one from 0.4 to 1.
  const auto covering = std::ranges::find_if(
      elements, [&](const ElementSpan& span) { return span.from <= position && span.to >= position; });
  if (covering == elements.end()) throw HrException(E_UNEXPECTED);
  const ElementSpan& span = *covering;
  // Positions within the tolerance of a span's limits are moved onto them, so that rounding leaves
  // no fraction slightly off 0 or 1.
  if (std::abs(position - span.to) < kEndTolerance) position = span.to;
  if (std::abs(position - span.from) < kEndTolerance) position = span.from;
  // The fraction is measured within the span: position 0.7 on a span from 0.4 to 1 gives 0.5. A
  // span without length gives 0 instead of a division by zero.
  GPSPointState state{.location = location,
                      .eid = span.eid,
                      .from_position = span.from,
                      .to_position = span.to,
                      .blocked_along = span.blocked_along,
                      .blocked_against = span.blocked_against,
                      .fraction_on_element = span.to > span.from ? (position - span.from) / (span.to - span.from) : 0};
  if (location.at_feature_end) {
    // A flagged place lies close to 0 or to 1, so comparing with the middle tells which end it is.
    const Junction junction = location.position_along_feature > 0.5 ? span.edge.ToJunction() : span.edge.FromJunction();
    state.junction = EndJunction{junction.Id(), junction.EdgeCount()};
  }
  return state;
}

std::vector<GPSPointState> FindCandidateStates(const SnapToRoadsEngine& engine, EdgeInfoCache& cache,
                                               const GPSPoint& point) {
  std::vector<GPSPointState> states;
  for (const CandidateLocation& location : FindCandidateLocations(engine, point)) {
    std::optional<GPSPointState> state = cache.GetEdgeInfo(location);
    // One open direction is enough to stay; the state's two flags still tell which one it is.
    if (!state || (state->blocked_along && state->blocked_against)) continue;
    states.push_back(std::move(*state));
  }
  return states;
}

}  // namespace kovu::snap
