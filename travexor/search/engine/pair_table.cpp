/*
 * Stores a cost and a path for each pair of origin and destination, and turns a stored path into
 * whole steps when asked. Paths are chains of arcs linked from the destination's end back to the
 * origin's. ChainOf builds them while the search records exist, Set stores them, and PathOf reads
 * them later. Chains share links, so a finished link must not be changed.
 */
#include "travexor/search/engine/pair_table.h"

#include <ranges>

#include "travexor/base/messages.h"

namespace kovu::astar {

// Locations are copied so that paths can be read after the run, while the network is held by
// reference and must outlive the table.
PairTable::PairTable(const SearchRun& run)
    : network_(run.network),
      travel_from_origins_(run.request.TravelFromOrigins),
      origins_(run.origins),
      destinations_(run.destinations),
      pairs_(origins_.size() * destinations_.size()),
      links_(run.NewPool(sizeof(PathLink))) {}

const PathLink* PairTable::ChainOf(const SearchRecord* found_record, const SearchRecord* meeting_record) {
  // A link with kNoIndex marks a path without edges, as opposed to null, which means no path.
  if (!found_record) return NewLink(kNoIndex, nullptr);
  std::vector<const SearchRecord*> unlinked;
  const SearchRecord* record = found_record;
  for (; record && !record->link; record = record->previous) unlinked.push_back(record);
  const PathLink* chain = record ? record->link : nullptr;
  // Links are made from the origin outwards and kept on the records. If records 1-2-3 are linked,
  // a path 1-2-4 needs a new link only for 4.
  for (const SearchRecord* each : unlinked | std::views::reverse) chain = each->link = NewLink(each->arc, chain);

  // The two searches met on one edge.
  for (record = meeting_record ? meeting_record->previous : nullptr; record; record = record->previous) {
    // The walk starts behind the meeting record, whose edge the chain already holds.
    chain = NewLink(record->arc, chain);
  }
  return chain;
}

size_t PairTable::IndexOf(size_t origin, size_t destination) const {
  // Both are checked, since a destination too large would land in the next origin's row. With 4
  // destinations, origin 2 and destination 3 give 11.
  if (origin >= origins_.size() || destination >= destinations_.size()) {
    throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
  return origin * destinations_.size() + destination;
}

void PairTable::Set(size_t origin, size_t destination, double cost, const PathLink* path) {
  pairs_[IndexOf(origin, destination)] = {cost, path};
}

std::vector<PathElement> PairTable::PathOf(size_t origin, size_t destination) const {
  std::vector<Arc> arcs;
  for (const PathLink* link = pairs_[IndexOf(origin, destination)].path; link; link = link->next)
    arcs.push_back(link->arc);
  if (arcs.empty()) return {};
  const SearchLocation& start = travel_from_origins_ ? origins_[origin] : destinations_[destination];
  const SearchLocation& end = travel_from_origins_ ? destinations_[destination] : origins_[origin];
  if (arcs.front() == kNoIndex) return {{.junction = network_.star->JunctionById(start.EID)}};
  // The chain begins at the destination, which suits travel towards the origins and has to be
  // turned round otherwise.
  if (travel_from_origins_) std::ranges::reverse(arcs);

  std::vector<PathElement> path = WholeEdges(arcs);
  if (!start.IsJunction()) path.front().from = start.FractionOn(path.front().edge.Direction());
  if (!end.IsJunction()) {
    path.back().to = end.FractionOn(path.back().edge.Direction());
    // The path stops on the edge, so it does not reach the junction at its end.
    path.back().junction = {};
  }
  return path;
}

std::vector<PathElement> PairTable::WholeEdges(const std::vector<Arc>& arcs) const {
  const Graph& graph = network_.graph;
  const bool has_implicit_turns = network_.star->values().HasImplicitTurns();
  std::vector<PathElement> path;
  Edge arrival;
  Arc pending = kNoIndex;
  for (const Arc arc : arcs) {
    const Edge edge(graph, arc);
    PathElement& step = path.emplace_back(PathElement{.edge = edge, .junction = edge.ToJunction()});
    // A stored turn goes before an implicit one, and the first edge has no turn.
    if (const TurnIndex turn = arrival ? graph.FindTurn(true, pending, arrival.arc(), arc) : kNoIndex;
        turn != kNoIndex) {
      step.turn = Turn(graph, turn);
    } else if (arrival && has_implicit_turns && graph.IsImplicitTurn(arrival.arc(), arc)) {
      step.turn = Turn(graph, arrival, edge);
    }
    pending = graph.PendingTurnAfter(arc, pending);
    arrival = edge;
  }
  return path;
}

}  // namespace kovu::astar
