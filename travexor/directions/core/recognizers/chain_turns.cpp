/*
 * Tells a run of flagged edges as a single turn item. Both recognizers test the junction with
 * StartsChain, walk the run with FindChainEnd, work out one angle for the whole run and set
 * `resume` at or just past its end. They share state through the ignored_maneuver_or_intersection
 * flag on the edges: once it is set, IsChainEdge refuses the edge, so a chain given up once does
 * not start a turn at a later junction.
 */
#include "travexor/directions/core/recognizers/chain_turns.h"

#include <cmath>

#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/landmarks.h"
#include "travexor/directions/core/recognizers/lanes.h"
#include "travexor/directions/core/recognizers/turns.h"

namespace kovu::travexor::directions {
namespace {

using enum edge_flag;

// Decides about a chain that runs into a stop: kGiveUp reports no chain, kEnd accepts the stop as
// its end.
enum class AtStop { kGiveUp, kEnd };

/// The junction at which the chain after `start` ends, and which has an edge after it; `start` where there is none.
position FindChainEnd(position start, edge_flag kind, AtStop at_stop) {
  position end = start;
  // Every junction passed, `start` included, must be eligible for a turn and not be a stop; a
  // `start` that fails this comes back unchanged, which callers read as no chain.
  while (!end.is_stop() && end.next_edge().next_junction() && IsChainEdge(EdgeAfter(end), kind) &&
         IsTurnEligible(end)) {
    end = end.next_edge().next_junction();
  }
  if (end == start || (end.is_stop() && at_stop == AtStop::kGiveUp)) return start;
  // Callers read the edge after the end, so where none follows the end steps back one junction. A
  // chain of one edge then shrinks to `start`, that is, to no chain.
  return end.next_edge() ? end : end.previous_junction();
}

bool StartsChain(position at, edge_flag kind) {
  return HasEdgesAround(at) && IsChainEdge(EdgeAfter(at), kind) && !HasMark(at, junction_flag::roundabout_exit_point);
}

bool IntersectionChainLeadsToManeuverEdge(position at) {
  // Reads the plain flags rather than IsChainEdge, so edges already given up are still walked
  // through.
  position edge = at.next_edge();
  while (edge && edge.edge().flags.has(intersection)) edge = edge.next_edge();
  return edge && edge.edge().flags.has(maneuver);
}

void IgnoreIntersectionChain(position at) {
  // The edge before is given up too, or BelongsToIntersectionChain would still see a chain ending
  // at this junction.
  if (EdgeBefore(at).flags.has(intersection)) EdgeBefore(at).flags.set(ignored_maneuver_or_intersection);
  for (position edge = at.next_edge(); edge && edge.edge().flags.has(intersection); edge = edge.next_edge()) {
    edge.edge().flags.set(ignored_maneuver_or_intersection);
  }
}

/// The chain's last junction is looked at again where something else begins there.
position ResumePositionAfterChain(position end) {
  const edge_element& out = EdgeAfter(end);
  return IsTurnEligible(end) && !IsChainEdge(out, intersection) && !IsChainEdge(out, maneuver) ? end.next_junction()
                                                                                               : end;
}

bool HasUTurnMarkBetween(position start, position end) {
  for (position at : position_range(start, end)) {
    if (HasMark(at, junction_flag::u_turn)) return true;
  }
  return false;
}

float SignedTurnAngle(position at) { return TurnDeviation(EdgeBefore(at), EdgeAfter(at)); }

position FindSharpestTurn(position start, position end) {
  position sharpest = start;
  // The range goes one position past `end` so that the last junction competes too. The comparison
  // is strict, so the first of equal turns wins: of 40, -70 and 70 degrees, the one at -70 is
  // taken.
  for (position at : position_range(start, end.next())) {
    if (std::abs(SignedTurnAngle(at)) > std::abs(SignedTurnAngle(sharpest))) sharpest = at;
  }
  return sharpest;
}

/// Where either edge lies inside the intersection itself, its far end counts.
float IntersectionChainTurnAngle(const edge_element& in, const edge_element& out) {
  // An incoming edge inside the intersection that swings from 0 to 30 degrees is taken to end at
  // 0, so the bend within the crossing does not distort the angle between the roads outside.
  azimuth_pair from = in.immedaite_azimuth;
  azimuth_pair to = out.immedaite_azimuth;
  if (in.flags.has(intersection)) from.end = from.start;
  if (out.flags.has(intersection)) to.start = to.end;
  return TurnAngle(from, to);
}

void UpdateNameChangeMark(position at, const edge_element& out) {
  at.junction().flags.set(junction_flag::full_name_change, !EdgesShareFullName(EdgeBefore(at), out));
}

position ResumePositionAfterIntersection(position end) {
  if (end.is_stop()) return end;
  const edge_element& out = EdgeAfter(end);
  // A last intersection edge that leads straight to a stop is passed over as well, unless it is
  // degenerate.
  if (out.flags.has(intersection) && end.next_junction().is_stop() && !IsDegenerateEdge(out))
    return end.next_junction();
  return ResumePositionAfterChain(end);
}

bool RecognizeIntersectionTurn(position start, position& resume, recognition_context& context) {
  if (!StartsChain(start, intersection)) return false;
  const position end = FindChainEnd(start, intersection, AtStop::kEnd);
  // Comes before the test for an empty chain, so the edges are given up even where FindChainEnd
  // found nothing to follow.
  if (IntersectionChainLeadsToManeuverEdge(start) || HasUTurnMarkBetween(start, end)) {
    IgnoreIntersectionChain(start);
    return false;
  }
  if (end == start) return false;

  const position turn = FindSharpestTurn(start, end);
  const bool stays = HasSameNameOrBothUnnamed(EdgeBefore(start), EdgeAfter(turn));
  // Nothing is told here, yet `resume` is still set according to the chain's end.
  if (!IsTurnEligible(turn) || !IsWorthTelling(turn, end.next_edge(), stays)) {
    resume = ResumePositionAfterChain(end);
    return false;
  }

  // Compares with the road beyond the whole chain, as the edge right after the turn may still lie
  // inside the intersection.
  UpdateNameChangeMark(turn, EdgeAfter(end));
  DirectionItem item =
      MakeTurnItem(start, turn, end, IntersectionChainTurnAngle(EdgeBefore(start), EdgeAfter(end)), context);
  AppendLaneEntries(FindTurnLanes(start, turn), item);
  if (!FillLandmarkOrSignpost(start, context, item))
    (stays ? CrossStreetFill : IntersectionNameFill)(turn, context, item);
  context.items.push_back(std::move(item));
  resume = ResumePositionAfterIntersection(end);
  return true;
}

/// A slip road bends the same way at both its ends, and at neither by more than a right angle.
std::optional<float> SlipRoadTurnAngle(position start, position end) {
  // The larger of the entry bend and the overall bend is used: an entry of 30 with 80 overall
  // gives 80, an entry of 60 with 40 overall gives 60. An entry of exactly 0 is grouped with
  // negative bends, so it fits an exit of -20 but not one of 20.
  const float entry = SignedTurnAngle(start);
  const float exit = SignedTurnAngle(end);
  if (std::abs(entry) > 90 || std::abs(exit) > 90 || (entry > 0) != (exit > 0)) return std::nullopt;
  const float overall = TurnDeviation(EdgeBefore(start), EdgeAfter(end));
  return NormalizeAngle(std::abs(entry) > std::abs(overall) ? entry : overall, 0);
}

bool RecognizeManeuverTurn(position start, position& resume, recognition_context& context) {
  // Without the check on the edge before, a junction in the middle of a slip road would start a
  // turn of its own.
  if (!StartsChain(start, maneuver) || IsChainEdge(EdgeBefore(start), maneuver)) return false;
  const position end = FindChainEnd(start, maneuver, AtStop::kGiveUp);
  if (end == start || !IsTurnEligible(end)) return false;
  const std::optional<float> angle = SlipRoadTurnAngle(start, end);
  if (!angle) return false;

  DirectionItem item = MakeTurnItem(start, start, end, *angle, context);
  AppendSpanBetweenJunctions(item, start, end);
  AppendLaneEntries(JunctionLanes(start.junction()), item);
  if (!FillLandmarkOrSignpost(start, context, item)) IntersectionNameFill(start, context, item);
  context.items.push_back(std::move(item));

  // Must come before ResumePositionAfterChain. Once these edges are given up, the edge after `end`
  // no longer counts as a chain, so `resume` moves past `end` and the intersection is not told as
  // a second turn.
  if (EdgeAfter(end).flags.has(intersection)) IgnoreIntersectionChain(end);
  UpdateNameChangeMark(start, EdgeAfter(end));
  resume = ResumePositionAfterChain(end);
  return true;
}

}  // namespace

const recognizer internal_intersection_turn_recognizer{HasManeuverClasses, RecognizeIntersectionTurn};
const recognizer maneuver_turn_recognizer{HasManeuverClasses, RecognizeManeuverTurn};

bool BelongsToIntersectionChain(position at) {
  // Needs an edge on both sides of `at`. A chain leading on from here does not count if it runs
  // into a stop, because of kGiveUp.
  if (IsChainEdge(EdgeBefore(at), intersection) && !IsChainEdge(EdgeAfter(at), intersection)) return true;
  return FindChainEnd(at, intersection, AtStop::kGiveUp) != at;
}

}  // namespace kovu::travexor::directions
