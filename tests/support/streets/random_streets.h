#pragma once

#include <random>

#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/street_map.h"

namespace kovu::test {

struct RandomMapOptions {
  int columns = 6;
  int rows = 5;
  bool turn_delays = false;
  bool traffic = false;
  bool junction_features = true;
  int most_turn_edges = 4;  ///< From 2.
};

/// A bent grid with gaps, dead ends, loops, parallel streets, streets that others meet in their interior, one-ways, low
/// bridges, tolls, valid turns of two to four edges, and gaps in all object IDs.
StreetMap RandomStreetMap(std::mt19937& random, const RandomMapOptions& options = {});

/// A junction or a place on a street, at times its very end, at times to be approached in one direction only.
MapPlace RandomPlace(std::mt19937& random, const StreetMap& map);
/// RandomPlace, but never a junction.
MapPlace RandomPlaceOnAStreet(std::mt19937& random, const StreetMap& map);
/// `count` places of facilities, which set out both ways along their streets.
std::vector<MapPlace> RandomFacilityPlaces(std::mt19937& random, const StreetMap& map, int count);

/// Up to `most` barriers of every kind: on nodes, at points, on stretches and on whole streets.
std::vector<MapBarrier> RandomBarriers(std::mt19937& random, const StreetMap& map, int most);

/// Any impedance, U-turn policy, restrictions and barriers; on a map with traffic, mostly with a time. Forward.
MapRules RandomRules(std::mt19937& random, const StreetMap& map);

/// RandomRules whose costs grow evenly along a street, as service areas interpolate them: no time of day and no tolls;
/// U-turns at dead ends and intersections become none.
MapRules RandomSteadyRules(std::mt19937& random, const StreetMap& map);

}  // namespace kovu::test
