#include "engines/search/od_search.h"

#include <numeric>

#include "engines/search/pair_search.h"
#include "engines/search/search_space.h"

namespace kovu::rz {

std::vector<Matrix> Od_search::run(std::span<const Search_location> origins,
                                   std::span<const Search_location> destinations, const Od_settings& settings) {
  const Search_timer timer(space().metrics);
  space().model.set_time(settings.time);
  Pair_request request{.rows = origins,
                       .columns = destinations,
                       .accumulated_ids = settings.accumulated_ids,
                       .solve_searches = settings.solve_searches};
  if (settings.side != Search_side::smaller) request.search_from_rows = settings.side == Search_side::origins;

  const size_t attribute_count = 1 + settings.accumulated_ids.size();
  std::vector<std::vector<Matrix_row>> rows(attribute_count);
  for (Row_pairs& found : find_pairs(space(), request)) {
    const Row_pairs pairs = std::move(found);
    std::vector<uint32_t> order(pairs.columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, {}, [&](uint32_t pair) { return pairs.columns[pair]; });
    for (size_t attribute = 0; attribute < attribute_count; ++attribute) {
      Matrix_row& row = rows[attribute].emplace_back();
      for (const uint32_t pair : order) {
        row.columns.push_back(pairs.columns[pair]);
        row.values.push_back(pairs.values[pair * attribute_count + attribute]);
      }
    }
  }
  return {std::move_iterator(rows.begin()), std::move_iterator(rows.end())};
}

}  // namespace kovu::rz
