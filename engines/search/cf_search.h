#pragma once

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
