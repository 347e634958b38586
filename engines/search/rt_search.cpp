/*
 * The calls that are given a time set it on the shared model before they use the space, as legs
 * and hierarchy are both worked out from that model.
 */
#include "engines/search/rt_search.h"

#include "engines/search/leg_search.h"
#include "engines/search/search_space.h"

namespace kovu::rz {

std::optional<Traversal_result> Rt_search::search(std::span<const Search_location> origins,
                                                  std::span<const Search_location> destinations, Search_time time,
                                                  size_t solve_legs) {
  // Named so that it lives until the leg is found; a temporary would end at once.
  const Search_timer timer(space().metrics);
  space().model.set_time(time);
  return find_leg(space(), origins, destinations, solve_legs);
}

bool Rt_search::customize_for(size_t solve_searches, Search_time time) {
  space().model.set_time(time);
  return space().hierarchy.customize(space().model, {}, solve_searches);
}

bool Rt_search::depends_on_time() { return space().model.depends_on_time(); }

}  // namespace kovu::rz
