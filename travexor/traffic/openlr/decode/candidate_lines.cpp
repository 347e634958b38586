/*
 * Finds the lines that could carry a location reference point and rates how well they fit it.
 * FindCandidateNodes gives the junctions near the point, and FindCandidateLines rates the lines
 * that leave them, or enter them for the last point; where these fit poorly, it also projects the
 * point onto lines nearby. Both ways go through RateLine, which adds up ratings for distance,
 * bearing, road class and form of way, so their candidates can be sorted together. Network data
 * comes through DataAccess, and nothing is kept here between calls.
 */
#include "travexor/traffic/openlr/decode/candidate_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "travexor/traffic/openlr/decode/data_access.h"

namespace kovu::openlr {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kBearingScale = 100000;

// Junction candidates this near and this well rated need no projected ones beside them.
constexpr int32_t kNearEnoughJunctionM = 5;
// With the default parameters a perfect line at distance 0 reaches 3 * (100 + 100 + 100) + 3 * 100
// = 1200, so this asks for a nearly perfect fit.
constexpr int32_t kGoodEnoughRating = 1150;

// A walk along lines of two-edge junctions that keeps finding lines of no length gives up after this many.
constexpr int kMaxBearingWalkSteps = 1000;

// How well a line's form of way fits a point's: rows by the point's, columns by the line's; 0 fits best.
constexpr int kFormOfWayClasses[8][8] = {
    {2, 2, 2, 2, 2, 2, 2, 2}, {2, 0, 1, 3, 3, 3, 3, 3}, {2, 1, 0, 1, 2, 3, 3, 3}, {2, 3, 1, 0, 2, 2, 3, 3},
    {2, 3, 2, 2, 0, 2, 3, 3}, {2, 3, 3, 2, 2, 0, 3, 3}, {2, 3, 3, 3, 3, 3, 0, 3}, {2, 3, 3, 3, 3, 3, 3, 0},
};
// Indexed by the class from the table above: point form 1 against line form 3 is class 3 and rates
// 25. Row 0 holds class 2 throughout, so a point of form 0 rates 50 with whatever line.
constexpr int32_t kFormOfWayRatings[] = {100, 50, 50, 25};
constexpr int32_t kRoadClassRatings[] = {100, 75, 50};

// A higher number is a lower class. With the default variance of 2, a point whose lfrcnp is 3
// admits lines up to class 5. An lfrcnp outside the table gives -1, which no class from 0 up
// passes.
bool AllowsRoadClass(const LocationReferencePoint& point, const DecoderParameters& parameters, int32_t frc) {
  return parameters.LowestAllowedRoadClass(point.lfrcnp) >= frc;
}

// The line of another edge that goes on from `line` through its end junction (or, backwards, comes into its start
// junction) when that junction joins exactly two edges.
const Line* ContinuationOf(const Line& line, bool forward, DataAccess& access) {
  const int64_t junction = forward ? line.end_node : line.start_node;
  if (access.NodeDegree(junction) != 2) return nullptr;
  for (const Line& next : access.LinesAtNode(junction)) {
    // Another line of the same edge, such as the one in the opposite direction, would turn the
    // walk back on itself.
    if (OnSameEdge(next.key, line.key)) continue;
    if ((forward ? next.start_node : next.end_node) == junction) return &next;
  }
  return nullptr;
}

// The point `distance_m` on from `along_m` on the line, over two-edge junctions, or where the walk must stop.
std::optional<LonLat> SecondBearingPoint(const Line& start, bool forward, int32_t along_m, int32_t distance_m,
                                         const std::shared_ptr<DataAccess>& access) {
  Line line = start;
  // Metres from the starting position to the far end of the current line. It grows with each line
  // walked, in 64 bits so that long sums cannot overflow.
  int64_t room = forward ? access->LineLength(line.key) - int64_t{along_m} : along_m;
  for (int step = 0; room <= distance_m; ++step) {
    const Line* next = step < kMaxBearingWalkSteps ? ContinuationOf(line, forward, *access) : nullptr;
    // At a dead end, a real junction or the step limit, the bearing is taken to the node reached,
    // even if that is nearer than distance_m.
    if (!next) return access->NodePoint(forward ? line.end_node : line.start_node);
    line = *next;
    room += access->LineLength(line.key);
  }
  // room - distance_m is the part of the last line left beyond the target. Forward from 25 m on a
  // 30 m line, with 20 m to go, room is 5, then 45 after a 40 m line; 25 m are left over, so the
  // point lies at 40 - 25 = 15 m. Backward, the leftover is itself the distance from the line's
  // start.
  const int64_t at = forward ? access->LineLength(line.key) - (room - distance_m) : room - distance_m;
  return PointAlongLine(line, static_cast<int32_t>(at), access);
}

// Bearings are compared around the circle: 350 against 10 differs by 340, which folds to 20, and
// with the defaults (1 - 20 / 45) * 100 is cut to 55.
int32_t BearingRating(double line_bearing, double point_bearing, const DecoderParameters& parameters) {
  double difference = std::round(std::abs(line_bearing - point_bearing));
  if (difference > 180) difference = 360 - difference;
  if (difference > parameters.max_bearing_difference) return 0;
  return static_cast<int32_t>((1 - difference / parameters.max_bearing_difference) * parameters.max_bearing_rating);
}

int32_t RoadClassRating(const LocationReferencePoint& point, int32_t frc) {
  const auto difference = static_cast<size_t>(std::abs(static_cast<int32_t>(point.frc) - frc));
  return difference < std::size(kRoadClassRatings) ? kRoadClassRatings[difference] : 0;
}

int32_t FormOfWayRating(const LocationReferencePoint& point, int32_t fow) {
  return kFormOfWayRatings[kFormOfWayClasses[std::min<uint32_t>(point.fow, 7)][std::clamp(fow, 0, 7)]];
}

// The distance of the projected point from the line's start, as stored caches measured it: whole metres per segment.
int32_t ProjectionOffset(const LinePoints& points, const PolylineProjection& projection) {
  // The cut to whole metres happens per segment, not on the sum: halfway along the second of two
  // segments of 10.7 m and 20.9 m gives 10 + 10 = 20, not 21. The caller must rule out kNoSegment
  // first, because the segment number is used as an index.
  int32_t offset = 0;
  const size_t nearest_end = projection.segment - 1;  // 0-based index of the nearest segment's end point
  for (size_t i = 1; i < nearest_end; ++i)
    offset += static_cast<int32_t>(AndoyerLambertDistance(points[i - 1], points[i]));
  const auto nearest = static_cast<int32_t>(AndoyerLambertDistance(points[nearest_end - 1], points[nearest_end]));
  return offset + static_cast<int32_t>(nearest * projection.ratio);
}

// The first junction_candidates entries of candidates must be those found at junctions; a line
// already among them is updated in place rather than listed twice. New lines are gathered apart,
// so that this range and its iterators stay valid during the loop.
void AddProjectedCandidates(const LocationReferencePoint& point, const DecoderParameters& parameters,
                            const std::shared_ptr<DataAccess>& access, size_t junction_candidates,
                            std::vector<CandidateLine>& candidates) {
  std::vector<Line> lines;
  access->FindClosestLines({point.lon, point.lat}, parameters.max_node_distance_m, lines);
  std::vector<CandidateLine> projected;
  for (const Line& line : lines) {
    const LinePoints points = access->LineGeometry(line.key);
    const PolylineProjection projection = ProjectOnPolyline(points, {point.lon, point.lat});
    if (projection.segment == PolylineProjection::kNoSegment) continue;
    if (projection.distance_m > parameters.max_node_distance_m) continue;
    if (!AllowsRoadClass(point, parameters, access->LineFrc(line.key))) continue;
    const int32_t offset = ProjectionOffset(points, projection);
    int32_t rating = RateLine(point, point.is_last, line, projection.distance_m, offset, parameters, access);
    // The reduction favours junctions when some were accepted, and it comes before the threshold:
    // 840 becomes 798 and fails the default minimum of 800.
    if (junction_candidates > 0) rating = static_cast<int32_t>(std::roundf(rating * parameters.projection_factor));
    if (rating < parameters.min_accepted_rating) continue;
    const auto same = std::find_if(candidates.begin(), candidates.begin() + junction_candidates,
                                   [&](const CandidateLine& c) { return c.line.key == line.key; });
    if (same != candidates.begin() + junction_candidates) {
      // The junction candidate moves to the projected point when that fits better.
      if (rating > same->rating) {
        same->rating = rating;
        same->projection_offset_m = offset;
      }
      continue;
    }
    projected.push_back({.line = line, .valid = true, .rating = rating, .projection_offset_m = offset});
  }
  // Projected lines go in front, so after the caller's stable sort they precede junction
  // candidates of equal rating.
  candidates.insert(candidates.begin(), projected.begin(), projected.end());
}

}  // namespace

