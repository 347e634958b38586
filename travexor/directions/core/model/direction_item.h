#pragma once

/// What the core makes of a route: one item for each stop, maneuver and event.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "travexor/directions/core/model/maneuver_code.h"
#include "travexor/directions/core/model/route.h"

namespace kovu::travexor::directions {

/// The values of the DirectionLineType field.
enum class span_kind : int32_t {
  unknown = 0,
  segment = 1,           ///< From the end of a maneuver to the start of the next.
  maneuver_segment = 2,  ///< The maneuver itself, such as the way through a roundabout.
  restriction_violation = 3,
  scaled_cost_barrier = 4,
  heavy_traffic = 5,
  slow_traffic = 6,
  moderate_traffic = 7,
};

/// A stretch of the route that belongs to an item.
struct DirectionSpan {
  bool empty() const { return first_edge == last_edge && from_position == to_position; }

  span_kind kind;
  position first_edge;
  position last_edge;
  double from_position;  ///< Along the source feature of `first_edge`.
  double to_position;    ///< Along the source feature of `last_edge`.
  double minutes;
  double meters;
};

/// A moment at some place.
struct zoned_time {
  double utc = 0;         ///< An OLE date; 0 when unknown.
  double utc_offset = 0;  ///< Minutes.
};

/// Refers into its route, and must not outlive it.
struct DirectionItem {
  explicit DirectionItem(directions::position at, maneuver_code code = maneuver_code::unknown)
      : point_type(code), position(at) {}

  void SetTime(zoned_time time) {
    arrival_time = time.utc;
    arrival_utc_offset = time.utc_offset;
  }

  maneuver_code point_type;
  directions::position position;
  double edge_position = 0;  ///< For an item on an edge: where along its source feature.
  std::optional<float> azimuth;
  double arrival_time = 0;        ///< An OLE date, UTC; 0 when unknown.
  double arrival_utc_offset = 0;  ///< Minutes.
  std::wstring display_text;
  std::wstring voice_instruction;
  std::wstring short_voice_instruction;
  name_list names;  ///< Of the road after the maneuver.
  name_list alternate_names;
  std::vector<CountryRegion> name_locales;  ///< One for each of `names`, when voice texts are wanted.
  name_list intersecting_names;
  std::vector<CountryRegion> intersecting_name_locales;
  name_record exit_name;
  name_list branch_names;
  name_list toward_names;
  std::vector<float> turn_angles;
  uint32_t exit_number = 0;  ///< Of a roundabout.
  std::optional<landmark_item> landmark;
  std::optional<side_of_travel> side;
  std::vector<DirectionSpan> spans;
  lane_list lanes;
};

using item_list = std::vector<DirectionItem>;

/// The times that the run has stamped on an element; 0 where it has not.
zoned_time JunctionArrivalTime(const junction_element& junction);
zoned_time JunctionDepartTime(const junction_element& junction);
zoned_time InterpolatedElementTime(const edge_element& edge, double fraction);
/// When the route passes a position along the edge's source feature.
zoned_time TimeAtEdgePosition(const edge_element& edge, double source_position);

/// Gives an item without a time that of its place.
void FillItemTime(DirectionItem& item);
/// Gives a maneuver without an azimuth the heading in which it sets off. Stops and events get none.
void FillItemAzimuth(DirectionItem& item);
/// The turn angle at an item's junction, looking past degenerate edges.
std::optional<float> TurnAngleAtItem(const DirectionItem& item);

}  // namespace kovu::travexor::directions
