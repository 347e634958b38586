/*
 * Picks the elements of a route on one line feature that a nearby landmark belongs to, and hangs
 * the landmark on them. Junctions compete by distance and end up with one landmark, while an edge
 * collects what passes it and also records position and side. Both ways skip unnamed landmarks,
 * work in the units of the feature's line and turn distances into meters through
 * `meters_per_unit`. The context's line and edge range must not be empty, as their first elements
 * are read unchecked.
 */
#include "travexor/directions/core/access/landmark_search.h"

#include <algorithm>
#include <cmath>

namespace kovu::travexor::directions {
namespace {

spatial_landmark_item MakeItem(directions_route& route, const LandmarkCandidate& landmark, double meters) {
  spatial_landmark_item item;
  item.object_id = landmark.object_id;
  item.table_id = landmark.table_id;
  item.name = PlainName(route.InternTrimmedName(landmark.name));
  item.distance = meters;
  return item;
}

void OfferLandmarkToJunction(position junction, const LandmarkCandidate& landmark, double meters, double max_meters) {
  if (!junction) return;
  std::vector<spatial_landmark_item>& held = junction.junction().spatial_landmarks;
  // The limit is the distance of the landmark already held, or `max_meters` while there is none.
  // Equality passes, so with one held at 30 m a later one at 30 m replaces it and one at 31 m is
  // dropped.
  if (meters <= (held.empty() ? max_meters : held.front().distance))
    held = {MakeItem(junction.route(), landmark, meters)};
}

/// A name of nothing but spaces is no name either.
bool IsNamed(const LandmarkCandidate& landmark) { return landmark.name.find_first_not_of(L' ') != std::wstring::npos; }

}  // namespace

void AttachJunctionLandmark(const landmark_search_context& context, const LandmarkCandidate& landmark,
                            double max_meters) {
  if (!IsNamed(landmark)) return;
  const auto offer = [&](position junction, double source_position) {
    const point place = FindVertexAtPositionFromStart(context.line, source_position);
    OfferLandmarkToJunction(junction, landmark, PointDistance(place, landmark.location) * context.meters_per_unit,
                            max_meters);
  };
  // The loop below offers only the far end of each edge, so the near end of the first edge needs
  // its own offer.
  const position first = context.edges.front();
  offer(first.previous_junction(), first.edge().from_position);
  for (position edge : context.edges) offer(edge.next_junction(), edge.edge().to_position);
}

void AttachEdgeLandmark(const landmark_search_context& context, const LandmarkCandidate& landmark, double max_meters) {
  if (!IsNamed(landmark)) return;
  // The search runs in line units, so the limit is divided: 50 m at 0.5 meters per unit becomes
  // 100 units.
  const auto segment = NearestSegment(context.line, landmark.location, max_meters / context.meters_per_unit);
  if (!segment) return;
  const polyline_vertex& a = context.line[segment->index];
  const polyline_vertex& b = context.line[segment->index + 1];
  const double length = PointDistance(a, b);
  // The source position is read off between the two vertices. With `d` of 0.2 at `a` and 0.4 at
  // `b`, a point a quarter of the way along gives 0.25. A segment without length uses `a` itself,
  // which avoids dividing by zero.
  const double source_position = LerpVertex(a, b, length == 0 ? 0 : PointDistance(a, segment->nearest) / length).d;

  for (position at : context.edges) {
    edge_element& edge = at.edge();
    const auto [low, high] = std::minmax(edge.from_position, edge.to_position);
    // Both ends count as inside, so a point exactly where two edges meet goes to the earlier one,
    // as the loop returns after its first hit.
    if (source_position < low || source_position > high) continue;
    spatial_landmark_item item =
        MakeItem(at.route(), landmark, std::sqrt(segment->squared_distance) * context.meters_per_unit);
    item.position = source_position;
    item.side = SideOfPoint(a, b, landmark.location);
    // The side was found in the direction of the line, so it is turned round for an edge travelled
    // against it.
    if (!IsForwardTraversal(edge)) item.side = FlipSide(item.side);
    edge.spatial_landmarks.push_back(item);
    return;
  }
}

}  // namespace kovu::travexor::directions
