/*
 * Finds elements of the graph by the feature they come from, and turns by their arcs, through
 * binary searches over sorted arrays. The lookups by feature share one search over index numbers,
 * which reads the key of an index only when it compares it. They depend on the sort order that the
 * build gave the arrays and return kNoIndex or an empty range when nothing matches.
 */
#include "platform/network/graph.h"

#include <algorithm>
#include <utility>

#include "platform/network/graph_format.h"

namespace kovu {
namespace {

/// The indexes whose key, a source and an object ID, equals the given one. Keys ascend with the index.
template <typename KeyOf>
std::ranges::iota_view<uint32_t, uint32_t> WithFeature(uint32_t count, int32_t source_id, int64_t oid, KeyOf key_of) {
  const auto all = std::views::iota(0u, count);
  // The source is a double in the key because a Column yields doubles, whatever form it is stored
  // in.
  const auto found = std::ranges::equal_range(all, std::pair<double, int64_t>(source_id, oid), {}, key_of);
  return {static_cast<uint32_t>(found.begin() - all.begin()), static_cast<uint32_t>(found.end() - all.begin())};
}

}  // namespace

Graph::Graph(std::span<const std::byte> bytes) : GraphArrays(DecodeGraph(bytes)) {}

Graph::Graph(const GraphArrays& arrays) : GraphArrays(arrays) {}

TurnIndex Graph::LookUpTurn(std::span<const TurnKey> keys, Arc began, Arc arrival, Arc next) {
  // Turn 0 sorts before every other turn of the same three arcs, so the search lands on the first
  // of them.
  const auto key = std::ranges::lower_bound(keys, TurnKey{arrival, next, began, 0});
  return key != keys.end() && key->arrival == arrival && key->next == next && key->began == began ? key->turn
                                                                                                  : kNoIndex;
}

std::ranges::iota_view<EdgeIndex, EdgeIndex> Graph::EdgesOfFeature(int32_t source_id, int64_t oid) const {
  return WithFeature(EdgeCount(), source_id, oid, [&](EdgeIndex i) { return std::pair(edge_source[i], edge_oid[i]); });
}

EdgeIndex Graph::EdgeAt(int32_t source_id, int64_t oid, double position) const {
  for (const EdgeIndex edge : EdgesOfFeature(source_id, oid)) {
    // A NaN position fails both comparisons and so ends in kNoIndex.
    if (edge_from[edge] <= position && position <= edge_to[edge]) return edge;
  }
  return kNoIndex;
}

JunctionIndex Graph::JunctionOfFeature(int32_t source_id, int64_t oid) const {
  const auto found = WithFeature(JunctionCount(), source_id, oid, [&](uint32_t i) {
    return std::pair(junction_source[junctions_by_feature[i]], junction_oid[junctions_by_feature[i]]);
  });
  // Junctions themselves lie in Hilbert order, so the search ran over places in
  // junctions_by_feature, and the place found must still be turned into a junction.
  return found.empty() ? kNoIndex : junctions_by_feature[found.front()];
}

TurnIndex Graph::TurnOfFeature(int32_t source_id, int64_t oid) const {
  const auto found =
      WithFeature(TurnCount(), source_id, oid, [&](TurnIndex i) { return std::pair(turn_source[i], turn_oid[i]); });
  return found.empty() ? kNoIndex : found.front();
}

}  // namespace kovu
