#pragma once

#include <optional>

#include <span>
#include <vector>

#include "engines/search/search_location.h"
#include "engines/search/search_time.h"
#include "engines/search/traversal_result.h"

namespace kovu::rz {

struct Search_space;

/// For each of the rows, its nearest columns within the cutoffs of both.
struct Pair_request {
  std::span<const Search_location> rows;
  std::span<const Search_location> columns;
  /// Whether travel goes from a row to a column.
  bool rows_are_origins = true;
  std::span<const int32_t> accumulated_ids;
  /// Left open, the side that takes less work. A time overrules it: searches start where the time is known.
  std::optional<bool> search_from_rows;
  /// The plain searches of the whole solve that this request is one share of; 0 when it stands alone. Whether the
  /// hierarchy pays for its customization depends on the solve, not on the share.
  size_t solve_searches = 0;
  /// How many elements of paths the answer may hold: the pairs' paths are given, as long as they fit, where the
  /// searches can read them off their trees or climbs. 0 for none.
  size_t path_elements = 0;
};

/// What one row reaches, by impedance and then by column.
struct Row_pairs {
  std::vector<uint32_t> columns;
  /// For each column in turn: the impedance, then the accumulated attributes.
  std::vector<double> values;
  /// The paths of the first columns, as many as the searches could read and the request had room for.
  std::vector<Traversal_result> paths;
};

/// Whether a search from each row, which stops at the row's target count, is less work than one from each column.
bool is_cheaper_from_rows(std::span<const Search_location> rows, size_t column_count);

/// Whether the plain searches of a request start from its rows. A time overrules the request's choice: searches start
/// where the time is known.
bool searches_from_rows(const Pair_request& request, const Search_time& time);

std::vector<Row_pairs> find_pairs(Search_space& space, const Pair_request& request);

/// Keeps the row's `count` nearest pairs, by impedance and then by column. A pair holds `values_per_pair` values. Its
/// paths stay only if each pair had one.
void keep_nearest(Row_pairs& row, int32_t count, size_t values_per_pair);

}  // namespace kovu::rz
