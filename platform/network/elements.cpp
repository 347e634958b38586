/*
 * Finds junctions, edges and turns by ID. IDs count from 1 and indices from 0, so each ById goes
 * through IndexOf, which checks the ID against the graph's count and throws outside it.
 */
#include "platform/network/elements.h"

#include <string_view>

#include "platform/framework/text.h"
#include "platform/network/errors.h"

namespace kovu {
namespace {

uint32_t IndexOf(ElementId id, uint32_t count, std::wstring_view kind) {
  if (id < 1 || id > count)
    throw HrException(kInvalidElementId, Format(L"The network has no {} with the ID {}.", kind, id));
  return static_cast<uint32_t>(id - 1);
}

}  // namespace

Junction Junction::ById(const Graph& graph, ElementId id) {
  return {graph, IndexOf(id, graph.JunctionCount(), L"junction")};
}

Edge Edge::ById(const Graph& graph, ElementId id, EdgeDirection direction) {
  // Both arcs of an edge share its ID; any direction other than kAgainst gives the along arc.
  return {graph, graph.ArcOf(IndexOf(id, graph.EdgeCount(), L"edge"), direction == EdgeDirection::kAgainst)};
}

Turn Turn::ById(const Graph& graph, ElementId id) { return {graph, IndexOf(id, graph.TurnCount(), L"turn")}; }

}  // namespace kovu
