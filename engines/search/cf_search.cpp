/*
 * Hands incidents as rows and facilities as columns to a pair search, and turns each row that
 * comes back into a ranked list. `run` also stores both sides, the travel direction and the paths
 * that came with the pairs, and `get_traversal` resolves its indexes against that state, so a run
 * has to come first and each run replaces what the last one left. Incidents stay the rows
 * whichever way travel goes; only `rows_are_origins` changes.
 */
#include "engines/search/cf_search.h"

#include <algorithm>

#include "engines/search/leg_search.h"
#include "engines/search/pair_search.h"
#include "engines/search/search_space.h"

namespace kovu::rz {

bool Cf_search::searches_from_incidents(std::span<const Search_location> incidents,
                                        std::span<const Search_location> facilities, const Cf_settings& settings) {
  return searches_from_rows({.rows = incidents,
                             .columns = facilities,
                             .rows_are_origins = settings.travel_to_facility,
                             .search_from_rows = settings.search_from_incidents},
                            settings.time);
}

std::vector<std::vector<Cf_search::Facility>> Cf_search::run(std::span<const Search_location> incidents,
                                                             std::span<const Search_location> facilities,
                                                             const Cf_settings& settings) {
  const Search_timer timer(space().metrics);
  // Set before the pairs are searched; `get_traversal` sets no time of its own when it searches a
  // path again.
  space().model.set_time(settings.time);
  incidents_.assign(incidents.begin(), incidents.end());
  facilities_.assign(facilities.begin(), facilities.end());
  travel_to_facility_ = settings.travel_to_facility;

  std::vector<std::vector<Facility>> closest;
  // Emptied before the search, so that if it throws, no old path can be matched with the new
  // incidents.
  kept_paths_.clear();
  for (Row_pairs& pairs : find_pairs(space(), {.rows = incidents,
                                              .columns = facilities,
                                              .rows_are_origins = settings.travel_to_facility,
                                              .search_from_rows = settings.search_from_incidents,
                                              .solve_searches = settings.solve_searches,
                                              .path_elements = settings.kept_path_elements})) {
    std::vector<Facility>& list = closest.emplace_back();
    // Added even when no path follows, so that the index stays the incident's.
    std::vector<Kept_path>& kept = kept_paths_.emplace_back();
    for (size_t rank = 0; rank < pairs.columns.size(); ++rank) {
      list.push_back({pairs.columns[rank], ImpedanceUnits{pairs.values[rank]}});
      // Paths may cover only the first ranks: with columns 7, 2, 5 and one path, only facility 7
      // is kept.
      if (rank < pairs.paths.size()) kept.push_back({pairs.columns[rank], std::move(pairs.paths[rank])});
    }
  }
  return closest;
}

Traversal_result Cf_search::get_traversal(size_t incident, size_t facility) {
  const Search_timer timer(space().metrics);
  // With travel away from the facilities, incident 3 and facility 8 give origin 8 and destination
  // 3.
  const size_t origin = travel_to_facility_ ? incident : facility;
  const size_t destination = travel_to_facility_ ? facility : incident;
  if (incident < kept_paths_.size()) {
    std::vector<Kept_path>& kept = kept_paths_[incident];
    if (const auto found = std::ranges::find(kept, facility, &Kept_path::facility); found != kept.end()) {
      Traversal_result path = std::move(found->path);
      // The path has been moved out, so its entry must go, or a second request would find an
      // emptied one.
      kept.erase(found);
      path.origin = origin;
      path.destination = destination;
      return path;
    }
  }
  // `at` throws for an index outside the last run's lists.
  const Search_location& from = (travel_to_facility_ ? incidents_ : facilities_).at(origin);
  const Search_location& to = (travel_to_facility_ ? facilities_ : incidents_).at(destination);
  std::optional<Traversal_result> path = find_leg(space(), {&from, 1}, {&to, 1});
  if (!path) throw Err(Err::Code::invalid_argument, "There is no path between the incident and the facility.");
  // The search was given one location a side, so the run's own indexes are written in here.
  path->origin = origin;
  path->destination = destination;
  return std::move(*path);
}

}  // namespace kovu::rz
