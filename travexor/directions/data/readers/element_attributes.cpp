/*
 * Walks a route in travel order, gives its edges their class, time zone, driving side and one-way
 * state from the network's attributes, and lists at its junctions the edges it does not take. The
 * edge last passed is carried along as the arrival, so that turns into the side edges can be
 * judged at the next junction. The restriction IDs have to be set before the walk, because without
 * them nothing counts as restricted. Bearings, length and class of a side edge come from separate
 * calls, which find the edge again by its ID and direction.
 */
#include "travexor/directions/data/readers/element_attributes.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kovu::DirectionsX {
namespace {

// The values of the maneuver class attribute are compared with these numbers, so they must not be
// renumbered.
enum ManeuverClass { kIntersectionInternal = 1, kManeuver = 2 };

/// Whether an edge that leaves a junction is the route's element there: the same element, leaving the junction the way
/// the route does when `leaves` and the way back otherwise, or one stretch of a feature within the other. A loop leaves
/// its junction both ways round, and only one of them is the route's.
bool EdgeRecordMatches(Edge edge, position at, bool leaves) {
  if (!at) return false;
  const edge_element& traveled = at.edge();
  if (traveled.eid != kNoId) {
    if (traveled.eid != edge.Id()) return false;
    if (traveled.from_position == traveled.to_position) return true;  // Goes neither way.
    // Take a route that arrives over an edge from 0 to 1. Seen as leaving the junction, that edge
    // runs from 1 to 0, so the directions differ, and with `leaves` false this is a match.
    return (IsForwardTraversal(traveled) == (edge.ToPosition() > edge.FromPosition())) == leaves;
  }
  // Without a network ID, the source, the object and the stretch of the feature have to decide.
  if (traveled.sid != edge.SourceId() || traveled.soid != edge.ObjectId()) return false;
  constexpr double kSlack = 2 * std::numeric_limits<double>::epsilon();
  const auto [low, high] = std::minmax({edge.FromPosition(), edge.ToPosition()});
  const auto [start, end] = std::minmax(traveled.from_position, traveled.to_position);
  // A route stretch from 0.2 to 0.6 matches an edge from 0 to 1, which contains it. It does not
  // match one from 0.6 to 1, which only touches it. The slack absorbs rounding at the ends.
  return (low + kSlack >= start && high <= end + kSlack) || (start + kSlack >= low && end <= high + kSlack);
}

}  // namespace

template <class Element>
bool ElementAttributeReader::IsElementRestricted(Element element) const {
  // A value above zero prohibits. NaN fails the comparison and so does not restrict.
  return std::ranges::any_of(restriction_ids_, [&](int32_t id) { return network_.values().Value(element, id) > 0; });
}

void ElementAttributeReader::ApplyAttributeMappingToRoute(directions_route& route) const {
  Arrival arrival;
  for (position at = route.first_element(); at; at = at.next()) {
    const element_base& element = at.element();
    // A skipped element leaves the arrival as it was. IsTurnRestricted therefore checks that the
    // arrival really ends at the junction in question.
    if (element.eid == kNoId || element.sid == kNoId) continue;
    if (at.is_junction()) {
      CollectJunctionEdges(at, arrival);
      continue;
    }
    const Edge edge = NetworkEdge(at.edge());
    ReadRouteEdgeAttributes(edge, at.edge());
    // A turn may span several edges, so the point reached in it is handed on from edge to edge.
    arrival = {edge, network_.graph().PendingTurnAfter(edge.arc(), arrival.pending)};
  }
}

std::optional<int32_t> ElementAttributeReader::IntegerValue(Edge edge, const field& attribute) const {
  if (!IsValidFieldIndex(attribute)) return std::nullopt;
  const double value = network_.values().Value(edge, attribute.index);
  // NaN stands for no value and has to be caught before the conversion.
  return std::isnan(value) ? std::nullopt : Variant(value).TryInt32();
}

std::optional<int32_t> ElementAttributeReader::TimeZoneOf(Edge edge) const {
  // This read only tests that a value exists; the zone itself comes from the lookup below.
  if (!IntegerValue(edge, attributes_.time_zone)) return std::nullopt;
  return network_.values().TimeZoneOf(edge);
}

void ElementAttributeReader::Classify(Edge edge, element_type& type, flag_set<edge_flag>& flags) const {
  type = EdgeTypeOfRoadClass(IntegerValue(edge, attributes_.road_class).value_or(0));
  const std::optional<int32_t> maneuver_class = IntegerValue(edge, attributes_.maneuver_class);
  if (maneuver_class == kIntersectionInternal) flags.set(edge_flag::intersection);
  if (maneuver_class == kManeuver) flags.set(edge_flag::maneuver);
}

