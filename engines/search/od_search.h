#pragma once

#include <span>
#include <vector>

#include "engines/search/graph_search.h"
#include "engines/search/matrix.h"
#include "engines/search/search_time.h"

namespace kovu::rz {

enum class Search_side { smaller, origins, destinations };

struct Od_settings {
  /// Cost attributes to add up along the paths that are best by impedance.
  std::vector<int32_t> accumulated_ids;
  Search_time time;
  /// Where the searches start when no time is given. Sums may differ in their last digit between the sides, and equally
  /// good paths in what they accumulate, so jobs that share one matrix should all be given the same side.
  Search_side side = Search_side::smaller;
  /// The plain searches of the whole matrix that this run is one share of; 0 when it stands alone.
  size_t solve_searches = 0;
};

/// What one run finds. All its matrices hold the same pairs: for each origin, as many of the nearest destinations as
/// its target count asks for, within the cutoffs of both.
struct Od_matrices {
  Matrix<ImpedanceUnits> impedance;
  /// One for each accumulated attribute, in the order of their IDs.
  std::vector<Matrix<AttributeUnits>> accumulated;
};

/// Finds cost matrices.
class Od_search : public Graph_search {
 public:
  using Graph_search::Graph_search;

  Od_matrices run(std::span<const Search_location> origins, std::span<const Search_location> destinations,
                  const Od_settings& settings = {});
};

}  // namespace kovu::rz
