/*
 * Cuts the route into runs of edges with equal displayed names, then walks over them with a
 * current street and a growing gap of runs that only lack some of its names. When a run with other
 * names or the full names turns up, the gap is either renamed to match or left alone, and the walk
 * goes on from there. Runs hold route positions, not copies of names, so a rename shows at once in
 * what they report. A gap still open at the end of the route is judged by its length alone.
 */
#include "travexor/directions/core/access/name_smoothing.h"
#include "travexor/base/mile_distances.h"

#include <algorithm>
#include <span>

namespace kovu::travexor::directions {
namespace {

constexpr double kGapLimitMeters = kTenthMileMeters;
constexpr double kTailLimitMeters = 10.0584;
/// A longer gap is still bridged when the street on both sides is this many times as long.
constexpr double kRatioLimit = 70;

/// Consecutive edges with the same names.
struct Segment {
  const shared_name_list& names() const { return first.edge().names; }
  position_range edges() const { return {first, last.next()}; }
  // The accumulated length is taken at the end of an edge, so the part before the run is
  // subtracted: 620 at the last edge and 500 at the edge before the run give 120. A run at the
  // start of the route subtracts 0.
  double length() const {
    const position before = first.previous_edge();
    return last.edge().accumulated_length - (before ? before.edge().accumulated_length : 0);
  }

  position first;
  position last;
};

using Segments = std::span<const Segment>;

bool AreSameNames(const name_list& a, const name_list& b) {
  return std::ranges::equal(a, b, {}, &name_record::display, &name_record::display);
}

bool IsUnnamed(const Segment& segment) { return std::ranges::all_of(segment.names(), IsNameEmpty); }

std::vector<Segment> SplitByNames(directions_route& route) {
  std::vector<Segment> segments;
  for (position edge : route.edges()) {
    if (!segments.empty() && AreSameNames(segments.back().names(), edge.edge().names)) {
      segments.back().last = edge;
    } else {
      segments.push_back({edge, edge});
    }
  }
  return segments;
}

/// Whether the segment's names are those of the street with one or more left out.
bool Continues(const Segment& street, const Segment& segment) {
  // Names are compared place by place, and the first telling difference decides. For a street
  // "Main St", "Route 5", a run "Main St", "" continues it, while "Main St", "Route 6" does not.
  // The same full names do not count as a continuation either, which is what lets the caller close
  // a gap with them.
  if (IsUnnamed(segment)) return true;
  for (size_t i = 0; i < std::min(street.names().size(), segment.names().size()); ++i) {
    const name_record& expected = street.names()[i];
    const std::wstring_view found = segment.names()[i].display;
    if (found.empty() && !IsNameEmpty(expected)) return true;
    if (!found.empty() && found != expected.display) return false;
  }
  return false;
}

// The list must not be empty; `Bridges` and the check of the tail test for that first.
Segment Whole(Segments segments) { return {segments.front().first, segments.back().last}; }

bool HoldsStop(const Segment& segment) {
  // The range begins after the first edge, so a stop at the junction where the run starts does not
  // count.
  for (position junction : position_range(segment.first.next_junction(), segment.last)) {
    if (junction.is_stop()) return true;
  }
  return false;
}

// A gap that returns to the network element it left is a real detour, and `Bridges` refuses it.
bool IsLoop(const Segment& segment) {
  const element_base& start = segment.first.previous().element();
  const element_base& end = segment.last.next().element();
  return start.type == end.type && start.soid == end.soid && start.sid == end.sid;
}

bool Bridges(const Segment& before, Segments gap, const Segment& after) {
  if (gap.empty() || !AreSameNames(before.names(), after.names())) return false;
  if (std::ranges::any_of(gap, HoldsStop) || IsLoop(Whole(gap))) return false;
  const double length = Whole(gap).length();
  // A gap of 200 m is bridged only when the street runs more than 14000 m on each side. A gap of
  // length zero already passes the first test, so the division is not reached with it.
  return length < before.first.route().units.FromMeters(kGapLimitMeters) ||
         (before.length() / length > kRatioLimit && after.length() / length > kRatioLimit);
}

void Rename(const Segment& segment, const shared_name_list& names) {
  for (position edge : segment.edges()) edge.edge().names = names;
}

}  // namespace

void SmoothSegmentNames(directions_route& route) {
  const std::vector<Segment> segments = SplitByNames(route);
  // Unnamed runs at the start of the route have no street before them to take names from, so they
  // are passed over and stay as they are.
  auto gap_start = std::ranges::find_if_not(segments, IsUnnamed);
  if (gap_start == segments.end()) return;
  Segment street = *gap_start++;
  for (auto segment = gap_start; segment != segments.end(); ++segment) {
    if (Continues(street, *segment)) continue;
    const Segments gap(gap_start, segment);
    if (Bridges(street, gap, *segment)) {
      Rename(Whole(gap), segment->names());
      // The street now takes in the gap and the run behind it, so its whole length counts when the
      // next gap is weighed.
      street.last = segment->last;
    } else {
      street = *segment;
    }
    // The run just handled is part of the street in either case, so the next gap can begin only
    // behind it.
    gap_start = segment + 1;
  }
  const Segments tail(gap_start, segments.end());
  if (!tail.empty() && Whole(tail).length() < route.units.FromMeters(kTailLimitMeters))
    Rename(Whole(tail), street.names());
}

}  // namespace kovu::travexor::directions
