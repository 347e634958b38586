#pragma once

// The observations, hidden states and results of the map matcher. Distances are meters; positions are fractions of a
// source feature in its digitized direction.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/network/network_types.h"
#include "travexor/search/multi_astar_settings.h"

namespace kovu::snap {

inline constexpr double kImpossible = -std::numeric_limits<double>::infinity();
/// How near to a feature's end a place counts as lying on it.
inline constexpr double kEndTolerance = 2.384185791015625e-7;
/// A route segment no longer than this has no direction of its own.
inline constexpr double kNoLength = 7.152557373046875e-7;

/// One GPS point of the track, in time order.
struct GPSPoint {
  int64_t oid = -1;
  size_t row = 0;                   ///< Of the loaded points.
  Ref<Geometry> location;           ///< In the network's spatial reference once it is valid and has a neighbour.
  std::optional<double> timestamp;  ///< OLE date, days.
  std::optional<double> horizontal_accuracy;
  std::optional<double> course;  ///< Degrees in [0, 360).
  std::optional<double> speed;   ///< Meters per second.
  std::optional<double> effective_accuracy;
  double distance_to_next = 0;  ///< Geodesic, to the next valid point; 0 for the last.
  bool valid = true;
};

/// A place on a source feature near a GPS point.
struct CandidateLocation {
  int32_t sid = -1;
  int32_t oid = -1;
  bool at_feature_end = false;
  double position_along_feature = 0;
  double distance_to_candidate = 0;
  double x = 0;
  double y = 0;
  int32_t side_of_edge = 2;  ///< 1 right, 2 left.
  double bearing_along = 0;
  double bearing_against = 0;
  bool has_bearings = false;
};

/// The junction at a feature end on which a candidate lies.
struct EndJunction {
  ElementId eid = 0;
  int32_t edge_count = 0;
};

/// A hidden state: a candidate location tied to the edge element it lies on.
struct GPSPointState {
  CandidateLocation location;
  ElementId eid = 0;
  double from_position = 0;  ///< The element's span on its feature.
  double to_position = 1;
  bool blocked_along = false;
  bool blocked_against = false;
  double fraction_on_element = 0;
  std::optional<EndJunction> junction;

  // What the route search between two steps sets.
  int32_t destination_limit = std::numeric_limits<int32_t>::max();
  double cutoff = std::numeric_limits<double>::max();  ///< In the distance attribute's units.
  bool arrived_against = false;
  bool arrived_along = false;
};

/// A stretch of one edge element. `from` greater than `to` runs against the element's digitized direction.
struct RouteSegment {
  ElementId eid = 0;
  double from = 0;
  double to = 1;

  bool RunsAlong() const { return to >= from; }
  double Length() const { return to > from ? to - from : from - to; }
};

/// A route between two states, with its cost in the distance attribute's units.
struct StateRoute {
  std::vector<RouteSegment> segments;
  double cost = 0;
};

struct SnappedPointResult {
  bool matched = false;
  CandidateLocation location;
  bool travels_along = true;
  double confidence = 0;
  std::optional<uint64_t> line_index;
  int64_t point_oid = -1;
  size_t row = 0;  ///< Of the loaded points; two rows may share an object ID.
};

/// What the hidden Markov model gives for one track.
struct MatchOutput {
  std::vector<SnappedPointResult> results;
  std::vector<RouteSegment> route;
  std::vector<uint64_t> segment_index;  ///< Per point: the last route segment reached there.
  std::vector<double> cumulative_cost;  ///< Per point, in the distance attribute's units.
  std::optional<UnwrittenLog> unwritten_search_log;
};

/// A piece of a source feature that the matched route runs over. `to_position` below `from_position` runs against it.
struct MatchedLinePiece {
  double from_position = 0;
  double to_position = 0;
  int32_t sid = -1;
  int32_t oid = -1;

  bool RunsAlong() const { return from_position <= to_position; }
};

}  // namespace kovu::snap
