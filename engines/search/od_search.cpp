/*
 * One search for pairs fills all the matrices of a run, so the impedance and every accumulated
 * attribute cover the same cells. The time goes onto the model of the shared search space first,
 * because both the costs and the side to search from depend on it. Each origin's pairs are then
 * sorted by column and split, one attribute at a time, into a row of each matrix.
 */
#include "engines/search/od_search.h"

#include <algorithm>
#include <utility>

#include "engines/search/pair_search.h"
#include "engines/search/search_space.h"

namespace kovu::rz {

namespace {

/// One row of each matrix from the pairs that a row found, by column. `values` holds a pair's attributes side by side,
/// the impedance first.
template <class Value>
Matrix_row<Value> row_of(std::span<const std::pair<uint32_t, uint32_t>> order, const std::vector<double>& values,
                         size_t attribute_count, size_t attribute) {
  Matrix_row<Value> row;
  row.columns.reserve(order.size());
  row.values.reserve(order.size());
  for (const auto& [column, pair] : order) {
    row.columns.push_back(column);
    // With two accumulated attributes a pair takes three values, so attribute 2 of pair 4 is read
    // at 4 * 3 + 2 = 14.
    row.values.push_back(Value{values[pair * attribute_count + attribute]});
  }
  return row;
}

}  // namespace

Od_matrices Od_search::run(std::span<const Search_location> origins, std::span<const Search_location> destinations,
                           const Od_settings& settings) {
  const Search_timer timer(space().metrics);
  space().model.set_time(settings.time);
  Pair_request request{.rows = origins,
                       .columns = destinations,
                       .accumulated_ids = settings.accumulated_ids,
                       .solve_searches = settings.solve_searches};
  // Left unset, the choice falls to the side with less work; false would instead force searches
  // from the destinations.
  if (settings.side != Search_side::smaller) request.search_from_rows = settings.side == Search_side::origins;

  const size_t attribute_count = 1 + settings.accumulated_ids.size();
  std::vector<Matrix_row<ImpedanceUnits>> impedance_rows;
  std::vector<std::vector<Matrix_row<AttributeUnits>>> accumulated_rows(attribute_count - 1);
  for (Row_pairs& found : find_pairs(space(), request)) {
    // Taken out of the result, so that each row's pairs are freed once they are split, while the
    // matrices grow.
    const Row_pairs pairs = std::move(found);
    // By column, with the place of each pair; a row holds each column once.
    std::vector<std::pair<uint32_t, uint32_t>> order(pairs.columns.size());
    for (uint32_t pair = 0; pair < order.size(); ++pair) order[pair] = {pairs.columns[pair], pair};
    // Columns 7, 2, 5 become (2, 1), (5, 2), (7, 0): the second number still finds the values.
    std::ranges::sort(order);
    impedance_rows.push_back(row_of<ImpedanceUnits>(order, pairs.values, attribute_count, 0));
    for (size_t attribute = 1; attribute < attribute_count; ++attribute) {
      accumulated_rows[attribute - 1].push_back(
          row_of<AttributeUnits>(order, pairs.values, attribute_count, attribute));
    }
  }
  Od_matrices matrices{Matrix(std::move(impedance_rows)), {}};
  for (auto& rows : accumulated_rows) matrices.accumulated.emplace_back(std::move(rows));
  return matrices;
}

}  // namespace kovu::rz
