#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/store/row.h"
#include "platform/store/sql_query.h"

namespace kovu {

/// What a cursor asks of a storage back end.
struct ReadPlan {
  /// All rows through Next; or through Fetch, a list of rows in one go or single rows now and then.
  enum class Access { kScan, kList, kSingle };

  Access access = Access::kScan;
  /// Ascending, without the object ID field.
  std::vector<int> fields;
  /// With its column types set.
  std::optional<SqlQuery> where;
  /// The field of each column of `where`.
  std::vector<int> where_fields;
};

/// Reads the rows that pass a plan's where clause: their IDs and the plan's fields. Its table outlives it.
class RowReader {
 public:
  virtual ~RowReader() = default;

  /// The next row by ID, up to the highest that the table had when the reader was opened.
  virtual bool Next(Row& row) = 0;
  virtual bool Fetch(int64_t id, Row& row) = 0;
  /// The first row of `ids` from `next` on that the table has, where `ids` ascend without repeats; `next` moves past
  /// it. A back end that reads many rows in one go more cheaply than one at a time does so.
  virtual bool FetchAscending(std::span<const int64_t> ids, size_t& next, Row& row) {
    while (next < ids.size()) {
      if (Fetch(ids[next++], row)) return true;
    }
    return false;
  }
};

}  // namespace kovu
