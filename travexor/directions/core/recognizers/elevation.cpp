/*
 * Tells a run of edges of one level-changing type as a single item at the junction where it
 * begins. The type of the first edge sets how far the run goes, and the levels at both ends decide
 * between an up, a down and a neutral code. `resume` is set to the run's end, so the run's inner
 * junctions are not told again. Of the stops, only the route's origin is accepted, after skipping
 * zero-length edges.
 */
#include "travexor/directions/core/recognizers/elevation.h"

#include <compare>

#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/model/levels.h"
#include "travexor/directions/core/recognizers/stops.h"

namespace kovu::travexor::directions {
namespace {

/// How the level at the run's end compares with that at its start; unordered where either is unknown.
std::partial_ordering CompareLevels(position first, position last, const DirectionsSchema& schema) {
  // From level 1 to level 3 the result is greater, from 3 to 3 equivalent. The levels are
  // completed before they are read, since a value still absent then makes the result unordered.
  if (!HasLevelFields(schema)) return std::partial_ordering::unordered;
  CompleteEdgeLevels(first);
  CompleteEdgeLevels(last);
  const std::optional<int32_t> from = first.edge().properties.sparse().from_level;
  const std::optional<int32_t> to = last.edge().properties.sparse().to_level;
  if (!from || !to) return std::partial_ordering::unordered;
  return *to <=> *from;
}

maneuver_code ElevationCode(element_type type, std::partial_ordering rise) {
  using enum maneuver_code;
  // An unordered result is neither above nor below 0, so an unknown course gets the same neutral
  // code as an unchanged level.
  const auto by_course = [&](maneuver_code up, maneuver_code down, maneuver_code level) {
    return rise > 0 ? up : rise < 0 ? down : level;
  };
  switch (type) {
    case element_type::pedestrian_ramp:
      return pedestrian_ramp;
    case element_type::stairs:
      return by_course(up_stairs, down_stairs, stairs);
    case element_type::escalator:
      return by_course(up_escalator, down_escalator, escalator);
    default:
      return by_course(up_elevator, down_elevator, elevator);
  }
}

std::wstring_view FloorNameAt(position end) {
  const bool ask_next = !end.is_stop() && end.next_edge() && !EdgeAfter(end).properties.sparse().floor_name.empty();
  return (ask_next ? EdgeAfter(end) : EdgeBefore(end)).properties.sparse().floor_name;
}

bool RecognizeElevation(position at, position& resume, recognition_context& context) {
  if (at.is_stop()) {
    if (!IsRouteOrigin(at, context.data.schema)) return false;
    at = SkipZeroLengthEdges(at);
  }
  if (!at.next_edge() || !IsLevelChangeEdge(EdgeAfter(at))) return false;
  const element_type type = EdgeAfter(at).type;
  const position end = FindEndOfTypeRun(at, {type});
  if (!end) return false;

  const std::partial_ordering rise = CompareLevels(at.next_edge(), end.previous_edge(), context.data.schema);
  DirectionItem item = MakeJunctionItem(at, ElevationCode(type, rise));
  // A floor name is given only where the level is known to change; an equal or unknown level
  // leaves the item without one.
  item.names = {rise > 0 || rise < 0 ? PlainName(FloorNameAt(end)) : kNoName};
  AppendSpanBetweenJunctions(item, at, end);
  context.items.push_back(std::move(item));
  resume = end;
  return true;
}

}  // namespace

const recognizer elevation_recognizer{HasRoadClasses, RecognizeElevation};

}  // namespace kovu::travexor::directions
