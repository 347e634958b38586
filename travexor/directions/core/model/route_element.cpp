/*
 * Gives access to the optional properties of route elements, groups element types and relates
 * positions to the direction of travel. Readers get a reference to a shared empty object where
 * nothing is stored, so reading allocates nothing and needs no test.
 */
#include "travexor/directions/core/model/route_element.h"

#include <algorithm>
#include <cmath>

namespace kovu::travexor::directions {

const stop_properties& element_properties::stop() const {
  static const stop_properties kNone;
  return stop_values ? *stop_values : kNone;
}

stop_properties& element_properties::edit_stop() {
  if (!stop_values) stop_values = stop_properties{};
  return *stop_values;
}

const sparse_properties& element_properties::sparse() const {
  static const sparse_properties kNone;
  return sparse_values ? *sparse_values : kNone;
}

void element_properties::set_sparse(sparse_properties values) {
  // Stored values therefore hold at least one entry when set here, and setting empty ones discards
  // the earlier ones.
  if (values.empty()) {
    sparse_values.reset();
  } else {
    sparse_values = std::move(values);
  }
}

const lane_list& JunctionLanes(const junction_element& junction) {
  static const lane_list kNone;
  return junction.lanes ? *junction.lanes : kNone;
}

element_type ElementClassGroup(element_type type) {
  using enum element_type;
  switch (type) {
    // An edge of no particular class counts as a road.
    case edge:
    case road:
    case highway_road:
    case ramp:
    case roundabout_road:
    case major_road:
      return road;
    case walkway:
    case pedestrian_ramp:
      return walkway;
    case turning_arc:
    case stairs:
    case escalator:
    case elevator:
    case moving_walkway:
    case hallway:
    case indoor:
      return indoor;
    case ferry:
    case sailing_line:
      return type;
    default:
      // Keeps only the bits of the main kind: stop, 0x10064, becomes junction, 0x10000, and
      // transit, 0x20040, becomes edge, 0x20000.
      return static_cast<element_type>(static_cast<uint32_t>(type) & 0x70000);
  }
}

bool IsDegenerateEdge(const edge_element& edge) {
  return std::abs(edge.from_position - edge.to_position) < kPositionTolerance;
}

double TraversalFraction(const edge_element& edge, double source_position) {
  const double extent = std::abs(edge.to_position - edge.from_position);
  const double low = std::min(edge.from_position, edge.to_position);
  // Travelling from 0.8 to 0.2, the position 0.65 is 0.75 along the feature, so 0.25 of the
  // traversal lies before it. Positions outside the edge clamp to its ends.
  const double along = extent == 0 ? 0 : std::clamp((source_position - low) / extent, 0.0, 1.0);
  return IsForwardTraversal(edge) ? along : 1 - along;
}

}  // namespace kovu::travexor::directions
