/*
 * Derives times and lengths from the running totals that a route's elements carry. What one
 * element adds is the difference from its predecessor's total; items sum these differences over
 * their edges or take that of their stop, and routes sum them for the drive time. All sums stay in
 * the route's own units until a last conversion to the output's units.
 */
#include "travexor/directions/output/item_measures.h"

#include "platform/com/ole_date.h"

namespace kovu::DirectionsX {
namespace {

/// What an element adds to a running total.
double Increment(position at, double element_base::*total) {
  // The first element has no predecessor and adds its whole total. With totals of 9 and then 12,
  // the second element adds 3.
  const position before = at.previous();
  return at.element().*total - (before ? before.element().*total : 0);
}

void AddElement(position at, bool is_driven, ItemMeasures& measures) {
  const double time = Increment(at, &element_base::accumulated_time);
  measures.time += time;
  if (is_driven) measures.drive_time += time;
  measures.length += Increment(at, &element_base::accumulated_length);
}

ItemMeasures Converted(const ItemMeasures& native, const OutputUnits& units) {
  return {units.ToOutputTime(native.time), units.ToOutputTime(native.drive_time), units.ToOutputLength(native.length),
          units.ToOutputLength(native.cumulative_length)};
}

}  // namespace

OutputUnits::OutputUnits(const DirectionsRouteContext& context, const directions_route& route) : native_(route.units) {
  if (context.length_units == Units::kUnknown) {
    // With equal factors on both sides the conversion gives back the route's own numbers.
    output_ = native_;
  } else {
    SetAttributeUnitFactor(output_, static_cast<int32_t>(context.length_units));
  }
}

// The pointer refers into the item's spans and is valid as long as they are unchanged.
const DirectionSpan* LastTraveledSpan(const DirectionItem& item) {
  for (const DirectionSpan& span : item.spans | std::views::reverse) {
    if (span.kind == span_kind::segment || span.kind == span_kind::maneuver_segment) return &span;
  }
  return nullptr;
}

ItemMeasures ComputeItemMeasures(const DirectionItem& item, const OutputUnits& units) {
  const position place = item.position;
  ItemMeasures measures{.cumulative_length = place.element().accumulated_length};
  const bool is_first = place.index() == 0;
  if (const DirectionSpan* span = LastTraveledSpan(item)) {
    // The item's own element is left out, and the walk ends at the first stop even if the span's
    // last edge lies beyond it.
    for (position at = place.next(); at <= span->last_edge && !at.is_stop(); at = at.next()) {
      AddElement(at, at.is_edge(), measures);
    }
  } else if (is_first || item.point_type != maneuver_code::depart) {
    // A departure that is not the route's first element has no measures of its own and keeps
    // zeros, with only the cumulative length set.
    AddElement(place, false, measures);
    // The element's own length is taken off again, to give the length up to the item. An arrival
    // with a total of 500 after one of 480 has length 20 and cumulative length 480.
    if (is_first || item.point_type == maneuver_code::arrive) measures.cumulative_length -= measures.length;
  }
  return Converted(measures, units);
}

ItemMeasures ComputeRouteMeasures(directions_route& route, const OutputUnits& units) {
  if (route.empty()) return {};
  ItemMeasures totals;
  // Only the drive time of this loop is kept; time and length are then replaced by the last
  // element's totals. For a stop, edge, stop and edge with times 0, 10, 15 and 40, the drive time
  // is 10 + 25 = 35 and the time 40.
  for (position at = route.first_element(); at; at = at.next()) AddElement(at, !at.is_stop(), totals);
  const element_base& last = route.end_position().previous().element();
  totals.time = last.accumulated_time;
  totals.length = totals.cumulative_length = last.accumulated_length;
  return Converted(totals, units);
}

// The offset is kept in minutes, while OLE dates count in days. An element without an offset
// counts as zero.
double ElementUTCOffsetDays(const element_base& element) {
  return element.properties.utc_offset.value_or(0) / kMinutesPerDay;
}

}  // namespace kovu::DirectionsX
