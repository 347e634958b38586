#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/track_cancel.h"
#include "platform/network/graph.h"
#include "platform/network/network_schema.h"
#include "platform/store/errors.h"
#include "platform/store/workspace.h"

namespace kovu::network_builder {

/// What the stages of one build share: its inputs, the arrays made so far, and the list of skipped features.
class BuildContext {
 public:
  BuildContext(Workspace& workspace, const NetworkSchema& schema, TrackCancel* track_cancel);

  Workspace& workspace() const { return workspace_; }
  const NetworkSchema& schema() const { return schema_; }
  const Ref<SpatialReference>& spatial_reference() const { return spatial_reference_; }
  Table& TableOf(const NetworkSource& source) const { return *tables_[source.id - 1]; }

  /// The ID of the edge source whose feature class has this class ID, or 0.
  int32_t EdgeSourceOfClass(int32_t class_id) const;

  /// Call it for every row; it throws E_ABORT soon after the build is cancelled.
  void Poll() {
    if (polls_++ % kPollInterval == 0) ThrowIfCancelled(track_cancel_);
  }

  void ReportError(std::wstring_view table, int64_t oid, std::wstring_view reason);
  const std::wstring& errors() const { return errors_; }

  /// The graph so far. Its arrays point at what was given to Keep and KeepColumn.
  Graph& graph() { return graph_; }

  template <typename T>
  std::span<const T> Keep(std::vector<T> values) {
    const auto kept = std::make_shared<const std::vector<T>>(std::move(values));
    kept_.push_back(kept);
    return *kept;
  }
  Column KeepColumn(std::vector<double> values);

 private:
  static constexpr uint32_t kPollInterval = 1024;

  Workspace& workspace_;
  const NetworkSchema& schema_;
  TrackCancel* track_cancel_;
  std::vector<Ref<Table>> tables_;
  Ref<SpatialReference> spatial_reference_;
  uint32_t polls_ = 0;
  std::wstring errors_;
  Graph graph_{GraphArrays{}};
  std::vector<std::shared_ptr<const void>> kept_;
};

/// Thrown while a row is read, to have it skipped and listed in the error file.
struct BadFeature {
  std::wstring reason;
};

/// Calls `read` for each row, with the fields that `filter` names. A row for which it throws BadFeature, whose values
/// do not convert, or whose stored values are damaged, is skipped and reported.
template <typename Read>
void ForEachRow(BuildContext& build, Table& table, Read read, const QueryFilter& filter = {}) {
  const Ref<Cursor> rows = table.Search(filter);
  for (;;) {
    Ref<Row> row;
    try {
      row = rows->Next();
    } catch (const DamagedRowError& damaged) {
      build.Poll();
      build.ReportError(table.Name(), damaged.id, damaged.reason);
      continue;
    }
    if (!row) break;
    build.Poll();
    try {
      read(*row);
    } catch (const BadFeature& bad) {
      build.ReportError(table.Name(), row->Id(), bad.reason);
    } catch (const HrException& error) {
      build.ReportError(table.Name(), row->Id(), FromUtf8(error.what()));
    }
  }
}

}  // namespace kovu::network_builder
