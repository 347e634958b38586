#include "travexor/solvers/service_area/source_features.h"

#include "travexor/solvers/framework/messages.h"

namespace kovu::sa {

Ref<Row> SourceFeatures::Find(int32_t source, int64_t oid) {
  std::unique_ptr<RandomAccessCursor>& cursor = cursors_[source];
  if (!cursor) {
    const Ref<Table> features = network_.SourceTable(source);
    if (!features) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
    tables_.push_back(features);
    cursor = std::make_unique<RandomAccessCursor>(*features);
  }
  return cursor->Find(oid);
}

}  // namespace kovu::sa
