/*
 * Looks at the edges on both sides of a junction and adds an item where the route goes in or out
 * of a building, or into another administrative area. HasAreas is the shared condition: at least
 * one source must have an area field. Entrance detection runs departure detection and adds a
 * junction mark on success, so the two yield the same item and differ only in that mark.
 */
#include "travexor/directions/core/recognizers/areas.h"

#include <algorithm>

#include "travexor/directions/core/recognizers/item_names.h"

namespace kovu::travexor::directions {
namespace {

bool HasAreas(const recognition_context& context) {
  return std::ranges::any_of(context.data.schema.sources, IsValidFieldIndex, &source_schema::administrative_area);
}

// An empty area after the junction counts as unknown, an empty one before it does not: from "" to
// "B" is a change, from "A" to "" is none.
bool EntersAnotherArea(position at) {
  if (!HasEdgesAround(at)) return false;
  const std::wstring_view area = EdgeAfter(at).properties.sparse().administrative_area;
  return !area.empty() && area != EdgeBefore(at).properties.sparse().administrative_area;
}

bool RecognizeBuildingDeparture(position at, position&, recognition_context& context) {
  // Only a difference between the two sides counts, so stepping out matches as well as stepping
  // in.
  if (!HasEdgesAround(at) || IsIndoors(EdgeBefore(at)) == IsIndoors(EdgeAfter(at))) return false;
  SetItemName(EdgeAfter(at), context, context.items.emplace_back(MakeJunctionItem(at, maneuver_code::straight)));
  return true;
}

bool RecognizeBuildingEntrance(position at, position& resume, recognition_context& context) {
  if (!RecognizeBuildingDeparture(at, resume, context)) return false;
  Mark(at, junction_flag::building_entrance_point);
  return true;
}

bool RecognizeBuildingTransition(position at, position&, recognition_context& context) {
  if (!EntersAnotherArea(at) || !IsIndoors(EdgeBefore(at))) return false;
  context.items.push_back(MakeJunctionItem(at, maneuver_code::general_event));
  return true;
}

bool RecognizeBoundary(position at, position&, recognition_context& context) {
  if (!EntersAnotherArea(at)) return false;
  context.items.push_back(MakeJunctionItem(at, maneuver_code::boundary_crossing));
  return true;
}

}  // namespace

const recognizer building_entrance_recognizer{HasAreas, RecognizeBuildingEntrance};
const recognizer building_depart_recognizer{HasAreas, RecognizeBuildingDeparture};
const recognizer simple_building_transition_recognizer{HasAreas, RecognizeBuildingTransition};
const recognizer cross_boundary_recognizer{HasAreas, RecognizeBoundary};

}  // namespace kovu::travexor::directions
