#pragma once

/// The edges and junctions of a route, with everything that hangs on them.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "travexor/directions/core/model/azimuth.h"
#include "travexor/directions/core/model/boxed_optional.h"
#include "travexor/directions/core/model/flag_set.h"
#include "travexor/directions/core/model/name_record.h"
#include "travexor/directions/core/model/polyline.h"

namespace kovu::travexor::directions {

inline constexpr int32_t kNoId = -1;

/// Positions along a source feature that differ by less than this are the same.
inline constexpr double kPositionTolerance = 0.0001;

/// An edge's type is `edge` plus the value of the road class attribute.
enum class element_type : uint32_t {
  unknown = 0,
  junction = 0x10000,
  stop = 0x10064,
  way_point = 0x10065,
  rest_break = 0x10066,
  road_intersection = 0x10067,
  edge = 0x20000,
  road = 0x20001,
  highway_road = 0x20002,
  ramp = 0x20003,
  ferry = 0x20004,
  roundabout_road = 0x20005,
  major_road = 0x20006,
  walkway = 0x2000a,
  turning_arc = 0x2000b,
  stairs = 0x2000c,
  escalator = 0x2000d,
  elevator = 0x2000e,
  pedestrian_ramp = 0x2000f,
  moving_walkway = 0x20010,
  hallway = 0x20011,
  indoor = 0x20012,
  transit = 0x20040,
  sailing_line = 0x20080,
  turn = 0x40000,
};

constexpr element_type EdgeTypeOfRoadClass(int32_t road_class) {
  return static_cast<element_type>(static_cast<uint32_t>(element_type::edge) + static_cast<uint32_t>(road_class));
}

/// `road`, `ferry`, `walkway`, `indoor` or `sailing_line`; for any other type `junction`, `edge` or `turn`.
element_type ElementClassGroup(element_type type);

enum class edge_flag : uint32_t {
  intersection = 0x2,  ///< Lies inside an intersection.
  maneuver = 0x4,      ///< A slip road that is told as one turn.
  one_way = 0x8,
  restricted = 0x10,
  incoming = 0x20,
  outgoing = 0x40,
  road_split = 0x80,
  ignored_maneuver_or_intersection = 0x100,
};

/// Marks that the core leaves on junctions.
enum class junction_flag : uint32_t {
  maneuver_point = 0x2,
  u_turn = 0x4,
  fork = 0x8,
  geometrical_fork = 0x10,
  turn = 0x20,
  turn_to_roundabout = 0x40,
  turn_to_ramp_preceded_by_roundabout = 0x80,
  turn_to_ramp = 0x100,
  turn_to_highway_preceded_by_ramp = 0x200,
  roundabout_exit_point = 0x400,
  ramp_to_highway = 0x800,
  ramp_from_highway = 0x1000,
  turn_after_elevation = 0x2000,
  building_entrance_point = 0x4000,
  transit_point = 0x8000,
  full_name_change = 0x10000,
  base_name_change = 0x20000,
};

enum class traffic_side : uint32_t { unknown = 0, right_side = 1, left_side = 2 };

/// A stretch of a source feature, by positions along it.
struct edge_extent {
  double start = 0;
  double end = 0;
};

/// What only a stop has: the values of its row in the solve's stops. Times are OLE dates.
struct stop_properties {
  std::optional<double> time_window_start;
  std::optional<double> time_window_end;
  std::optional<double> depart_time;
  std::optional<double> arrive_time;
  std::optional<double> wait;  ///< In the route's time unit, as is `violation`.
  std::optional<double> violation;
  std::optional<int64_t> origin_id;             ///< The object ID of the input row that the stop was loaded from.
  std::optional<int32_t> arrive_curb_approach;  ///< 1: on the right side of the vehicle.
};

/// What few elements have: the floor levels and places of indoor networks, and a closure. Texts are views into the
/// route's string pool.
struct sparse_properties {
  std::optional<int32_t> from_level;  ///< Of an edge, in the direction of travel.
  std::optional<int32_t> to_level;
  std::optional<int32_t> level;  ///< Of a junction.
  std::wstring_view administrative_area;
  std::wstring_view floor_name;
  std::optional<edge_extent> closure;

  bool empty() const {
    return !from_level && !to_level && !level && administrative_area.empty() && floor_name.empty() && !closure;
  }
};

/// Times are OLE dates, texts are views into the route's string pool.
struct element_properties {
  /// Those of a stop; all empty for any other element.
  const stop_properties& stop() const;
  /// Gives the element the properties of a stop, all empty at first, unless it has them already.
  stop_properties& edit_stop();

  /// The levels, places and closure; all empty for an element that has none.
  const sparse_properties& sparse() const;
  /// Keeps the values, or none where they are all empty.
  void set_sparse(sparse_properties values);

