#include "travexor/solvers/service_area/source_features.h"

#include "travexor/solvers/framework/messages.h"

namespace kovu::sa {

const Geometry* SourceFeatures::Shape(int32_t source, int64_t oid) {
  Source& of = sources_[source];
  if (!of.shapes) {
    of.features = network_.SourceTable(source);
    if (!of.features) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
    of.shapes = std::make_unique<RandomAccessCursor>(*of.features, of.features->ShapeFieldName());
  }
  auto [kept, added] = of.read.try_emplace(oid);
  if (added) {
    const Ref<Row> feature = of.shapes->Find(oid);
    // The cursor recycles its row: the shape is the feature's own copy.
    if (feature) kept->second = feature->ShapeCopy();
  }
  return kept->second.get();
}

}  // namespace kovu::sa
