/*
 * Runs the stages of a build and encodes the result. GraphBuilder reads every source, has the
 * features connected, writes the system junctions to their table, and then fills the graph's
 * arrays for junctions, edges and arcs before the attribute columns. The stages depend on their
 * order: system junctions need their rows before their object IDs can be listed, and arc values
 * need the arcs in place. The arrays belong to the BuildContext, so the graph outlives the
 * GraphBuilder but must be encoded before the context goes.
 */
#include "platform/network/builder/graph_builder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/network/builder/connectivity.h"
#include "platform/network/builder/hilbert_order.h"
#include "platform/network/builder/traffic_tables.h"
#include "platform/network/builder/turns.h"
#include "platform/network/graph_format.h"
#include "platform/network/hierarchy/hierarchy.h"
#include "platform/store/errors.h"
#include "platform/store/insert_cursor.h"

namespace kovu::network_builder {
namespace {

template <typename Range, typename Function>
auto Map(const Range& items, Function function) {
  std::vector<decltype(function(*items.begin()))> results;
  results.reserve(items.size());
  for (const auto& item : items) results.push_back(function(item));
  return results;
}

class GraphBuilder {
 public:
  GraphBuilder(BuildContext& build, TrackCancel* track_cancel)
      : build_(build), schema_(build.schema()), graph_(build.graph()), progress_(track_cancel) {}

  void Run() {
    progress_->Start(std::ssize(schema_.sources) + kStagesAfterReading);
    for (const NetworkSource& source : schema_.sources) {
      Stage(Format(L"Reading {}", source.name), [&] { ReadSource(source); });
    }
    Stage(L"Connecting features", [&] {
      topology_ = Connect(build_, sources_);
      // Comes before the system junctions are written and the arcs are laid out, because both
      // follow the order of the junctions.
      SortJunctionsByPlace(topology_);
    });
    Stage(L"Writing junctions", [&] { WriteSystemJunctions(); });
    Stage(L"Building the graph", [&] { AddElements(); });
    Stage(L"Assigning attribute values", [&] { AddValues(); });
  }

 private:
  // Must match the number of Stage calls that follow the loop in Run, or the progress would not
  // end at its total.
  static constexpr int kStagesAfterReading = 4;

  /// A field that the network reads may have left the source's table since the network was made.
  void ReadSource(const NetworkSource& source) {
    // Only a missing field gets the longer message, which names the source; it keeps its error
    // code. Other errors pass on unchanged.
    try {
      sources_.emplace_back(build_, source);
    } catch (const HrException& error) {
      if (error.Code() != store_error::kFieldNotFound) throw;
      throw HrException(error.Code(), Format(L"{} The network reads it from its source \"{}\".",
                                             error.GetErrorDescription(), source.name));
    }
  }

  template <typename Work>
  void Stage(std::wstring_view caption, Work work) {
    progress_->SetMessage(caption);
    work();
    progress_->Step();
  }

  void AddElements() {
    graph_.source_count = static_cast<uint32_t>(schema_.sources.size());
    AddJunctions();
    AddEdges();
    AddArcs();
    turns_ = AddTurns(build_, sources_);
  }

  void AddValues() {
    if (schema_.traffic) AddTraffic(build_, *schema_.traffic, topology_.edges);
    // Columns are added in schema order, and HierarchyTopRank finds one by attribute ID less one,
    // so the schema must list attributes by ID from 1.
    for (const NetworkAttribute& attribute : schema_.attributes) graph_.attributes.push_back(ColumnsOf(attribute));
  }

  const SourceFeatures& SourceOf(FeatureRef feature) const { return sources_[feature.source_id - 1]; }
  int64_t OidOf(FeatureRef feature) const { return SourceOf(feature).oids[feature.feature]; }
  bool HasZ() const { return schema_.elevation_model == ElevationModel::kZCoordinates; }
  // In a network without z coordinates the z of a point may be a level from elevation fields,
  // which is no height, so 0 is given instead. A missing z also counts as 0.
  double HeightOf(const JunctionDraft& junction) const {
    return HasZ() && !std::isnan(junction.point.z) ? junction.point.z : 0;
  }

