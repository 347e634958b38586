/*
 * Works out when a route starts and carries that time forward to its elements and closures. Times
 * are counted in days, and the accumulated time of an element is converted from the route's units.
 * The start time comes from the route, the settings or the first stop, in that order, though the
 * route's own value is used only when the settings give a time. Closures are stamped only on a
 * route whose `start_time` is set.
 */
#include "travexor/directions/core/access/route_times.h"

#include <cmath>

#include "platform/com/ole_date.h"

namespace kovu::travexor::directions {
namespace {

double RouteTimeToDays(position at) {
  // With a unit of one minute, an accumulated time of 90 becomes 0.0625 days. An empty position
  // counts as the start of the route.
  return at ? at.element().accumulated_time * at.route().units.minutes_per_unit / kMinutesPerDay : 0;
}

std::optional<int32_t> TimeZoneAt(position at) {
  if (!at) return std::nullopt;
  // An edge answers for itself and a junction through the edge after it. Only when neither exists
  // is the edge before it asked, and a lone junction falls back on its own properties.
  for (position edge : {at, at.next_edge()}) {
    if (edge.is_edge()) return edge.edge().properties.timezone_id;
  }
  const position last = at.previous_edge();
  return (last ? last : at).element().properties.timezone_id;
}

double StartTimeFromSettings(directions_route& route, const generation_settings& settings, data_access& data) {
  // The caller makes sure that one of the two times is set; without either, `value()` would throw.
  double time = settings.start_time ? *settings.start_time : settings.end_time.value();
  const std::optional<int32_t> zone = TimeZoneAt(route.first_element());
  if (zone && !settings.times_are_utc) time = data.local_to_utc(*zone, time);
  // An end time is moved back by the travel time of the whole route. This comes after the change
  // to UTC, so that a clock change during the trip does not distort the subtraction.
  return settings.start_time ? time : time - RouteTimeToDays(route.last_junction());
}

}  // namespace

std::optional<double> ComputeRouteStartTime(directions_route& route, const generation_settings& settings,
                                            data_access& data) {
  if (settings.start_time || settings.end_time) {
    return route.start_time ? *route.start_time : StartTimeFromSettings(route, settings, data);
  }
  const position first = route.first_junction();
  return first ? first.junction().properties.stop().arrive_time : std::nullopt;
}

void StampElementTimes(directions_route& route, double start_time, data_access& data) {
  route.times_known = true;
  double arrival = start_time;
  for (position at = route.first_element(); at; at = at.next()) {
    const std::optional<int32_t> zone = TimeZoneAt(at);
    element_properties& properties = at.element().properties;
    properties.utc_offset = zone ? data.utc_offset_minutes(*zone, arrival) : 0;
    properties.estimated_arrival_time = arrival;
    // Each departure is counted from the start of the route, so rounding errors do not add up. It
    // is also the arrival at the next element.
    arrival = start_time + RouteTimeToDays(at);
    properties.estimated_depart_time = arrival;
  }
}

void StampClosures(directions_route& route, data_access& data) {
  if (!route.start_time) return;
  // Tells whether the closure stamped before reaches the end of its edge. If an edge travelled
  // from 0 to 1 has a closure ending at 1, the closure on the next edge is taken as its
  // continuation and is not stamped again.
  bool runs_on = false;
  for (position at : route.edges()) {
    edge_element& edge = at.edge();
    const std::optional<edge_extent> closure = data.closure_extent(edge);
    if (!closure || at.previous_junction().is_stop()) runs_on = false;
    if (!closure) continue;
    if (!runs_on) {
      // The sparse values are taken out, changed and put back, so that the others among them are
      // kept.
      sparse_properties values = edge.properties.sparse();
      values.closure = closure;
      edge.properties.set_sparse(std::move(values));
    }
    if (std::abs(edge.to_position - closure->end) < 1e-6) runs_on = true;
  }
}

}  // namespace kovu::travexor::directions