std::vector<CandidateNode> FindCandidateNodes(const LocationReferencePoint& point, const DecoderParameters& parameters,
                                              DataAccess& access) {
  std::vector<NodeSource> features;
  access.FindClosestNodes({point.lon, point.lat}, parameters.max_node_distance_m, features);
  std::vector<CandidateNode> nodes;
  for (const NodeSource& feature : features) {
    // The distance is rounded before the test, so a junction 100.4 m away still passes a radius of
    // 100.
    const int32_t distance = GeodesicDistance({point.lon, point.lat}, feature.point);
    if (distance > parameters.max_node_distance_m) continue;
    nodes.push_back({.node = access.NodeOf(feature), .distance_m = distance});
  }
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const CandidateNode& a, const CandidateNode& b) { return a.distance_m < b.distance_m; });
  return nodes;
}

double LineBearing(const Line& line, bool is_last, int32_t along_m, const DecoderParameters& parameters,
                   const std::shared_ptr<DataAccess>& access) {
  if (!access || along_m < 0 || along_m > access->LineLength(line.key)) return -1;
  const std::optional<LonLat> p0 = PointAlongLine(line, along_m, access);
  const std::optional<LonLat> p1 = SecondBearingPoint(line, !is_last, along_m, parameters.bearing_distance_m, access);
  if (!p0 || !p1) return -1;
  // East comes first and north second, which makes the angle run clockwise from north. The cosine
  // shrinks longitude to the scale of latitude, by half at 60 degrees. Due west comes out as -90
  // and is turned into 270 below.
  double bearing = std::atan2((p1->x - p0->x) * kBearingScale * std::cos(p1->y * kRadiansPerDegree),
                              (p1->y - p0->y) * kBearingScale) *
                   kDegreesPerRadian;
  if (bearing < 0) bearing += 360;
  return bearing;
}

