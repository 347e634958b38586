#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/store/edit_scope.h"
#include "platform/store/row_reader.h"
#include "platform/store/table.h"

namespace kovu {

class SpatialTest;

/// The cursor of every table. The back end reads rows and applies the where clause; lists of IDs, spatial conditions,
/// order and recycling are done here.
class TableCursor final : public Cursor {
 public:
  enum class Purpose { kRead, kUpdate, kFetch };

  TableCursor(Table& table, const QueryFilter& filter, Purpose purpose = Purpose::kRead);
  ~TableCursor() override;

  Ref<Row> Next() override;
  const Fields& GetFields() const override { return *fields_; }
  Ref<Row> Fetch(int64_t id);

 private:
  ReadPlan PlanFor(const QueryFilter& filter) const;
  void ChooseCandidates(const QueryFilter& filter);
  void FollowFields();
  Row& RowToFill();
  bool ReadCandidate(Row& row);

  Ref<Table> table_;
  Ref<const Fields> fields_;
  std::optional<WriteBatch> batch_;
  std::unique_ptr<RowReader> reader_;
  std::unique_ptr<SpatialTest> spatial_test_;
  bool hides_shape_ = false;
  /// The rows to try; none for all of them.
  std::optional<std::vector<int64_t>> ids_;
  /// Whether `ids_` ascend without repeats, as those of a spatial search do, so that they can be read in one go.
  bool ids_ascend_ = false;
  size_t next_id_ = 0;
  Ref<Row> row_;
  const Object* row_object_ = nullptr;
};

/// Throws store_error::kRowNotFound.
[[noreturn]] void ThrowRowNotFound(const Table& table, int64_t id);

}  // namespace kovu
