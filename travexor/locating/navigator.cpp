/*
 * Decides whether a location can be travelled under the restrictions and barriers of a forward
 * star, and moves a location on by a given cost. Initialize has to succeed first, as it supplies
 * the star and the cost attribute that both tasks read. The test of an edge may shift the location
 * past a barrier to the nearest open place. A move alternates between following an edge and
 * crossing the junction at its end, carrying its state in a Walk, until the distance is used up,
 * the road is closed or the way on is unclear.
 */
#include "travexor/locating/navigator.h"

#include <cmath>

#include "travexor/base/conversions.h"

namespace kovu {
namespace {

/// The fraction of an edge that a location keeps between itself and a barrier.
constexpr double kBarrierClearance = 0x1p-21;

// NaN would pass a test such as cost < 0 as if the road were open, so it is stopped here.
double Numeric(double value) {
  if (std::isnan(value)) throw HrException(E_UNEXPECTED);
  return value;
}

}  // namespace

// The remainder lies between -180 and 180, which takes care of the wrap at north: 350 and 10
// differ by 20, not 340.
double AngleDifference(double a, double b) { return std::abs(std::remainder(b - a, 360.0)); }

// Works once per object. The star is stored after the attribute check, so a check that throws
// leaves the navigator uninitialized.
HRESULT RZNavigator::Initialize(ForwardStar* forward_star, int32_t attribute_id, double max_deviation) {
  if (!forward_star || attribute_id < 0) return E_INVALIDARG;
  if (star_) return E_UNEXPECTED;
  return Guard([&] {
    forward_star->values().CheckAttributeId(attribute_id);
    star_ = forward_star;
    attribute_id_ = attribute_id;
    max_deviation_ = max_deviation;
  });
}

Edge RZNavigator::EdgeAt(const NetworkLocation& location) const {
  const Graph& graph = star_->graph();
  const EdgeIndex edge = graph.EdgeAt(location.source_id, location.source_oid, location.position);
  return edge == kNoIndex ? Edge() : Edge(graph, graph.ArcOf(edge, false));
}

// A negative cost means closed, for junctions as for edges and turns.
bool RZNavigator::IsJunctionOpen(const NetworkLocation& location) const {
  const Junction junction(star_->graph(), star_->graph().JunctionOfFeature(location.source_id, location.source_oid));
  return junction && !star_->IsRestricted(junction) && Numeric(star_->Value(junction, attribute_id_)) >= 0;
}

// A single point has no cost of its own, so the whole edge decides whether it can be travelled.
double RZNavigator::CostOver(Edge edge, double from, double to) const {
  // An edge that costs 7 gives 0 for a single point, and one that costs -1 gives -1, so callers
  // can test the sign either way.
  if (from == to) return std::min(Numeric(star_->Value(edge, attribute_id_)), 0.0);
  return Numeric(star_->Value(edge, attribute_id_, from, to));
}

// The open piece around the fraction must reach at least one end of the edge. A place shut in
// between two barriers is therefore not open, even though the piece itself is free.
bool RZNavigator::IsOpenAt(Edge edge, double fraction) const {
  if (star_->IsRestricted(edge)) return false;
  const OpenPiece piece = star_->OpenPieceAt(edge, fraction);
  return (piece.ReachesStart() || piece.ReachesEnd()) && piece.Contains(fraction) &&
         CostOver(edge, piece.from, piece.to) >= 0;
}

double RZNavigator::PositionOf(Edge edge, double fraction) const {
  const double position = edge.PositionAt(fraction);
  const Edge along = edge.IsAlong() ? edge : edge.Opposite();
  if (position != along.FromPosition()) return position;
  // The position is nudged when looking it up would lead to a different edge that does not end
  // where this one starts. If that edge does end there, both names mean the same place and the
  // position can stay.
  const Edge holder = EdgeAt({along.SourceId(), GetOIDAsLong(along.ObjectId()), position});
  return holder && holder != along && holder.ToJunction() != along.FromJunction()
             ? std::nextafter(position, along.ToPosition())
             : position;
}

std::optional<double> RZNavigator::OpenPositionNear(Edge edge, double position) const {
  const double fraction = edge.FractionAt(position);
  if (IsOpenAt(edge, fraction)) return position;
  const OpenPiece here = star_->OpenPieceAt(edge, fraction);
  // The piece already reaches an end, so barriers are not what closes the place, and shifting
  // along the edge would not help.
  if (here.ReachesStart() || here.ReachesEnd()) return std::nullopt;

  const OpenPiece first = star_->OpenPieceAt(edge, 0);
  const OpenPiece last = star_->OpenPieceAt(edge, 1);
  if (!first.ReachesStart() && !last.ReachesEnd()) return std::nullopt;
  // The nearer outer piece wins, the onward one on a tie. With barriers at 0.4 and 0.7, a place at
  // 0.5 goes back to just before 0.4, and one at 0.6 on to just past 0.7.
  const bool onwards = last.ReachesEnd() && (!first.ReachesStart() || last.from - fraction <= fraction - first.to);
  const double shifted = std::clamp(onwards ? last.from + kBarrierClearance : first.to - kBarrierClearance, 0.0, 1.0);
  return IsOpenAt(edge, shifted) ? std::optional(PositionOf(edge, shifted)) : std::nullopt;
}

// The flags say on entry which directions to test and on return which are open.
void RZNavigator::TestEdge(IRZLocation& location, bool& along, bool& against) const {
  const NetworkLocation place = LocationValueOf(&location);
  const Edge edge = EdgeAt(place);
  const auto ahead = edge && along ? OpenPositionNear(edge, place.position) : std::nullopt;
  const auto behind = edge && against ? OpenPositionNear(edge.Opposite(), place.position) : std::nullopt;
  along = ahead.has_value();
  against = behind.has_value();

  // Both directions share one location, so when they were shifted to different places the smaller
  // move is stored. From 0.5, with 0.7 ahead and 0.4 behind, the location goes to 0.4.
  std::optional<double> shifted;
  for (const std::optional<double>& open : {ahead, behind}) {
    if (!open || *open == place.position) continue;
    if (!shifted || std::abs(*open - place.position) < std::abs(*shifted - place.position)) shifted = open;
  }
  if (shifted) Check(location.put_PosAlong(*shifted));
}

HRESULT RZNavigator::IsNavigable(IRZLocation* location, ElementType type, bool* along, bool* against) {
  if (!along || !against) return E_POINTER;
  if (!star_) return E_UNEXPECTED;
  return Guard([&] {
    const NetworkLocation place = LocationValueOf(location);
    // An edge is tested in each direction asked for. A junction has no direction: it must be asked
    // for both ways, and both flags get the same answer. An unlocated place clears both.
    if (place.IsLocated() && type == ElementType::kEdge) return TestEdge(*location, *along, *against);
    *along = *against =
        place.IsLocated() && type == ElementType::kJunction && *along && *against && IsJunctionOpen(place);
  });
}

// The distance is counted in the units of the cost attribute given to Initialize. With S_FALSE the
// location is unchanged and the moved distance is 0.
HRESULT RZNavigator::NavigateLocation(IRZLocation* location, EdgeDirection direction, CurbApproach curb_approach,
                                      double distance, double* moved) {
  return Guard([&] {
    Out(moved) = 0;
    const NetworkLocation start = LocationValueOf(location);
    if (!star_ || !(distance > 0) || !start.IsLocated() || direction == EdgeDirection::kNone) return S_FALSE;
    // A junction faces no way, so only a location on an edge can move on.
    Edge edge = EdgeAt(start);
    if (!edge) return S_FALSE;
    if (edge.Direction() != direction) edge = edge.Opposite();

    Walk walk{edge, edge.FractionAt(start.position), distance};
    if (!IsOpenAt(edge, walk.fraction)) return S_FALSE;
    // Round a ring of roads that cost nothing the distance would never be used up.
    for (uint32_t free_steps = 0; free_steps <= star_->graph().ArcCount();) {
      const double before = walk.remaining;
      if (!FollowEdge(walk) || !CrossJunction(walk)) break;
      free_steps = walk.remaining < before ? 0 : free_steps + 1;
    }
    // Crossing elements that cost nothing does not count as moving, so the location is not
    // rewritten.
    if (walk.remaining >= distance) return S_FALSE;

    SetLocationValue(*location,
                     {walk.edge.SourceId(), GetOIDAsLong(walk.edge.ObjectId()), PositionOf(walk.edge, walk.fraction),
                      SideForApproach(curb_approach, walk.edge.Direction(), start.side)});
    *moved = distance - walk.remaining;
    // The move may fall short: with a distance of 30, an edge that costs 12 and no clear way on
    // after it, 12 is reported.
    return S_OK;
  });
}

bool RZNavigator::FollowEdge(Walk& walk) const {
  const OpenPiece piece = star_->OpenPieceAt(walk.edge, walk.fraction);
  if (!piece.Contains(walk.fraction)) return false;
  // Before a barrier the walk stops a little short of it, but not behind the place where it
  // already stands.
  const double end = piece.ReachesEnd() ? piece.to : std::max(walk.fraction, piece.to - kBarrierClearance);
  const double cost = CostOver(walk.edge, walk.fraction, end);
  if (cost < 0) return false;
  if (walk.remaining <= cost) {
    // The distance ends on this edge, so the fraction is found from the cost still left, and the
    // false tells the loop to stop.
    walk.fraction = std::min(end, star_->FractionAfter(walk.edge, attribute_id_, walk.fraction, walk.remaining));
    walk.remaining = 0;
    return false;
  }
  walk.remaining -= cost;
  walk.fraction = end;
  return piece.ReachesEnd();
}

bool RZNavigator::CrossJunction(Walk& walk) {
  const Junction junction = walk.edge.ToJunction();
  double cost = star_->Value(junction, attribute_id_);
  if (star_->IsRestricted(junction) || !(cost >= 0)) return false;

  walk.pending_turn = star_->PendingTurnAfter(walk.edge, walk.pending_turn);
  star_->QueryAdjacencies(junction, walk.edge, walk.pending_turn, ways_on_);
  const Adjacency* next = ChooseWayOn(walk.edge);
  if (!next) return false;
  if (next->turn) cost += star_->Value(next->turn, attribute_id_);
  // A junction and turn that would use up the rest are not entered; the walk stays at the end of
  // the arriving edge with its remaining distance unchanged.
  if (cost >= walk.remaining) return false;
  walk = {next->edge, 0, walk.remaining - cost, walk.pending_turn};
  return true;
}

// The next edge must be open through to its far end, so the walk does not turn into a road that a
// barrier cuts off.
bool RZNavigator::CanEnter(const Adjacency& next) const {
  return !next.far_junction_blocked && next.to >= 1 && CostOver(next.edge, next.from, next.to) >= 0 &&
         (!next.turn || star_->Value(next.turn, attribute_id_) >= 0);
}

// Arriving at 90 with a deviation of 30, ways at 95 and 180 give the first, while ways at 80 and
// 110 are both straight and give null. The pointer refers into ways_on_ and holds until the next
// query refills it.
const Adjacency* RZNavigator::ChooseWayOn(Edge arrival) const {
  struct Ways {
    int count = 0;
    const Adjacency* last = nullptr;
  } straight, turning;
  for (const Adjacency& next : ways_on_) {
    if (!CanEnter(next)) continue;
    Ways& ways = AngleDifference(arrival.EndAzimuth(), next.edge.StartAzimuth()) <= max_deviation_ ? straight : turning;
    ways = {ways.count + 1, &next};
  }
  const Ways& best = straight.count > 0 ? straight : turning;
  return best.count == 1 ? best.last : nullptr;
}

}  // namespace kovu
