#include "travexor/solvers/service_area/street_shapes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "engines/polygons/service_area_index.h"
#include "platform/framework/thread_start.h"
#include "platform/geometry/curve.h"
#include "platform/store/read_in_place.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu::sa {
namespace {

/// How far from the line between its junctions an edge may set out and still be taken as straight.
constexpr double kStraightDegrees = 0.5;
/// Beyond one in this many edges, reading the bent streets by ID costs more than reading all.
constexpr EdgeIndex kStreetsByIdBeforeAll = 8;

}  // namespace

StreetShapes::StreetShapes(const NetworkDataset& network, const Graph& graph)
    : network_(network),
      graph_(graph),
      of_edge_(graph.EdgeCount()),
      read_(graph.EdgeCount(), 0),
      bent_(graph.EdgeCount(), 0) {}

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
    // A pass that stopped within the feature read its first edges, and threads may be reading them.
    if (read_[other]) continue;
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

const Geometry* StreetShapes::BentOf(int32_t source, int64_t oid) const {
  if (!any_bent_) return nullptr;
  for (const EdgeIndex edge : graph_.EdgesOfFeature(source, oid)) {
    if (bent_[edge]) return of_edge_[edge].get();
  }
  return nullptr;
}

void StreetShapes::ReadBent(double radians_per_unit, int threads) {
  // As the network's build measures where an edge sets out, in degrees clockwise from north.
  const auto azimuth = [&](const JunctionPoint& from, const JunctionPoint& to) {
    const double east = (to.x - from.x) * std::cos(from.y * radians_per_unit);
    return std::atan2(east, to.y - from.y) * 180 / std::numbers::pi;
  };
  const auto toward = [](double heading, double wanted) {
    return std::abs(std::remainder(heading - wanted, 360.0)) <= kStraightDegrees;
  };
  const auto is_bent = [&](EdgeIndex edge) {
    const Arc along = graph_.along_arc[edge];
    const JunctionPoint& tail = graph_.junction_point[graph_.Tail(along)];
    const JunctionPoint& head = graph_.junction_point[graph_.head[along]];
    return (tail.x == head.x && tail.y == head.y) || !toward(graph_.start_azimuth[along], azimuth(tail, head)) ||
           !toward(graph_.start_azimuth[graph_.opposite[along]], azimuth(head, tail));
  };
  // The graph is looked at edge by edge, in shares of all threads; only the streets are read on this one.
  const EdgeIndex count = graph_.EdgeCount();
  const auto shares = static_cast<EdgeIndex>(std::clamp<int64_t>(threads, 1, std::max<EdgeIndex>(count / 4096, 1)));
  std::vector<std::vector<EdgeIndex>> found(shares);
  std::atomic<EdgeIndex> next_share = 0;
  RunOnThreads(static_cast<size_t>(shares), [&] {
    for (EdgeIndex share = next_share++; share < shares; share = next_share++) {
      const EdgeIndex end = static_cast<EdgeIndex>(uint64_t{count} * (share + 1) / shares);
      for (auto edge = static_cast<EdgeIndex>(uint64_t{count} * share / shares); edge < end; ++edge) {
        if (is_bent(edge)) found[share].push_back(edge);
      }
    }
  });
  std::vector<EdgeIndex> bent;
  for (const std::vector<EdgeIndex>& edges : found) bent.insert(bent.end(), edges.begin(), edges.end());
  // Reading a street by its ID costs several times what one pass over all of them costs a street.
  if (bent.size() > count / kStreetsByIdBeforeAll) {
    ReadAll();
  } else {
    Read(bent);
  }
  for (const EdgeIndex edge : bent) bent_[edge] = 1;
  any_bent_ = !bent.empty();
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
      // What is read stays as it was: threads may be reading it.
      if (read_[edge]) continue;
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

bool StreetCells::Stretch(const ServiceAreaLineRecord& record) const {
  const Geometry* street = streets_.BentOf(static_cast<int32_t>(record.source_id), record.source_oid);
  if (!street || street->IsEmpty()) return false;
  stretch_.clear();
  AppendSubCurve(street->Curve(), record.from_source_position, record.to_source_position, stretch_);
  frame_.In(stretch_);
  return true;
}

void StreetCells::PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                            std::vector<int64_t>& cells) const {
  if (!Stretch(record)) return EdgeCells::PartCells(record, window, cells);
  cells.clear();
  for (const ChainCell& cell : RasterizeLine(stretch_, grid_)) {
    const int64_t local = window.Local(cell.first, cell.second);
    if (local >= 0 && (cells.empty() || cells.back() != local)) cells.push_back(local);
  }
}

Envelope StreetCells::PartExtent(const ServiceAreaLineRecord& record) const {
  if (!Stretch(record)) return EdgeCells::PartExtent(record);
  return Envelope::Of(stretch_);
}

}  // namespace kovu::sa
