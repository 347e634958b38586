#pragma once

#include <optional>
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
};

}  // namespace kovu
