#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engines/search/graph_search.h"
#include "engines/search/search_time.h"
#include "engines/search/traversal_result.h"

namespace kovu::rz {

struct Cf_settings {
  bool travel_to_facility = true;
  /// Of the travel's start or end, whichever way it goes.
  Search_time time;
  /// Left open, the side that takes less work for these incidents. A solve that shares its incidents out among
  /// several runs decides it for all of them, so that each share searches as the whole would.
  std::optional<bool> search_from_incidents;
  /// The plain searches of the whole solve that this run is one share of; 0 when it stands alone.
  size_t solve_searches = 0;
  /// How many elements of paths the run keeps for `get_traversal`, about 128 MB of them by default (an element is
  /// 64 bytes); beyond that, each path is searched again when asked for.
  size_t kept_path_elements = size_t{1} << 21;
};

/// Finds the closest facilities of incidents.
class Cf_search : public Graph_search {
 public:
  struct Facility {
    uint32_t index;
    /// With the added costs of the incident and the facility.
    ImpedanceUnits cost;
  };

  using Graph_search::Graph_search;

  /// Whether a run with these settings searches from the incidents, as the whole solve decides it.
  static bool searches_from_incidents(std::span<const Search_location> incidents,
                                      std::span<const Search_location> facilities, const Cf_settings& settings);

  /// For each incident, as many facilities as its target count asks for, within the cutoffs of both: the nearest
  /// first, and equally near ones in the order given.
  std::vector<std::vector<Facility>> run(std::span<const Search_location> incidents,
                                         std::span<const Search_location> facilities, const Cf_settings& settings = {});

  /// The path of a pair that the last run found, in travel order. The run keeps the paths that its searches read off
  /// their trees and gives each of them once; the others, and those asked for again, are searched anew.
  Traversal_result get_traversal(size_t incident, size_t facility);

 private:
  struct Kept_path {
    uint32_t facility;
    Traversal_result path;
  };

  std::vector<Search_location> incidents_;
  /// By incident.
  std::vector<std::vector<Kept_path>> kept_paths_;
  std::vector<Search_location> facilities_;
  bool travel_to_facility_ = true;
};

}  // namespace kovu::rz
