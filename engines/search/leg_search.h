#pragma once

#include <optional>

#include "engines/search/search_space.h"
#include "engines/search/target_search.h"
#include "engines/search/traversal_result.h"

namespace kovu::rz {

/// The best path from any of the origins to any of the destinations, at the time that the space's model holds.
/// `solve_legs` is the number of legs of the whole solve that this one is one of, 0 when it stands alone: enough of
/// them pay for customizing the hierarchy, as enough plain searches do.
std::optional<Traversal_result> find_leg(Search_space& space, std::span<const Search_location> origins,
                                         std::span<const Search_location> destinations, size_t solve_legs = 0);

/// The path by which the last search reached one of its targets, in travel order, completed as find_leg's are.
Traversal_result path_to_target(const Target_search& search, uint32_t target);

/// Names the turns and closed roads along a path that was found in another way, and the restrictions it could not
/// avoid, as find_leg does for its own.
void complete_leg(const Cost_model& model, Traversal_result& leg);

}  // namespace kovu::rz
