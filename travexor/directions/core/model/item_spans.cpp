/*
 * Measures stretches of a route and hands the road between maneuvers to the items as spans. A
 * span's time and length are differences of the accumulated values on the route's elements,
 * converted with the route's unit factors. FillItemGaps takes the maneuver segments already on the
 * items as covered and adds segments for the road between them, so later changes to maneuver
 * segments do not move what it added. The items must be in route order.
 */
#include "travexor/directions/core/model/item_spans.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

/// A point on an edge. `edge` is the end position where the route has no edge there.
struct Place {
  position edge;
  double measure;
};

Place StartOf(position edge) { return {edge, edge ? edge.edge().from_position : 0}; }

// Without an edge on either side the answer is false, so no segment is made there. On a shared
// edge the fractions are compared, not the measures, because measures fall along an edge travelled
// from 1 to 0: there 0.8 lies before 0.3.
bool LiesBefore(const Place& a, const Place& b) {
  if (!a.edge || !b.edge) return false;
  if (a.edge != b.edge) return a.edge < b.edge;
  return TraversalFraction(a.edge.edge(), a.measure) < TraversalFraction(a.edge.edge(), b.measure);
}

Place CoverageEnd(const DirectionItem& item) {
  // The search runs from the back, since an item can have several maneuver segments and the last
  // one marks where it ends.
  const auto own =
      std::ranges::find(item.spans.rbegin(), item.spans.rend(), span_kind::maneuver_segment, &DirectionSpan::kind);
  if (own != item.spans.rend()) {
    const position following = own->last_edge.next_edge();
    // A maneuver that uses up its last edge ends at the start of the next one; otherwise the
    // segment after it would begin with an empty piece of the finished edge.
    if (following && own->last_edge.edge().to_position == own->to_position) return StartOf(following);
    return {own->last_edge, own->to_position};
  }
  return item.position.is_edge() ? Place{item.position, item.edge_position} : StartOf(item.position.next_edge());
}

Place CoverageStart(const DirectionItem& item) {
  if (item.position.is_edge()) return {item.position, item.edge_position};
  // The road up to a junction ends with the edge before it. Only at the route's first junction is
  // there none, and the start of the next edge stands in.
  if (const position before = item.position.previous_edge()) return {before, before.edge().to_position};
  return StartOf(item.position.next_edge());
}

/// A stop leaves the road ahead to whatever is told after it at the same place.
bool OwnsRoadAhead(const DirectionItem& item, const DirectionItem& following) {
  const maneuver_code code = item.point_type;
  if (IsStopCode(code)) return following.position != item.position && item.position.next().is_edge();
  return code != maneuver_code::unknown && code != maneuver_code::header && !IsEventCode(code);
}

}  // namespace

// An element's accumulated value holds at its end, so the junction before the edge supplies the
// value at its start, or 0 at the route's beginning. With 120 at the junction and 150 on the edge,
// halfway gives 135.
double InterpolateAccumulatedValue(position edge, double measure, double element_base::*value) {
  const position junction = edge.previous_junction();
  const double before = junction ? junction.element().*value : 0;
  return before + (edge.element().*value - before) * TraversalFraction(edge.edge(), measure);
}

DirectionSpan MakeItemSpanAtMeasures(position from_edge, double from_measure, position to_edge, double to_measure,
                                     span_kind kind) {
  const auto difference = [&](double element_base::*value) {
    return InterpolateAccumulatedValue(to_edge, to_measure, value) -
           InterpolateAccumulatedValue(from_edge, from_measure, value);
  };
  const unit_factors& units = from_edge.route().units;
  return {.kind = kind,
          .first_edge = from_edge,
          .last_edge = to_edge,
          .from_position = from_measure,
          .to_position = to_measure,
          .minutes = units.minutes_per_unit * difference(&element_base::accumulated_time),
          .meters = units.meters_per_unit * difference(&element_base::accumulated_length)};
}

DirectionSpan MakeItemSpanBetweenJunctions(position from, position to, span_kind kind) {
  const position first = from.next_edge();
  const position last = to.previous_edge();
  const unit_factors& units = from.route().units;
  return {.kind = kind,
          .first_edge = first,
          .last_edge = last,
          .from_position = first.edge().from_position,
          .to_position = last.edge().to_position,
          .minutes = units.minutes_per_unit * (to.element().accumulated_time - from.element().accumulated_time),
          .meters = units.meters_per_unit * (to.element().accumulated_length - from.element().accumulated_length)};
}

void AppendSpanBetweenJunctions(DirectionItem& item, position from, position to) {
  if (from.next_edge() < to) item.spans.push_back(MakeItemSpanBetweenJunctions(from, to, span_kind::maneuver_segment));
}

void FillItemGaps(item_list& items) {
  std::vector<DirectionItem*> owners;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last item always joins the list, whatever its code, because it marks where the final
    // segment ends. It gets no segment itself. The pointers hold because only the items' span
    // lists grow, not the item list.
    if (i + 1 == items.size() || OwnsRoadAhead(items[i], items[i + 1])) owners.push_back(&items[i]);
  }
  std::optional<Place> from;
  for (size_t i = 0; i + 1 < owners.size(); ++i) {
    // A landmark that is passed on the stairs must not claim the rest of them again.
    const Place end = CoverageEnd(*owners[i]);
    if (!from || !LiesBefore(end, *from)) from = end;
    const Place to = CoverageStart(*owners[i + 1]);
    if (LiesBefore(*from, to)) {
      owners[i]->spans.push_back(
          MakeItemSpanAtMeasures(from->edge, from->measure, to.edge, to.measure, span_kind::segment));
    }
  }
}

void RemoveOverlappingStopSpans(item_list& items) {
  for (auto item = items.begin(); item != items.end(); ++item) {
    const auto own = std::ranges::find(item->spans, span_kind::maneuver_segment, &DirectionSpan::kind);
    if (own == item->spans.end()) continue;
    const auto next = std::ranges::find_if_not(item + 1, items.end(), IsEventCode, &DirectionItem::point_type);
    // Events in between do not count as the next maneuver. With a segment whose last edge is at
    // place 7, a next item at 5 or 7 drops it, and one at the junction after 7 keeps it.
    if (next != items.end() && next->position <= own->last_edge) item->spans.erase(own);
  }
}

}  // namespace kovu::travexor::directions