void ElementAttributeReader::ReadRouteEdgeAttributes(Edge edge, edge_element& element) const {
  Classify(edge, element.type, element.flags);
  element.properties.timezone_id = TimeZoneOf(edge);
  if (const auto side = IntegerValue(edge, attributes_.driving_side)) element.driving_side = traffic_side(*side);
  // Exactly one closed direction makes a one-way street; an edge closed both ways is not one.
  element.flags.set(edge_flag::one_way, IsElementRestricted(edge) != IsElementRestricted(edge.Opposite()));
}

void ElementAttributeReader::CollectJunctionEdges(position at, const Arrival& arrival) const {
  const position in = at.previous_edge();
  const position out = at.next_edge();
  // A junction with no route edge on either side gets no side edges.
  if (!in && !out) return;
  junction_element& element = at.junction();
  const Junction junction = network_.JunctionById(element.eid);
  for (int32_t i = 0; i < junction.EdgeCount(); ++i) {
    const Edge leaving = junction.EdgeLeaving(i);
    // The arriving edge is compared against the way back and the departing one in its own
    // direction, which keeps the other end of a loop in the list.
    if (EdgeRecordMatches(leaving, in, false) || EdgeRecordMatches(leaving, out, true)) continue;
    element.adjacencies.push_back(MakeAdjacentEdgeRecord(leaving, arrival));
  }
  // Edges that leave along their feature come before those that leave against it; source, object
  // and start position decide among equals.
  std::ranges::sort(element.adjacencies, {}, [](const adjacency& side) {
    return std::tuple(side.to_position < side.from_position, side.sid, side.soid, side.from_position);
  });
  if (!element.adjacencies.empty()) element.type = element_type::road_intersection;
}

adjacency ElementAttributeReader::MakeAdjacentEdgeRecord(Edge leaving, const Arrival& arrival) const {
  adjacency side;
  side.eid = static_cast<int32_t>(leaving.Id());
  side.sid = leaving.SourceId();
  side.soid = leaving.ObjectId();
  side.from_position = leaving.FromPosition();
  side.to_position = leaving.ToPosition();

  // The edge is taken as leaving the junction, so its opposite is the way in.
  const bool closed_outwards = IsElementRestricted(leaving);
  const bool closed_inwards = IsElementRestricted(leaving.Opposite());
  // A prohibited turn stops the departure but does not make the street one-way. If the edge is
  // open both ways and only the turn is prohibited, the side is incoming, but not outgoing,
  // one-way or restricted.
  const bool can_leave = !closed_outwards && !IsTurnRestricted(arrival, leaving);
  side.flags.set(edge_flag::one_way, closed_outwards != closed_inwards);
  side.flags.set(edge_flag::restricted, !can_leave && closed_inwards);
  side.flags.set(edge_flag::outgoing, can_leave);
  side.flags.set(edge_flag::incoming, !closed_inwards);
  return side;
}

bool ElementAttributeReader::IsTurnRestricted(const Arrival& arrival, Edge leaving) const {
  // At the start of the route there is no arrival, and so no turn to judge.
  if (!arrival.edge || restriction_ids_.empty() || arrival.edge.ToJunction() != leaving.FromJunction()) return false;
  const Graph& graph = network_.graph();
  const TurnIndex turn = graph.FindTurn(true, arrival.pending, arrival.edge.arc(), leaving.arc());
  // A turn stored in the graph decides alone; an implicit turn is evaluated only when none is
  // found.
  if (turn != kNoIndex) return IsElementRestricted(Turn(graph, turn));
  return network_.values().HasImplicitTurns() && graph.IsImplicitTurn(arrival.edge.arc(), leaving.arc()) &&
         IsElementRestricted(Turn(graph, arrival.edge, leaving));
}

void ElementAttributeReader::LoadAdjacentEdgeBearings(adjacency& side) const {
  const Edge edge = NetworkEdge(side);
  side.azimuth = {static_cast<float>(edge.StartAzimuth()), static_cast<float>(edge.EndAzimuth()),
                  azimuth_state::from_attributes};
}

void ElementAttributeReader::LoadAdjacentEdgeLength(adjacency& side) const {
  const Edge edge = NetworkEdge(side);
  // Without a length attribute the side keeps the length it had.
  if (!IsValidFieldIndex(attributes_.length)) return;
  // A length may be marked as not traversable in one direction.
  const auto length = [&](Edge directed) { return network_.values().Value(directed, attributes_.length.index); };
  // A negative value marks the closed direction. With -1 along the edge and 120 against it the
  // length is 120, and with -1 both ways it is 0.
  side.length = length(edge) >= 0 ? length(edge) : std::max(length(edge.Opposite()), 0.0);
}

void ElementAttributeReader::LoadAdjacentEdgeClass(adjacency& side) const {
  Classify(NetworkEdge(side), side.type, side.flags);
}

}  // namespace kovu::DirectionsX
