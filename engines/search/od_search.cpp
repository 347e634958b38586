#include "engines/search/od_search.h"

#include <algorithm>
#include <utility>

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
    // By column, with the place of each pair; a row holds each column once.
    std::vector<std::pair<uint32_t, uint32_t>> order(pairs.columns.size());
    for (uint32_t pair = 0; pair < order.size(); ++pair) order[pair] = {pairs.columns[pair], pair};
    std::ranges::sort(order);
    for (size_t attribute = 0; attribute < attribute_count; ++attribute) {
      Matrix_row& row = rows[attribute].emplace_back();
      row.columns.reserve(order.size());
      row.values.reserve(order.size());
      for (const auto& [column, pair] : order) {
        row.columns.push_back(column);
        row.values.push_back(pairs.values[pair * attribute_count + attribute]);
      }
    }
  }
  return {std::move_iterator(rows.begin()), std::move_iterator(rows.end())};
}

}  // namespace kovu::rz
