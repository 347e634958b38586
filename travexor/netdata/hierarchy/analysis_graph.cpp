/*
 * Builds, moves and empties AnalysisGraph so that its four ID maps share one load limit and a
 * moved-from graph can be filled again.
 */
#include "travexor/netdata/hierarchy/analysis_graph.h"

namespace kovu::hierarchy {
namespace {

template <class Map>
void LimitLoad(Map& map) {
  map.max_load_factor(1.0F);
}

}  // namespace

AnalysisGraph::AnalysisGraph() {
  LimitLoad(junctions);
  LimitLoad(junction_turns);
  LimitLoad(edges);
  LimitLoad(turns);
}

AnalysisGraph::AnalysisGraph(AnalysisGraph&& other) noexcept : AnalysisGraph() { *this = std::move(other); }

AnalysisGraph& AnalysisGraph::operator=(AnalysisGraph&& other) noexcept {
  if (this == &other) return *this;
  junctions = std::move(other.junctions);
  junction_turns = std::move(other.junction_turns);
  edges = std::move(other.edges);
  turns = std::move(other.turns);
  modes = std::move(other.modes);
  beacons = std::move(other.beacons);
  // A moved-from container is valid but unspecified, so each is cleared. The source ends as an
  // empty graph without travel modes, and EmptyLike on it would give none either.
  other.junctions.clear();
  other.junction_turns.clear();
  other.edges.clear();
  other.turns.clear();
  other.modes = {};
  other.beacons.clear();
  return *this;
}

AnalysisGraph AnalysisGraph::EmptyLike() const {
  AnalysisGraph graph;
  graph.modes = modes;
  return graph;
}

}  // namespace kovu::hierarchy
