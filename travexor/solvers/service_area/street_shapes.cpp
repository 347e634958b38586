#include "travexor/solvers/service_area/street_shapes.h"

#include "platform/store/read_in_place.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu::sa {

StreetShapes::StreetShapes(const NetworkDataset& network, const Graph& graph)
    : network_(network), graph_(graph), of_edge_(graph.EdgeCount()), read_(graph.EdgeCount(), 0) {}

Ref<Table> StreetShapes::SourceTable(int32_t source) const {
  Ref<Table> table = network_.SourceTable(source);
  if (!table) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return table;
}

void StreetShapes::Keep(EdgeIndex edge, const Ref<Geometry>& shape) {
  const double source = graph_.edge_source[edge];
  const int64_t oid = graph_.edge_oid[edge];
  const auto same_feature = [&](EdgeIndex other) {
    return graph_.edge_oid[other] == oid && graph_.edge_source[other] == source;
  };
  EdgeIndex first = edge;
  while (first > 0 && same_feature(first - 1)) --first;
  for (EdgeIndex other = first; other < graph_.EdgeCount() && same_feature(other); ++other) {
    of_edge_[other] = shape;
    read_[other] = 1;
  }
}

RandomAccessCursor& StreetShapes::Features(int32_t source) {
  if (const auto open = sources_.find(source); open != sources_.end()) return open->second;
  const Ref<Table> table = SourceTable(source);
  return sources_.try_emplace(source, *table, table->ShapeFieldName()).first->second;
}

void StreetShapes::Read(std::span<const EdgeIndex> edges) {
  for (const EdgeIndex edge : edges) {
    if (read_[edge]) continue;
    const Ref<Row> feature = Features(static_cast<int32_t>(graph_.edge_source[edge])).Find(graph_.edge_oid[edge]);
    Keep(edge, feature ? feature->Shape() : nullptr);
  }
}

void StreetShapes::ReadAll(const std::function<bool()>& go_on) {
  // Often enough to stop within a millisecond or so, seldom enough to cost nothing.
  constexpr EdgeIndex kEdgesBetweenAsking = 4096;
  // Each street is read once, in the order of the file.
  const ReadInPlaceScope in_place;
  for (EdgeIndex first = 0; first < graph_.EdgeCount();) {
    const double source = graph_.edge_source[first];
    EdgeIndex end = first;
    while (end < graph_.EdgeCount() && graph_.edge_source[end] == source) ++end;
    // Features come by ID, as the edges of the source are sorted.
    const Ref<Table> table = SourceTable(static_cast<int32_t>(source));
    const Ref<Cursor> features = table->Search({.fields = table->ShapeFieldName()});
    Ref<Row> feature = features->Next();
    const auto next = [&] {
      // Let the cursor recycle the row; the shape that was kept is the row's no more.
      feature = nullptr;
      feature = features->Next();
    };
    for (EdgeIndex edge = first; edge < end; ++edge) {
      if (go_on && edge % kEdgesBetweenAsking == 0 && !go_on()) return;
      const int64_t oid = graph_.edge_oid[edge];
      while (feature && feature->Id() < oid) next();
      const bool found = feature && feature->Id() == oid;
      of_edge_[edge] = found ? feature->Shape() : nullptr;
      read_[edge] = 1;
    }
    first = end;
  }
  all_read_ = true;
}

}  // namespace kovu::sa
