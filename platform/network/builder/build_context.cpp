/*
 * Opens the source tables once, collects the reports on skipped features and stores columns of
 * values compactly for the graph. TableOf finds a table by source ID less one, so the schema must
 * list its sources by ID, counting from 1.
 */
#include "platform/network/builder/build_context.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/text.h"
#include "platform/network/builder/source_classes.h"

namespace kovu::network_builder {

BuildContext::BuildContext(Workspace& workspace, const NetworkSchema& schema, TrackCancel* track_cancel)
    : workspace_(workspace), schema_(schema), track_cancel_(track_cancel) {
  for (const NetworkSource& source : schema.sources) tables_.push_back(workspace.OpenTable(source.name));
  spatial_reference_ = SharedSpatialReference(workspace, schema);
}

int32_t BuildContext::EdgeSourceOfClass(int32_t class_id) const {
  for (const NetworkSource& source : schema_.sources) {
    if (source.element_type() == ElementType::kEdge && TableOf(source).ClassId() == class_id) return source.id;
  }
  return 0;
}

void BuildContext::ReportError(std::wstring_view table, int64_t oid, std::wstring_view reason) {
  errors_ += Format(L"SourceName: {}, ObjectID: {}, {}\n", table, oid, reason);
}

// Picks the smallest storage that holds the values exactly: {4, 4} becomes a constant, {0, 7, 255}
// bytes and {1, 2.5} doubles. NaN equals nothing, not even itself, so a column that holds one goes
// to doubles.
Column BuildContext::KeepColumn(std::vector<double> values) {
  if (values.empty()) return {};
  if (std::ranges::all_of(values, [&](double value) { return value == values.front(); }))
    return {.constant = values.front()};
  if (std::ranges::all_of(values,
                          [](double value) { return value >= 0 && value <= 255 && value == std::floor(value); })) {
    return {.bytes = Keep(std::vector<uint8_t>(values.begin(), values.end())).data()};
  }
  return {.doubles = Keep(std::move(values)).data()};
}

}  // namespace kovu::network_builder
