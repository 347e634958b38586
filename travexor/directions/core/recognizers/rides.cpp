/*
 * Tells a ferry's boarding and landing at the junctions where they happen, but a transit ride as
 * one item at its start, from which the walk jumps to the ride's end.
 */
#include "travexor/directions/core/recognizers/rides.h"

#include "travexor/directions/core/recognizers/item_names.h"

namespace kovu::travexor::directions {
namespace {

bool IsFerry(position edge) { return edge && edge.edge().type == element_type::ferry; }

bool RecognizeFerry(position at, position&, recognition_context& context) {
  const position in = at.previous_edge();
  const position out = at.next_edge();
  // Going from one ferry edge to another counts as boarding again if the full name changes there.
  // A ferry that ends the route gets no landing, since no edge follows.
  const bool boards = IsFerry(out) && (!IsFerry(in) || HasMark(at, junction_flag::full_name_change));
  const bool lands = IsFerry(in) && out && !IsFerry(out);
  if (!boards && !lands) return false;

  Mark(at, junction_flag::maneuver_point);
  DirectionItem item = MakeJunctionItem(at, boards ? maneuver_code::on_ferry : maneuver_code::off_ferry);
  SetItemNames(out.edge(), context, item);
  if (lands) SignpostFill(at, context, item);
  if (in) item.turn_angles = {TurnAngleAt(at)};
  context.items.push_back(std::move(item));
  return true;
}

bool RecognizeTransit(position at, position& resume, recognition_context& context) {
  // A stop on the way ends the ride, so that the walk does not pass over it.
  const position end = FindEndOfTypeRun(at, {element_type::transit});
  // There is no edge after `end` when no ride begins here, and also when the ride runs up to the
  // last junction of the route.
  if (!end.next_edge()) return false;
  Mark(at, junction_flag::transit_point);
  context.items.emplace_back(at, maneuver_code::straight).SetTime(InterpolatedElementTime(EdgeAfter(at), 0));
  resume = end;
  return true;
}

}  // namespace

const recognizer ferry_recognizer{HasRoadClasses, RecognizeFerry};
const recognizer transit_recognizer{HasRoadClasses, RecognizeTransit};

}  // namespace kovu::travexor::directions
