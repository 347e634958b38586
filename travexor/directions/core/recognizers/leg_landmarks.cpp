/*
 * Thins out the spatial landmarks of one leg so that an object is not told again at the same or
 * the next maneuver. CollectLeg walks back from the stop, numbers the maneuvers and groups
 * landmarks by object in two tables, one for junctions and one for edges. The tables point into
 * the route's own landmark lists, so later steps only blank the ids of unwanted entries.
 * PrepareLegLandmarks erases those entries at the very end.
 */
#include "travexor/directions/core/recognizers/leg_landmarks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <span>

namespace kovu::travexor::directions {
namespace {

/// One place where a landmark could be told.
struct Occurrence {
  // Points into an element's landmark list, which must not be resized while the tables are in use.
  spatial_landmark_item* landmark;
  int maneuver;  ///< The number of the maneuver at or before it, counted back from the leg's end.
};

using Occurrences = std::vector<Occurrence>;
using LandmarkTable = std::map<std::pair<int32_t, int64_t>, Occurrences>;

struct Leg {
  position start;  ///< The end position for a leg that does not begin at a stop.
  LandmarkTable at_junctions{};
  LandmarkTable along_edges{};
};

bool IsDropped(const spatial_landmark_item& landmark) {
  return landmark.object_id == kNoId && landmark.table_id == kNoId;
}
// Blanks the ids instead of erasing, which would leave other occurrences pointing at moved
// entries. The table keys keep the original ids.
void Drop(spatial_landmark_item& landmark) { landmark.object_id = landmark.table_id = kNoId; }

void Enter(element_base& element, int maneuver, LandmarkTable& table) {
  for (spatial_landmark_item& landmark : element.spatial_landmarks) {
    table[{landmark.table_id, landmark.object_id}].push_back({&landmark, maneuver});
  }
}

Leg CollectLeg(position stop) {
  Leg leg{stop.previous_junction()};
  int maneuver = 1;
  // The reference makes the loop variable the leg's start: it rests on the stop found, or on the
  // end position if there is none.
  for (position& at = leg.start; at; at = at.previous_junction()) {
    // An edge gets the number of the maneuver at or before its beginning. Between two maneuvers
    // and the stop, the last edges get 1, those between the maneuvers 2, and those before the
    // first maneuver 3.
    if (at.next().is_edge()) Enter(at.next().edge(), maneuver, leg.along_edges);
    if (at.is_stop()) break;
    if (HasMark(at, junction_flag::maneuver_point)) {
      Enter(at.junction(), maneuver++, leg.at_junctions);
    } else {
      at.junction().spatial_landmarks.clear();
    }
  }
  return leg;
}

/// The nearest first, and of equally near ones the earliest.
void SortByPreference(LandmarkTable& table) {
  for (auto& [key, occurrences] : table) {
    // Numbers grow towards the leg's start, so the negated one puts the earlier place first: at
    // equal distance, maneuver 3 (-3) sorts ahead of maneuver 1 (-1).
    std::ranges::stable_sort(occurrences, {},
                             [](const Occurrence& o) { return std::pair(o.landmark->distance, -o.maneuver); });
  }
}

/// A landmark whose nearest point is the corner itself lies beside neither road.
void DropLandmarksAtManeuverEnds(position_range edges, LandmarkTable& along_edges) {
  for (position at : edges) {
    edge_element& edge = at.edge();
    const bool starts_at_maneuver = HasMark(at.previous_junction(), junction_flag::maneuver_point);
    const bool ends_at_maneuver = HasMark(at.next_junction(), junction_flag::maneuver_point);
    for (spatial_landmark_item& landmark : edge.spatial_landmarks) {
      if (starts_at_maneuver && landmark.position == edge.from_position) Drop(landmark);
      if (ends_at_maneuver && landmark.position == edge.to_position) Drop(landmark);
    }
  }
  for (auto& [key, occurrences] : along_edges) {
    // A drop carries over to less preferred occurrences of the object with the same number, which
    // is why sorting comes first. With distances 5 (dropped), 8 and 9 at maneuvers 2, 2 and 3, the
    // 8 goes too and the 9 stays.
    std::set<int> dropped_at;
    for (const Occurrence& occurrence : occurrences) {
      if (IsDropped(*occurrence.landmark)) dropped_at.insert(occurrence.maneuver);
      if (dropped_at.contains(occurrence.maneuver)) Drop(*occurrence.landmark);
    }
  }
}

void DropNeighbors(const Occurrence& kept, std::span<const Occurrence> others) {
  if (IsDropped(*kept.landmark)) return;
  for (const Occurrence& other : others) {
    // Keeping an occurrence at maneuver 3 drops those at 2, 3 and 4, but not one at 5.
    if (std::abs(other.maneuver - kept.maneuver) < 2) Drop(*other.landmark);
  }
}

void PruneCloseRepeats(Leg& leg) {
  for (LandmarkTable* table : {&leg.at_junctions, &leg.along_edges}) {
    for (const auto& [key, occurrences] : *table) {
      for (size_t i = 0; i < occurrences.size(); ++i)
        DropNeighbors(occurrences[i], std::span(occurrences).subspan(i + 1));
    }
  }
  // Junctions go before edges, and only after each table is pruned by itself, so that a dropped
  // junction landmark suppresses nothing here.
  for (const auto& [key, occurrences] : leg.at_junctions) {
    for (const Occurrence& occurrence : occurrences) DropNeighbors(occurrence, leg.along_edges[key]);
  }
}

}  // namespace

position PrepareLegLandmarks(position stop) {
  stop.junction().spatial_landmarks.clear();
  Leg leg = CollectLeg(stop);
  const position first = leg.start ? leg.start : stop.route().first_junction();
  SortByPreference(leg.at_junctions);
  SortByPreference(leg.along_edges);
  DropLandmarksAtManeuverEnds({first.next_edge(), stop}, leg.along_edges);
  PruneCloseRepeats(leg);
  // Comes last, since erasing invalidates the pointers in the tables.
  for (position at = first; at < stop; at = at.next()) std::erase_if(at.element().spatial_landmarks, IsDropped);
  return leg.start;
}

}  // namespace kovu::travexor::directions
