/*
 * Reduces traversed pieces so that competing ones on the same source edge give way to the cheaper.
 * ResolveMinimumImpedancePieces sorts the pieces by edge, copies each run that shares an edge into
 * a group and has ResolveEdgePieceOverlaps work on it. There, dominated pieces go first; then each
 * remaining pair is either cut where opposite costs meet or has its overlap taken from the dearer
 * piece. Losers are only flagged as removed and leftovers are appended, so indices stay valid
 * during the pass; the flagged ones are filtered out when the group is collected.
 */
#include "travexor/solvers/service_area/allocation/minimum_impedance.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "travexor/solvers/service_area/allocation/orderings.h"

namespace kovu::allocation {

namespace {

// Positions are fractions of the source edge, 0 to 1, so ends closer than a millionth of the edge
// count as shared.
constexpr double kPositionTolerance = 1e-6;
// An absolute difference in cost units, about 2.3e-13, not one relative to the size of the costs.
constexpr double kCostTolerance = 0x1p-42;
constexpr double kShortestSplitSpan = 1e-7;
constexpr double kEpsilon = 0x1p-52;

double Low(const TraversalEdgeRecord& piece) { return std::min(piece.from_position, piece.to_position); }
double High(const TraversalEdgeRecord& piece) { return std::max(piece.from_position, piece.to_position); }
bool Forward(const TraversalEdgeRecord& piece) { return piece.to_position > piece.from_position; }
bool Backward(const TraversalEdgeRecord& piece) { return piece.to_position < piece.from_position; }
double Span(const TraversalEdgeRecord& piece) { return std::fabs(piece.from_position - piece.to_position); }
bool Near(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }
bool AtLeast(double value, double bound) { return value >= bound || Near(value, bound, kCostTolerance); }

bool SameSourceEdge(const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) {
  return a.source_oid == b.source_oid && a.source_id == b.source_id;
}

/// Toward the facility the pieces run from their far end; the rules below are written for pieces that run away.
void SwapEnds(std::vector<TraversalEdgeRecord>& group) {
  for (TraversalEdgeRecord& piece : group) {
    std::swap(piece.from_position, piece.to_position);
    std::swap(piece.from_x, piece.to_x);
    std::swap(piece.from_y, piece.to_y);
  }
}

// True when `cheaper` covers the whole range of `other` and costs no more at both of its ends.
// Costs are linear along a piece, so the two ends decide for everything between them. Direction
// plays no part.
bool Dominates(const TraversalEdgeRecord& cheaper, const TraversalEdgeRecord& other) {
  const bool same_range = Low(other) == Low(cheaper) && High(other) == High(cheaper);
  const bool within = (Low(other) > Low(cheaper) || Near(Low(other), Low(cheaper), kPositionTolerance)) &&
                      (High(cheaper) > High(other) || Near(High(cheaper), High(other), kPositionTolerance));
  if (!same_range && !within) return false;
  return AtLeast(other.from_cost, CostAtPosition(cheaper, other.from_position)) &&
         AtLeast(other.to_cost, CostAtPosition(cheaper, other.to_position));
}

// Of two identical pieces the earlier one stays, because the later is flagged before its own turn
// comes; in a group sorted by facility that is the smaller facility. A piece of zero length goes
// as soon as any other live piece is compared with it.
void RemoveDominatedPieces(std::vector<TraversalEdgeRecord>& group) {
  for (size_t i = 0; i < group.size(); ++i) {
    for (size_t j = 0; j < group.size(); ++j) {
      if (group[i].removed) break;
      if (j == i || group[j].removed) continue;
      TraversalEdgeRecord& other = group[j];
      if (other.from_position == other.to_position || Dominates(group[i], other)) other.removed = true;
    }
  }
}

void CutPiece(TraversalEdgeRecord& piece, double start, double end);

/// The loser gives the overlap up. Where the winner lies inside it, the loser keeps both of its sides: the part
/// beyond the winner becomes a piece of its own.
void GiveUpOverlap(std::vector<TraversalEdgeRecord>& group, size_t loser, const PieceOverlap& overlap) {
  if (overlap.rest_from != overlap.rest_to) {
    // Copied before the loser is cut, because the cut drops the positions and costs that the far
    // part is computed from.
    TraversalEdgeRecord rest = group[loser];
    CutPiece(rest, overlap.rest_from, overlap.rest_to);
    CutPiece(group[loser], overlap.keep_from, overlap.keep_to);
    group.push_back(rest);
  } else if (overlap.keep_from == overlap.keep_to) {
    group[loser].removed = true;
  } else {
    CutPiece(group[loser], overlap.keep_from, overlap.keep_to);
  }
}

void CutPiece(TraversalEdgeRecord& piece, double start, double end) {
  // Coordinates and both costs are computed from the old ends before any of them is overwritten. A
  // piece 0 to 1 with costs 10 to 20, cut to 0.25 to 0.5, ends up with costs 12.5 to 15.
  TrimPieceCoordinates(piece, start, end);
  const double start_cost = CostAtPosition(piece, start);
  const double end_cost = CostAtPosition(piece, end);
  piece.from_cost = start_cost;
  piece.to_cost = end_cost;
  piece.from_position = start;
  piece.to_position = end;
}

/// The part of `from` that runs on from `start` to its end, as a piece of its own.
TraversalEdgeRecord Overshoot(const TraversalEdgeRecord& from, double start) {
  TraversalEdgeRecord extra = from;
  TrimPieceCoordinates(extra, start, from.to_position);
  extra.from_cost = CostAtPosition(from, start);
  extra.from_position = start;
  return extra;
}

}  // namespace

// The position should lie within the piece: distance from the start is taken without sign, so a
// position before the start is priced like one equally far after it. The end checks return stored
// costs exactly and keep a zero span out of the division.
double CostAtPosition(const TraversalEdgeRecord& piece, double position) {
  const double t = std::clamp(position, 0.0, 1.0);
  if (Near(t, piece.from_position, kEpsilon)) return piece.from_cost;
  if (Near(t, piece.to_position, kEpsilon)) return piece.to_cost;
  if (Near(piece.to_position, piece.from_position, kEpsilon)) return piece.from_cost;
  return piece.from_cost + (piece.to_cost - piece.from_cost) * std::fabs(t - piece.from_position) / Span(piece);
}

// Needs a piece of nonzero length, as it divides by the span. Callers set the new positions
// afterwards; updating them first would make the fractions wrong.
void TrimPieceCoordinates(TraversalEdgeRecord& piece, double start, double end) {
  const double span = Span(piece);
  const double ts = std::fabs(start - piece.from_position) / span;
  const double te = std::fabs(end - piece.from_position) / span;
  const double dx = piece.to_x - piece.from_x;
  const double dy = piece.to_y - piece.from_y;
  // The far end is placed first because it is measured from the start point, which the last two
  // lines move.
  piece.to_x = piece.from_x + te * dx;
  piece.to_y = piece.from_y + te * dy;
  piece.from_x += ts * dx;
  piece.from_y += ts * dy;
}

// The answer is one-sided: it tells what `q` keeps if it yields to `p`. To learn what `p` would
// keep, call it with the arguments exchanged.
PieceOverlap OverlapOfPieces(const TraversalEdgeRecord& p, const TraversalEdgeRecord& q) {
  PieceOverlap result;
  // Opposite pieces that only touch, such as 0 to 0.4 and 1 to 0.4, or that leave one point in
  // opposite directions, share no stretch to resolve.
  const bool opposite_at_shared_end = (q.from_position > p.to_position && q.to_position > p.from_position) ||
                                      (p.from_position > q.to_position && p.to_position > q.from_position);
  if ((Near(p.to_position, q.to_position, kPositionTolerance) ||
       Near(p.from_position, q.from_position, kPositionTolerance)) &&
      opposite_at_shared_end) {
    return result;
  }
  const double low_p = Low(p), high_p = High(p), low_q = Low(q), high_q = High(q);
  const bool q_forward = Forward(q);
  const bool same_low = Near(low_p, low_q, kPositionTolerance);
  const bool same_high = Near(high_p, high_q, kPositionTolerance);
  auto overlap = [&](double keep_from, double keep_to, double low, double high) {
    return PieceOverlap{true, keep_from, keep_to, low, high};
  };
  if (same_low && !same_high && high_p > high_q) return overlap(0, 0, low_p, high_q);
  // The kept part follows the direction of `q`: with `p` on 0 to 0.4, a `q` of 0 to 1 keeps 0.4 to
  // 1, while a `q` of 1 to 0 keeps 1 to 0.4.
  if (same_low && !same_high && high_q > high_p) {
    return q_forward ? overlap(high_p, high_q, low_p, high_p) : overlap(high_q, high_p, low_p, high_p);
  }
  if (same_low && same_high) return overlap(0, 0, low_p, high_p);
  if (same_high && low_q > low_p) return overlap(0, 0, low_q, high_q);
  if (same_high && low_p > low_q) {
    return q_forward ? overlap(low_q, low_p, low_p, high_p) : overlap(low_p, low_q, low_p, high_p);
  }
  // All of Q is overlapped, so it keeps nothing when it gives the overlap up.
  if (low_q > low_p && high_p > high_q) return overlap(0, 0, low_q, high_q);
  // With `p` on 0.3 to 0.6 and `q` running 1 to 0, `q` keeps 1 to 0.6 and the rest is 0.3 to 0.
  if (low_p > low_q && high_q > high_p) {
    PieceOverlap inside = q_forward ? overlap(low_q, low_p, low_p, high_p) : overlap(high_q, high_p, low_p, high_p);
    inside.rest_from = q_forward ? high_p : low_p;
    inside.rest_to = q_forward ? high_q : low_q;
    return inside;
  }
  // Nested and shared-end cases have returned by now, so only partial overlaps and separate pieces
  // are left.
  if (high_q > low_p && low_p > low_q) {
    return q_forward ? overlap(low_q, low_p, low_p, high_q) : overlap(low_p, low_q, low_p, high_q);
  }
  if (high_p > low_q && high_q > high_p) {
    return q_forward ? overlap(high_p, high_q, low_q, high_p) : overlap(high_q, high_p, low_q, high_p);
  }
  return result;
}

// Expects costs that rise in the direction of travel, since slopes and new end costs use absolute
// differences. On false nothing has been changed, so the caller can fall back to comparing costs.
bool SplitAtEqualCost(TraversalEdgeRecord& p, TraversalEdgeRecord& q, std::vector<TraversalEdgeRecord>& group) {
  const double span_p = Span(p);
  const double span_q = Span(q);
  if (span_p < kShortestSplitSpan || span_q < kShortestSplitSpan) return false;
  const double slope_p = std::fabs(p.to_cost - p.from_cost) / span_p;
  const double slope_q = std::fabs(q.to_cost - q.from_cost) / span_q;
  double x;
  // Two flat costs have no single meeting point and would divide by zero, so the middle of the
  // joint range is taken.
  if (slope_p + slope_q < kEpsilon) {
    x = (std::min(Low(p), Low(q)) + std::max(High(p), High(q))) / 2;
  } else if (Forward(p)) {
    // Sets the two cost lines equal and solves for the position. With `p` 0 to 1 at costs 0 to 10
    // and `q` 1 to 0 at costs 4 to 14, x is (14 - 10 + 10 + 0) / 20 = 0.7, where both cost 7.
    x = (q.to_cost - p.to_cost + slope_p * p.to_position + slope_q * q.to_position) / (slope_p + slope_q);
  } else {
    x = (p.to_cost - q.to_cost + slope_q * q.to_position + slope_p * p.to_position) / (slope_p + slope_q);
  }
  // Where the costs meet outside the ranges that both pieces cover, the cut goes to the nearer end of that common
  // range: a cut beyond a piece's own end would stretch it over positions its facility never reached.
  const double low = std::max(Low(p), Low(q));
  const double high = std::min(High(p), High(q));
  if (x < low || Near(x, low, kEpsilon)) {
    x = low;
  } else if (x > high || Near(x, high, kEpsilon)) {
    x = high;
  }

  std::vector<TraversalEdgeRecord> extras;
  auto runs_past_start = [](const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) {
    const bool past = Forward(a) ? a.to_position > b.from_position : b.from_position > a.to_position;
    return past && std::fabs(a.to_position - b.from_position) > kEpsilon;
  };
  // Ground beyond the other piece's start is covered by one piece only and would be lost in the
  // cut. With `p` 0 to 0.8 and `q` 0.6 to 0, the stretch 0.6 to 0.8 is saved. This has to happen
  // while both pieces still have their old ends.
  if (runs_past_start(p, q)) extras.push_back(Overshoot(p, q.from_position));
  if (runs_past_start(q, p)) extras.push_back(Overshoot(q, p.from_position));

  // Coordinates, then costs, then positions: the first two steps still read the old positions.
  TrimPieceCoordinates(p, p.from_position, x);
  TrimPieceCoordinates(q, q.from_position, x);
  q.to_cost = q.from_cost + std::fabs(x - q.from_position) / span_q * std::fabs(q.to_cost - q.from_cost);
  p.to_cost = p.from_cost + std::fabs(x - p.from_position) / span_p * std::fabs(p.to_cost - p.from_cost);
  p.to_position = x;
  q.to_position = x;
  // `p` and `q` may live in `group`: append only after they are done with.
  group.insert(group.end(), extras.begin(), extras.end());
  return true;
}

void ResolveEdgePieceOverlaps(std::vector<TraversalEdgeRecord>& group, TravelDirection direction) {
  // Puts the smaller facility first, which decides ties between identical pieces; the stable sort
  // keeps the input order within a facility.
  std::stable_sort(group.begin(), group.end(), ByFacilityID());
  if (direction == TravelDirection::kToFacility) SwapEnds(group);
  RemoveDominatedPieces(group);
  // Both loops reread the size, so pieces appended by a cut are compared as well.
  for (size_t i = 0; i < group.size(); ++i) {
    for (size_t j = 0; j < group.size(); ++j) {
      if (group[i].removed) break;
      if (j == i || group[j].removed) continue;
      const PieceOverlap overlap = OverlapOfPieces(group[i], group[j]);
      {
        const TraversalEdgeRecord& pi = group[i];
        const TraversalEdgeRecord& pj = group[j];
        const bool same_direction = (Forward(pi) && Forward(pj)) || (Backward(pi) && Backward(pj));
        if (overlap.overlaps && !same_direction &&
            (pj.to_cost > pi.from_cost || pi.to_cost > pj.from_cost || Near(pj.to_cost, pi.to_cost, kCostTolerance))) {
          // Split works on copies because it appends to `group`, which could leave `pi` and `pj`
          // dangling; the results are written back by index.
          TraversalEdgeRecord p = pi;
          TraversalEdgeRecord q = pj;
          if (SplitAtEqualCost(p, q, group)) {
            group[i] = p;
            group[j] = q;
            continue;
          }
        }
      }
      if (!overlap.overlaps) continue;
      TraversalEdgeRecord& pi = group[i];
      TraversalEdgeRecord& pj = group[j];
      // Prices piece i at the end of piece j, extending its slope if that end lies beyond it. With
      // i 0 to 0.6 at costs 0 to 6 and j 0.5 to 1 at costs 7 to 12, this gives 10; j is dearer and
      // shrinks to 0.6 to 1 at costs 8 to 12.
      const double cost =
          pi.from_cost + std::fabs(pi.to_cost - pi.from_cost) / Span(pi) * std::fabs(pj.to_position - pi.from_position);
      // At equal cost the smaller facility keeps the overlap; within one facility the later piece does.
      const bool j_loses = pi.facility_id < pj.facility_id ? pj.to_cost > cost || Near(cost, pj.to_cost, kCostTolerance)
                                                           : pj.to_cost > cost;
      if (j_loses) {
        GiveUpOverlap(group, j, overlap);
        continue;
      }
      // Piece i yields now, so the overlap is asked for again with i in second place.
      const PieceOverlap reverse = OverlapOfPieces(group[j], group[i]);
      if (!reverse.overlaps) continue;
      GiveUpOverlap(group, i, reverse);
      if (group[i].removed) break;
    }
  }
  // Also turns the appended pieces back, as they were made from swapped ones.
  if (direction == TravelDirection::kToFacility) SwapEnds(group);
}

std::vector<TraversalEdgeRecord> ResolveMinimumImpedancePieces(std::vector<TraversalEdgeRecord>& pieces,
                                                               TravelDirection direction) {
  std::vector<TraversalEdgeRecord> resolved;
  resolved.reserve(pieces.size());
  // Makes the pieces of one edge adjacent, which the scan for runs below relies on.
  std::stable_sort(pieces.begin(), pieces.end(), BySourceEdge());
  std::vector<TraversalEdgeRecord> group;
  for (size_t first = 0; first < pieces.size();) {
    size_t last = first + 1;
    while (last < pieces.size() && SameSourceEdge(pieces[first], pieces[last])) ++last;
    // A piece alone on its edge has no rival and passes through unchanged, even if its length is
    // zero.
    if (last == first + 1) {
      resolved.push_back(pieces[first]);
    } else {
      group.assign(pieces.begin() + static_cast<ptrdiff_t>(first), pieces.begin() + static_cast<ptrdiff_t>(last));
      ResolveEdgePieceOverlaps(group, direction);
      for (const TraversalEdgeRecord& piece : group) {
        if (!piece.removed) resolved.push_back(piece);
      }
    }
    first = last;
  }
  std::stable_sort(resolved.begin(), resolved.end(), BySourceEdge());
  return resolved;
}

}  // namespace kovu::allocation