  template <typename Range, typename Function>
  Column ColumnOf(const Range& items, Function function) {
    return build_.KeepColumn(Map(items, [&](const auto& item) -> double { return function(item); }));
  }

  void WriteSystemJunctions() {
    SourceFeatures& system = sources_[schema_.SystemJunctionSource()->id - 1];
    Table& table = build_.TableOf(system.source);
    // The table is emptied first, so that it ends up with the system junctions of this build
    // alone.
    table.DeleteAllRows();
    InsertCursor rows(table);
    const Ref<Geometry> point = Make<Geometry>(GeometryType::kPoint, build_.spatial_reference());
    point->SetHasZ(HasZ());
    for (JunctionDraft& junction : topology_.junctions) {
      if (junction.feature.source_id != system.source.id) continue;
      build_.Poll();
      point->SetPosition({junction.point.x, junction.point.y, HasZ() ? HeightOf(junction) : kNoOrdinate});
      rows.buffer().SetShape(point);
      // The number is taken before the new object ID is appended, so it is the index at which
      // OidOf will find that ID. Until then the draft has no usable feature number.
      junction.feature.feature = system.size();
      system.oids.push_back(rows.Insert());
    }
    rows.Flush();
  }

  void AddJunctions() {
    const std::vector<JunctionDraft>& junctions = topology_.junctions;
    graph_.junction_point = build_.Keep(Map(junctions, [](const auto& j) {
      return JunctionPoint{j.point.x, j.point.y};
    }));
    graph_.junction_z = ColumnOf(junctions, [&](const auto& j) { return HeightOf(j); });
    graph_.junction_source = ColumnOf(junctions, [](const auto& j) { return j.feature.source_id; });
    // Object IDs are kept as integers and not through ColumnOf, whose doubles hold every whole
    // number exactly only up to 2^53.
    graph_.junction_oid = build_.Keep(Map(junctions, [&](const auto& j) { return OidOf(j.feature); }));
    std::vector<JunctionIndex> order(junctions.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts junction numbers by source and then object ID, so that a feature's junction can be
    // found by binary search. The key reads junction_oid, which must be filled by now.
    std::ranges::sort(
        order, {}, [&](JunctionIndex j) { return std::pair(junctions[j].feature.source_id, graph_.junction_oid[j]); });
    graph_.junctions_by_feature = build_.Keep(std::move(order));
  }

  void AddEdges() {
    const std::vector<EdgeDraft>& edges = topology_.edges;
    graph_.edge_source = ColumnOf(edges, [](const auto& edge) { return edge.feature.source_id; });
    graph_.edge_oid = build_.Keep(Map(edges, [&](const auto& edge) { return OidOf(edge.feature); }));
    graph_.edge_from = ColumnOf(edges, [](const auto& edge) { return edge.from; });
    graph_.edge_to = ColumnOf(edges, [](const auto& edge) { return edge.to; });
  }

  // Groups the arcs by the junction they leave: those of junction j run from first_arc[j] up to,
  // but not including, first_arc[j + 1]. Counting one place further on makes the running sum give
  // the starts. For edges 0-1 and 0-2 the counts {0, 2, 1, 1} become {0, 2, 3, 4}, so junction 0
  // has arcs 0 and 1. A junction without edges gets an empty range.
  void AddArcs() {
    std::vector<Arc> first_arc(topology_.junctions.size() + 1);
    for (const EdgeDraft& edge : topology_.edges) {
      ++first_arc[edge.from_junction + 1];
      ++first_arc[edge.to_junction + 1];
    }
    std::partial_sum(first_arc.begin(), first_arc.end(), first_arc.begin());

    const size_t arcs = first_arc.back();
    std::vector<Arc> next_free = first_arc, opposite(arcs), along_arc;
    std::vector<uint32_t> head(arcs), arc_edge(arcs);
    std::vector<float> azimuth(arcs);
    for (const EdgeDraft& edge : topology_.edges) {
      // Each edge takes the next free arc at both of its ends. As the first increment is done
      // before the second read, an edge that starts and ends at one junction still gets two
      // different arcs.
      const Arc along = next_free[edge.from_junction]++;
      const Arc against = next_free[edge.to_junction]++;
      head[along] = edge.to_junction;
      head[against] = edge.from_junction;
      opposite[along] = against;
      opposite[against] = along;
      azimuth[along] = edge.along_azimuth;
      azimuth[against] = edge.against_azimuth;
      // The size of along_arc is the number of the current edge. Edge 3 gives 6 to its arc along
      // and 7 to the one against, so the lowest bit tells the direction.
      arc_edge[along] = 2 * static_cast<uint32_t>(along_arc.size());
      arc_edge[against] = arc_edge[along] + 1;
      along_arc.push_back(along);
    }
    graph_.first_arc = build_.Keep(std::move(first_arc));
    graph_.head = build_.Keep(std::move(head));
    graph_.opposite = build_.Keep(std::move(opposite));
    graph_.arc_edge = build_.Keep(std::move(arc_edge));
    graph_.start_azimuth = build_.Keep(std::move(azimuth));
    graph_.along_arc = build_.Keep(std::move(along_arc));
  }

  // Arcs take the value for their own direction and the edge's share of the feature. Junctions and
  // turns stand for whole features, so they use the defaults, along and a share of 1.
  AttributeColumns ColumnsOf(const NetworkAttribute& attribute) {
    const auto value = [&](FeatureRef feature, bool against = false, double share = 1) {
      return SourceOf(feature).values.Of(attribute, against, feature.feature, share);
    };
    const auto arc_value = [&](Arc arc) {
      const EdgeDraft& edge = topology_.edges[graph_.EdgeOf(arc)];
      return value(edge.feature, graph_.IsAgainst(arc), edge.share);
    };
    return {ColumnOf(topology_.junctions, [&](const JunctionDraft& junction) { return value(junction.feature); }),
            ColumnOf(std::views::iota(Arc{0}, graph_.ArcCount()), arc_value), ColumnOf(turns_, value)};
  }

  BuildContext& build_;
  const NetworkSchema& schema_;
  Graph& graph_;
  DetachedProgressor progress_;
  std::vector<SourceFeatures> sources_;
  Topology topology_;
  std::vector<FeatureRef> turns_;
};

/// The largest value of the hierarchy attribute on an arc; -1 without a hierarchy.
int32_t HierarchyTopRank(const NetworkSchema& schema, const Graph& graph) {
  const NetworkAttribute* hierarchy = schema.HierarchyAttribute();
  if (!hierarchy || hierarchy->id < 1 || static_cast<size_t>(hierarchy->id) > graph.attributes.size()) return -1;
  const Column& ranks = graph.attributes[static_cast<size_t>(hierarchy->id) - 1].arcs;
  double largest = -1;
  // Arcs without a rank count as -1, so ranks of 1, 3 and NaN give 3, and a graph with no arcs or
  // no ranks gives -1.
  for (Arc arc = 0; arc < graph.ArcCount(); ++arc)
    largest = std::max(largest, std::isnan(ranks[arc]) ? -1 : ranks[arc]);
  return static_cast<int32_t>(largest);
}

}  // namespace

BuiltNetwork BuildGraph(Workspace& workspace, const NetworkSchema& schema, uint32_t build_hash,
                        TrackCancel* track_cancel) {
  BuildContext build(workspace, schema, track_cancel);
  // The builder is a temporary: its sources and topology are freed at the end of this statement,
  // before the encoding needs memory of its own.
  GraphBuilder(build, track_cancel).Run();
  ThrowIfCancelled(track_cancel);
  // Set ahead of both encodings, since each of them is given this graph.
  build.graph().build_hash = build_hash;
  std::vector<std::byte> hierarchy = EncodeHierarchy(build.graph(), track_cancel);
  ThrowIfCancelled(track_cancel);
  return {EncodeGraph(build.graph()), std::move(hierarchy), build.errors(), HierarchyTopRank(schema, build.graph())};
}

}  // namespace kovu::network_builder
