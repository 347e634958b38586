#include "travexor/directions/core/recognizers/u_turns.h"

#include <algorithm>
#include <set>

#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/recognizers/chain_turns.h"
#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/landmarks.h"
#include "travexor/directions/core/recognizers/lanes.h"

namespace kovu::travexor::directions {
namespace {

constexpr int kMostConnectionSteps = 3;

/// A verifier tells whether an edge may still be part of a connection that begins after the junction `start`.
struct internal_intersection_verifier {
  explicit internal_intersection_verifier(position /*start*/) {}
  bool check(position edge) const {
    return IsChainEdge(edge.edge(), edge_flag::intersection) || IsChainEdge(edge.edge(), edge_flag::maneuver);
  }
};

/// Passes edges within 50 meters, until they bring a third name.
class short_connection_verifier {
 public:
  explicit short_connection_verifier(position start) : approach_(start.previous_edge()) {}

  bool check(position edge) {
    if (!IsWithin(kLongestMeters, approach_, edge)) return false;
    if (!edge.edge().names.empty()) names_.insert(edge.edge().names.front().base);
    return names_.size() <= kMostNames;
  }

 private:
  static constexpr double kLongestMeters = 50;
  static constexpr size_t kMostNames = 2;

  position approach_;
  std::set<std::wstring_view> names_;
};

/// `start` is the junction that was asked about, `at` the one where the turn begins.
DirectionItem& TellUTurn(position start, position at, const edge_element& back, float angle,
                         recognition_context& context) {
  Mark(start, junction_flag::maneuver_point);
  Mark(at, junction_flag::u_turn);
  DirectionItem item = MakeJunctionItem(at, AdjustCodeForDrivingSide(maneuver_code::u_turn, back.driving_side));
  SetItemNames(back, context, item);
  item.turn_angles = {angle};
  if (!TakeReferenceLandmark(at, context.data, item)) CrossStreetFill(at, context, item);
  AppendLaneEntries(JunctionLanes(start.junction()), item);
  return context.items.emplace_back(std::move(item));
}

bool RecognizeReversal(position at, position&, recognition_context& context) {
  if (!HasEdgesAround(at) || !HasMark(at, junction_flag::u_turn)) return false;
  TellUTurn(at, at, EdgeAfter(at), TurnAngle(EdgeBefore(at).generalized_azimuth, EdgeAfter(at).generalized_azimuth),
            context);
  return true;
}

/// Whether the street that the route arrives on leads on from the junction, be it as a side street.
bool StreetGoesOn(position at, recognition_context& context) {
  if (!HasMark(at, junction_flag::base_name_change)) return true;
  return std::ranges::any_of(at.junction().adjacencies, [&](adjacency& road) {
    context.data.load_adjacency_names(context.route, road);
    return HaveSameBaseName(FirstName(road.names), FirstName(EdgeBefore(at).names));
  });
}

bool RecognizeUTurnAtFirstRoad(position at, position&, recognition_context& context) {
  if (!at.previous_edge() || !at.next_edge().next_edge() || HasMark(at, junction_flag::base_name_change)) return false;
  const edge_element& in = EdgeBefore(at);
  const edge_element& back = EdgeAfter(at);
  if (!IsOppositeAzimuth(in.immedaite_azimuth, back.immedaite_azimuth, /*use_start_of_a=*/true)) return false;
  if (!HasOutgoingAdjacency(at) || in.type != back.type || !back.flags.has(edge_flag::one_way)) return false;
  if (!StreetGoesOn(at.next_junction(), context)) return false;
  TellUTurn(at, at, back, TurnAngleAt(at), context);
  return true;
}

bool LeadsOntoPlainRoad(position at) {
  return at.next_edge() && EdgeAfter(at).type != element_type::roundabout_road &&
         EdgeAfter(at).type != element_type::ramp;
}

bool IsUTurnConnectionEntry(position at) {
  const edge_element& in = EdgeBefore(at);
  return HasOutgoingAdjacency(at) && (in.flags.has(edge_flag::intersection) || !IsUnnamedEdge(in)) &&
         in.flags.has(edge_flag::one_way) && LeadsOntoPlainRoad(at) && IsRealTurnAngle(TurnAngleAt(at));
}

bool IsConnectionStep(position at, auto& verifier) {
  return at.next_junction() && !at.is_stop() && LeadsOntoPlainRoad(at) && verifier.check(at.previous_edge());
}

position FindConnectionEntry(position at, auto& verifier) {
  for (; !at.is_stop() && at.next_edge() && verifier.check(at.next_edge()); at = at.next_junction()) {
    if (IsUTurnConnectionEntry(at)) return at;
  }
  return at.route().end_position();
}

/// The junction at which the route joins the carriageway that leads back along `in`.
position FindConnectionExit(position entry, const edge_element& in, auto& verifier) {
  position at = entry.next_junction();
  for (int step = 1; step <= kMostConnectionSteps && IsConnectionStep(at, verifier); ++step, at = at.next_junction()) {
    const edge_element& back = EdgeAfter(at);
    if (!IsTurnBackAngle(TurnAngle(in, back))) continue;
    const bool crossing = in.flags.has(edge_flag::intersection) || back.flags.has(edge_flag::intersection);
    const bool more = step < kMostConnectionSteps && IsConnectionStep(at.next_junction(), verifier);
    if ((crossing && !more) || EdgesShareName(in, back)) return at;
  }
  return entry.route().end_position();
}

template <class Verifier>
bool RecognizeUTurnViaConnection(position start, position& resume, recognition_context& context) {
  if (!HasEdgesAround(start)) return false;
  Verifier verifier(start);
  const position entry = FindConnectionEntry(start, verifier);
  const position exit = FindConnectionExit(entry, EdgeBefore(start), verifier);
  if (!exit) return false;
  const edge_element& back = EdgeAfter(exit);
  AppendSpanBetweenJunctions(TellUTurn(start, entry, back, TurnAngle(EdgeBefore(start), back), context), entry, exit);
  resume = exit.next_junction();
  return true;
}

bool IsReversalJunction(position at) {
  const position in = PreviousEdgeWithLength(at);
  if (!in || !at.next_edge()) return false;
  const edge_element& a = in.edge();
  const edge_element& b = EdgeAfter(at);
  return IsOppositeAzimuth(a.generalized_azimuth, b.generalized_azimuth, /*use_start_of_a=*/false) &&
         ((IsUnnamedEdge(a) && IsUnnamedEdge(b)) || EdgesShareName(a, b));
}

}  // namespace

const recognizer u_turn_azimuth_recognizer{AlwaysEnabled, RecognizeReversal};
const recognizer u_turn_at_first_road_recognizer{AlwaysEnabled, RecognizeUTurnAtFirstRoad};
const recognizer u_turn_via_intersection_recognizer{HasManeuverClasses,
                                                    RecognizeUTurnViaConnection<internal_intersection_verifier>};
const recognizer u_turn_via_connection_recognizer{AlwaysEnabled,
                                                  RecognizeUTurnViaConnection<short_connection_verifier>};

void MarkReversalJunctions(directions_route& route) {
  for (position at : route.junctions()) {
    if (IsReversalJunction(at)) Mark(at, junction_flag::u_turn);
  }
}

bool HasOutgoingAdjacency(position at) {
  return std::ranges::any_of(at.junction().adjacencies,
                             [](const adjacency& road) { return road.flags.has(edge_flag::outgoing); });
}

}  // namespace kovu::travexor::directions