int32_t RateLine(const LocationReferencePoint& point, bool is_last, const Line& line, int32_t distance_m,
                 int32_t along_m, const DecoderParameters& parameters, const std::shared_ptr<DataAccess>& access) {
  const int32_t length = access->LineLength(line.key);
  int32_t distance_rating = std::max(0, parameters.max_node_distance_m - distance_m);
  if (along_m <= 0 || along_m >= length) {
    const int64_t junction = is_last ? line.end_node : line.start_node;
    if (access->NodeDegree(junction) > 2) {
      distance_rating = static_cast<int32_t>(static_cast<float>(distance_rating) * parameters.junction_factor);
    }
  }
  const int32_t bearing_rating =
      BearingRating(LineBearing(line, is_last, along_m, parameters, access), point.bearing, parameters);
  const int32_t frc_rating = RoadClassRating(point, access->LineFrc(line.key));
  const int32_t fow_rating = FormOfWayRating(point, access->LineFormOfWay(line.key));
  return (fow_rating + frc_rating + bearing_rating) * parameters.line_factor + distance_rating * parameters.node_factor;
}

std::vector<CandidateLine> FindCandidateLines(const LocationReferencePoint& point, bool is_last,
                                              const std::vector<CandidateNode>& nodes,
                                              const DecoderParameters& parameters,
                                              const std::shared_ptr<DataAccess>& access) {
  std::vector<CandidateLine> candidates;
  // These starting values make the test after the loop call for projection when no junction line
  // is accepted, also when nodes is empty.
  int32_t nearest = std::numeric_limits<int32_t>::max();
  int32_t best = std::numeric_limits<int32_t>::min();
  for (const CandidateNode& node : nodes) {
    for (const Line& line : access->LinesAtNode(node.node)) {
      if ((is_last ? line.end_node : line.start_node) != node.node) continue;
      // The class limit concerns the way to the next point, so it is not applied here to the last
      // point.
      if (!is_last && !AllowsRoadClass(point, parameters, access->LineFrc(line.key))) continue;
      // The last point sits at the line's end, from where the bearing is measured backward.
      const int32_t along = is_last ? access->LineLength(line.key) : 0;
      const int32_t rating = RateLine(point, is_last, line, node.distance_m, along, parameters, access);
      if (rating < parameters.min_accepted_rating) continue;
      candidates.push_back({.line = line, .valid = true, .rating = rating});
      // nearest and best may come from different lines; rejected lines count for neither.
      nearest = std::min(nearest, node.distance_m);
      best = std::max(best, rating);
    }
  }
  if (nearest > kNearEnoughJunctionM || best < kGoodEnoughRating) {
    AddProjectedCandidates(point, parameters, access, candidates.size(), candidates);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const CandidateLine& a, const CandidateLine& b) { return a.rating > b.rating; });
  return candidates;
}

}  // namespace kovu::openlr
