#pragma once

// The slow, plain search that the product's searches are checked against. It reads the street map alone and shares no
// code with them: it recognises a turn by remembering the path, and prices a stretch by walking along it.

#include <optional>
#include <vector>

#include "tests/support/streets/street_map.h"

namespace kovu::test {

enum class MapCost { kMinutes, kMeters, kTravelTime };

/// On a node, or on a stretch of a street in one direction. Adjustments change the impedance.
struct MapBarrier {
  enum class Kind { kBlock, kAdd, kScale };

  Kind kind = Kind::kBlock;
  double value = 0;
  int node = -1;
  int street = -1;
  bool against = false;
  double from = 0;  ///< Positions on the street as digitized, whatever the direction; from <= to.
  double to = 1;
};

/// The rules of one search.
struct MapRules {
  MapCost impedance = MapCost::kMinutes;
  int u_turns = 1;  ///< 0 never, 1 everywhere, 2 at dead ends, 3 at dead ends and intersections.
  bool one_ways = true;
  bool banned_turns = true;
  std::optional<double> vehicle_height;
  std::optional<double> toll_usage;  ///< Negative prohibits; otherwise the factor by which tolls steer the search.
  std::vector<MapBarrier> barriers;
  std::optional<double> time;  ///< A local OLE date: of departure, or of arrival if `backward`.
  bool backward = false;
};

struct MapAnswer {
  double weight;  ///< What the search minimized: the cost, with tolls avoided or preferred.
  double cost;    ///< The impedance of one best path.
  double meters;  ///< The length of that path, which no barrier changes.
};

/// The best way from one place to another; nothing when there is none. A junction that is a place counts its own cost.
std::optional<MapAnswer> PlainDijkstra(const StreetMap& map, const MapRules& rules, const MapPlace& origin,
                                       const MapPlace& destination);

}  // namespace kovu::test
