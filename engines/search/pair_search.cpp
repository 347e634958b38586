#include "engines/search/pair_search.h"
#include "engines/search/search_space.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "engines/search/leg_search.h"
#include "engines/search/path_totals.h"

namespace kovu::rz {
namespace {

double widest_cutoff(std::span<const Search_location> targets) {
  double widest = -infinity;
  for (const Search_location& target : targets) widest = std::max(widest, target.cutoff.value);
  return widest;
}

const std::vector<Target_search::Hit>& search_from(Target_search& search, const Search_location& root,
                                                   double widest_cutoff, bool root_counts_targets) {
  return search.search({&root, 1}, {.cutoff = std::min(root.cutoff.value, widest_cutoff),
                                    .count = root_counts_targets ? root.target_count : all_targets,
                                    .added_cost = root.added_cost.value});
}

// Searches from each root in turn and reports every pair found as (root, target, impedance, accumulated values).
template <class Report>
void search_from_each(Target_search& search, std::span<const Search_location> roots,
                      std::span<const Search_location> targets, bool roots_count_targets,
                      std::span<const int32_t> accumulated_ids, Report report) {
  search.set_targets(targets);
  const double widest = widest_cutoff(targets);
  Path_totals totals(search.tree(), accumulated_ids);
  for (uint32_t index = 0; index < roots.size(); ++index) {
    const auto& hits = search_from(search, roots[index], widest, roots_count_targets);
    totals.reset();
    for (const auto& [target, cost] : hits) report(index, target, cost, totals.at(search.arrival_at(target)));
  }
}

// Gives the rows, whose nearest columns were found by searches from the columns, the paths to those they kept: each
// column that a row kept is searched from again, as before, and the paths are read off its tree while there is room.
// A row's paths are those of its first columns up to the first that had no room.
void read_kept_paths(Target_search& search, const Pair_request& request, std::vector<Row_pairs>& pairs) {
  struct Kept {
    uint32_t row;
    uint32_t rank;
  };
  // By row, for each column.
  std::vector<std::vector<Kept>> kept_by_column(request.columns.size());
  std::vector<std::vector<std::optional<Traversal_result>>> read(pairs.size());
  for (uint32_t row = 0; row < pairs.size(); ++row) {
    read[row].resize(pairs[row].columns.size());
    for (uint32_t rank = 0; rank < pairs[row].columns.size(); ++rank) {
      kept_by_column[pairs[row].columns[rank]].push_back({row, rank});
    }
  }
  const double widest = widest_cutoff(request.rows);
  size_t path_room = request.path_elements;
  for (size_t column = 0; column < request.columns.size() && path_room > 0; ++column) {
    const std::vector<Kept>& kept = kept_by_column[column];
    if (kept.empty()) continue;
    for (const auto& hit : search_from(search, request.columns[column], widest, false)) {
      const auto found = std::ranges::lower_bound(kept, hit.target, {}, &Kept::row);
      if (found == kept.end() || found->row != hit.target) continue;
      Traversal_result path = path_to_target(search, hit.target);
      path_room -= std::min(path_room, path.elements.size());
      read[found->row][found->rank] = std::move(path);
      if (path_room == 0) break;
    }
  }
  for (uint32_t row = 0; row < pairs.size(); ++row) {
    for (std::optional<Traversal_result>& path : read[row]) {
      if (!path) break;
      pairs[row].paths.push_back(std::move(*path));
    }
  }
}

}  // namespace

void keep_nearest(Row_pairs& row, int32_t count, size_t values_per_pair) {
  // Ranked by keys of their own, which a row of a million pairs compares far faster than through its columns.
  struct Ranked {
    double value;
    uint32_t column;
    uint32_t pair;
  };
  std::vector<Ranked> ranked(row.columns.size());
  for (uint32_t pair = 0; pair < ranked.size(); ++pair)
    ranked[pair] = {row.values[pair * values_per_pair], row.columns[pair], pair};
  // A row holds each column once, so the order is whole.
  const auto nearer = [](const Ranked& a, const Ranked& b) {
    return std::tie(a.value, a.column) < std::tie(b.value, b.column);
  };
  const size_t kept_count = std::min<size_t>(ranked.size(), std::max(count, 0));
  if (kept_count < ranked.size()) {
    std::ranges::nth_element(ranked, ranked.begin() + static_cast<std::ptrdiff_t>(kept_count), nearer);
    ranked.resize(kept_count);
  }
  std::ranges::sort(ranked, nearer);
  Row_pairs kept;
  kept.columns.reserve(kept_count);
  kept.values.reserve(kept_count * values_per_pair);
  for (const Ranked& pair : ranked) {
    kept.columns.push_back(pair.column);
    kept.values.insert(kept.values.end(), row.values.begin() + pair.pair * values_per_pair,
                       row.values.begin() + (pair.pair + 1) * values_per_pair);
    if (row.paths.size() == row.columns.size()) kept.paths.push_back(std::move(row.paths[pair.pair]));
  }
  row = std::move(kept);
}

bool is_cheaper_from_rows(std::span<const Search_location> rows, size_t column_count) {
  // A search for a share of the columns is taken to cover that share of the network.
  const auto columns = static_cast<double>(column_count);
  double targets_sought = 0;
  for (const Search_location& row : rows) targets_sought += std::min<double>(row.target_count, columns);
  return targets_sought <= columns * columns;
}

bool searches_from_rows(const Pair_request& request, const Search_time& time) {
  if (time.is_given()) return request.rows_are_origins != time.is_arrival();
  return request.search_from_rows.value_or(is_cheaper_from_rows(request.rows, request.columns.size()));
}

std::vector<Row_pairs> find_pairs(Search_space& space, const Pair_request& request) {
  const size_t plain_searches = std::max(std::min(request.rows.size(), request.columns.size()), request.solve_searches);
  if (Hierarchy_query* query = space.hierarchy.serving(space.model, request.accumulated_ids, plain_searches)) {
    return query->find_pairs(request);
  }
  const bool from_rows = searches_from_rows(request, space.model.time());
  Target_search& search = from_rows == request.rows_are_origins ? space.to_destinations : space.to_origins;
  const size_t values_per_pair = 1 + request.accumulated_ids.size();

  std::vector<Row_pairs> pairs(request.rows.size());
  const auto add = [&](uint32_t row, uint32_t column, double cost, std::span<const double> totals) {
    pairs[row].columns.push_back(column);
    pairs[row].values.push_back(cost);
    pairs[row].values.insert(pairs[row].values.end(), totals.begin(), totals.end());
  };
  if (from_rows) {
    size_t path_room = request.path_elements;
    search_from_each(search, request.rows, request.columns, true, request.accumulated_ids,
                     [&](uint32_t row, uint32_t column, double cost, std::span<const double> totals) {
                       add(row, column, cost, totals);
                       if (path_room == 0 || pairs[row].paths.size() + 1 < pairs[row].columns.size()) return;
                       Traversal_result path = path_to_target(search, column);
                       path_room -= std::min(path_room, path.elements.size());
                       pairs[row].paths.push_back(std::move(path));
                     });
    return pairs;
  }
  search_from_each(search, request.columns, request.rows, false, request.accumulated_ids,
                   [&](uint32_t column, uint32_t row, double cost, std::span<const double> totals) {
                     add(row, column, cost, totals);
                     // Thinned as it fills, so that memory follows the pairs wanted rather than the pairs met.
                     const int32_t wanted = request.rows[row].target_count;
                     if (std::ssize(pairs[row].columns) / 4 > wanted) keep_nearest(pairs[row], wanted, values_per_pair);
                   });
  for (size_t row = 0; row < pairs.size(); ++row)
    keep_nearest(pairs[row], request.rows[row].target_count, values_per_pair);
  if (request.path_elements > 0) read_kept_paths(search, request, pairs);
  return pairs;
}

}  // namespace kovu::rz