  std::optional<double> utc_offset;  ///< Minutes.
  std::optional<int32_t> timezone_id;
  std::optional<double> estimated_arrival_time;  ///< UTC, as is `estimated_depart_time`.
  std::optional<double> estimated_depart_time;
  std::optional<CountryRegion> country_region;
  /// Kept apart, since only stops have them, and a long route keeps all its elements until it is written.
  boxed_optional<stop_properties> stop_values;
  /// Kept apart for the same reason: a street network has none of them.
  boxed_optional<sparse_properties> sparse_values;
};

enum class guidance_type : uint32_t {
  turn = 0,
  confirmation = 1,
  stop_sign = 2,
  traffic_light = 3,
  railway_crossing = 4
};

/// A landmark that the network's tables tie to an edge or a junction.
struct landmark_item {
  int32_t landmark_id = 0;
  int32_t table_id = 0;  ///< With `object_id`, the row that holds its name and phrase.
  int64_t object_id = 0;
  int32_t importance = 0;
  double position = 0;
  std::optional<side_of_travel> side;
  guidance_type guidance = guidance_type::turn;
  name_record name;
};

/// A landmark that was found near the route.
struct spatial_landmark_item {
  int64_t object_id = kNoId;
  int32_t table_id = kNoId;
  name_record name;
  double position = 0;  ///< Along the source feature; 0 at a junction.
  double distance = 0;  ///< From the route, in meters.
  std::optional<side_of_travel> side;
};

struct lane_entry {
  uint32_t lane_set_id = 0;
  uint32_t lane = 0;
  uint32_t direction = 0;
  bool follows_route = false;
};

using lane_list = std::vector<lane_entry>;
using lane_positions = std::map<double, lane_list>;

/// What names an element in the network.
struct network_identity {
  int32_t eid = kNoId;
  int32_t sid = kNoId;   ///< The network source; for a stop, the ID of its location class.
  int64_t soid = kNoId;  ///< The object ID in that source.
};

/// One byte for each restriction of the route, not 0 where it is violated. May be shorter than that list.
using restriction_set = std::vector<uint8_t>;

inline bool Violates(const restriction_set& set, size_t restriction) {
  return restriction < set.size() && set[restriction] != 0;
}

/// An edge at a junction that the route does not take. The data access completes it on demand.
struct adjacency : network_identity {
  element_type type = element_type::edge;
  azimuth_pair azimuth;  ///< Leading away from the junction.
  double length = 0;
  name_list names;
  double from_position = 0;
  double to_position = 1;
  CountryRegion country_region;
  flag_set<edge_flag> flags;
};

struct turn_element : network_identity {
  int64_t row_id = kNoId;  ///< In the traversal result, as are the two edges.
  int64_t from_edge_id = kNoId;
  int64_t to_edge_id = kNoId;
  restriction_set restrictions;
};

/// What edges and junctions have in common. Accumulated values run to the element's end, in network units.
struct element_base : network_identity {
  int64_t row_id = kNoId;  ///< In the traversal result.
  element_type type = element_type::unknown;
  double accumulated_time = 0;
  double accumulated_length = 0;
  double accumulated_impedance = 0;
  restriction_set restrictions;
  shared_name_list names;  ///< The primary name first.
  element_properties properties;
  std::vector<spatial_landmark_item> spatial_landmarks;
};

struct edge_element : element_base {
  edge_element() { type = element_type::edge; }

  double from_position = 0;  ///< A fraction of the source feature, in its digitized direction.
  double to_position = 1;
  azimuth_pair immedaite_azimuth;                  ///< Measured close to the ends.
  azimuth_pair generalized_azimuth;                ///< Measured over a longer stretch.
  std::vector<landmark_item> reference_landmarks;  ///< In travel order.
  flag_set<edge_flag> flags;
  std::optional<traffic_side> driving_side;
  /// By position along the source feature; kept apart, since few edges have any.
  boxed_optional<lane_positions> lanes;
};

struct junction_element : element_base {
  junction_element() { type = element_type::junction; }

  int64_t signpost_id = kNoId;
  int64_t road_splt_id = kNoId;
  std::vector<adjacency> adjacencies;
  std::vector<turn_element> turns;
  boxed_optional<landmark_item> reference_landmark;  ///< Few junctions have one.
  boxed_optional<lane_list> lanes;                   ///< Few junctions have any.
  flag_set<junction_flag> flags;
};

using route_element = std::variant<edge_element, junction_element>;

/// Those of the junction; empty where it has none.
const lane_list& JunctionLanes(const junction_element& junction);

inline bool IsForwardTraversal(const edge_element& edge) { return edge.to_position > edge.from_position; }
bool IsDegenerateEdge(const edge_element& edge);
/// How much of the traversal lies before a position on the source feature, in [0, 1]. 1 for an edge without extent.
double TraversalFraction(const edge_element& edge, double source_position);

/// Whether the edge only leads through an intersection or a slip road.
inline bool IsThroughEdge(const edge_element& edge) {
  return edge.flags.has(edge_flag::maneuver) || edge.flags.has(edge_flag::intersection);
}

/// A road of any class, or a ferry.
inline bool IsStreetEdge(const edge_element& edge) {
  return ElementClassGroup(edge.type) == element_type::road || edge.type == element_type::ferry;
}
/// On a walking route the administrative area names the building.
inline bool IsIndoors(const edge_element& edge) { return !edge.properties.sparse().administrative_area.empty(); }
inline bool IsOutdoorWalkway(const edge_element& edge) {
  return ElementClassGroup(edge.type) == element_type::walkway && !IsIndoors(edge);
}
inline bool IsLevelChangeEdge(const edge_element& edge) {
  return edge.type >= element_type::stairs && edge.type <= element_type::pedestrian_ramp;
}

inline bool IsUnnamedEdge(const edge_element& edge) { return !HasName(edge.names); }
inline bool EdgesShareName(const edge_element& a, const edge_element& b) {
  return HaveSameBaseName(FirstName(a.names), FirstName(b.names));
}
inline bool EdgesShareFullName(const edge_element& a, const edge_element& b) {
  return HaveSameFullName(FirstName(a.names), FirstName(b.names));
}

inline float TurnAngle(const edge_element& in, const edge_element& out) {
  return TurnAngle(in.immedaite_azimuth, out.immedaite_azimuth);
}
inline float TurnDeviation(const edge_element& in, const edge_element& out) {
  return TurnDeviation(in.immedaite_azimuth, out.immedaite_azimuth);
}

}  // namespace kovu::travexor::directions
