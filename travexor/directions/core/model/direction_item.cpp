/*
 * Works out the time, azimuth and turn angle of a direction item from the route element at its
 * position. The fill functions write only what the item still lacks, so a value set earlier wins.
 * Times come from the estimates stamped on the element, where an absent estimate or offset reads
 * as 0.
 */
#include "travexor/directions/core/model/direction_item.h"

namespace kovu::travexor::directions {

zoned_time JunctionArrivalTime(const junction_element& junction) {
  return {junction.properties.estimated_arrival_time.value_or(0), junction.properties.utc_offset.value_or(0)};
}

zoned_time JunctionDepartTime(const junction_element& junction) {
  return {junction.properties.estimated_depart_time.value_or(0), junction.properties.utc_offset.value_or(0)};
}

// Fraction 0 gives the edge's arrival time and 1 its departure time: with 100.0 and 100.2, a
// fraction of 0.5 gives 100.1.
zoned_time InterpolatedElementTime(const edge_element& edge, double fraction) {
  const double arrival = edge.properties.estimated_arrival_time.value_or(0);
  const double departure = edge.properties.estimated_depart_time.value_or(0);
  return {arrival + (departure - arrival) * fraction, edge.properties.utc_offset.value_or(0)};
}

zoned_time TimeAtEdgePosition(const edge_element& edge, double source_position) {
  return InterpolatedElementTime(edge, TraversalFraction(edge, source_position));
}

void FillItemTime(DirectionItem& item) {
  if (item.arrival_time != 0) return;
  if (item.position.is_edge()) {
    item.SetTime(TimeAtEdgePosition(item.position.edge(), item.edge_position));
  } else if (item.point_type == maneuver_code::depart) {
    item.SetTime(JunctionDepartTime(item.position.junction()));
  } else {
    item.SetTime(JunctionArrivalTime(item.position.junction()));
  }
}

void FillItemAzimuth(DirectionItem& item) {
  const maneuver_code code = item.point_type;
  if (item.azimuth || code == maneuver_code::header || IsStopCode(code) || IsEventCode(code)) return;
  // An item on an edge takes that edge's start heading, wherever along it the item lies. At a
  // junction with no edge after it, the azimuth stays unset.
  if (const position edge = item.position.is_edge() ? item.position : item.position.next_edge()) {
    item.azimuth = edge.edge().generalized_azimuth.start;
  }
}

std::optional<float> TurnAngleAtItem(const DirectionItem& item) {
  if (!item.position.is_junction()) return std::nullopt;
  const position in = PreviousEdgeWithLength(item.position);
  const position out = NextEdgeWithLength(item.position);
  if (!in || !out || !in.edge().immedaite_azimuth.valid() || !out.edge().immedaite_azimuth.valid()) return std::nullopt;
  return TurnAngle(in.edge(), out.edge());
}

}  // namespace kovu::travexor::directions
