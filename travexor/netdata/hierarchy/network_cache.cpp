/*
 * Copies a network dataset into the in-memory graph that the hierarchy computation works on, with
 * one cost per travel mode for each directed edge and turn. CacheNetworkDataset first collects the
 * major road flags by edge ID, then lets NetworkReader read the turns, fills the per-mode settings
 * and finally reads junctions and edges. Indexes of the network's graph count from 0 while the IDs
 * in the result count from 1, hence the many additions of 1. The arrays come from the caller's
 * memory resource, which must outlive the graph that refers to them.
 */
#include "travexor/netdata/hierarchy/network_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/network/network_dataset.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"

namespace kovu::hierarchy {
namespace {

// Both limits are tested with a plain "greater than": a junction may have 65,535 edges, a turn at
// most 65,534.
constexpr size_t kMostJunctionEdges = 65535;
constexpr size_t kMostTurnEdges = 65534;

// The direction against the edge gets the number right after the one along it, so the two
// directions of an edge have neighbouring IDs.
DirectedEdgeId DirectedIdOf(const Graph& graph, Arc arc) {
  const auto edge = static_cast<int32_t>(graph.EdgeOf(arc) + 1);
  return graph.IsAgainst(arc) ? AlongId(edge) + 1 : AlongId(edge);
}

// Sorts copies of the restriction lists, so their order does not matter: {3, 1} equals {1, 3}.
// Names, types and units are left out of the comparison.
bool SearchesAlike(const HierarchyTravelMode& a, const HierarchyTravelMode& b) {
  std::vector<int32_t> a_prohibits = a.prohibiting_restrictions;
  std::vector<int32_t> b_prohibits = b.prohibiting_restrictions;
  std::ranges::sort(a_prohibits);
  std::ranges::sort(b_prohibits);
  return a.impedance_id == b.impedance_id && a_prohibits == b_prohibits && a.u_turns_allowed == b.u_turns_allowed &&
         a.transition_penalty == b.transition_penalty && a.minimum_level == b.minimum_level;
}

// The earliest mode with the same search settings, normally the mode itself if none before it
// matches. Where modes 0 and 2 are alike, three modes get 0, 1, 0.
size_t FirstAlike(const std::vector<HierarchyTravelMode>& modes, const HierarchyTravelMode& mode) {
  for (size_t m = 0; m < modes.size(); ++m) {
    if (SearchesAlike(modes[m], mode)) return m;
  }
  return static_cast<size_t>(mode.index);
}

// Keeps references to the modes, the memory resource and the output graph, so all of them must
// outlive the reader. The position of a mode in `modes_` is also its position in every cost array.
class NetworkReader {
 public:
  NetworkReader(const NetworkDataset& network, const std::vector<HierarchyTravelMode>& modes,
                std::pmr::memory_resource& memory, AnalysisGraph& graph)
      : graph_(network.graph()), values_(network.values()), modes_(modes), memory_(memory), out_(graph) {}

  void ReadTurns() {
    // Gathers the turns by junction first, because the length of a junction's list is known only
    // after the last turn; the second loop then copies each list into an array of the exact size.
    IdMap<std::vector<int32_t>> filed;
    for (TurnIndex turn = 0; turn < graph_.TurnCount(); ++turn) {
      const std::span<const Arc> arcs = graph_.ArcsOfTurn(turn);
      if (arcs.size() > kMostTurnEdges) throw HrException(E_FAIL, L"A turn has 65,535 edges or more.");
      const auto id = static_cast<int32_t>(turn + 1);
      // Relies on a turn having at least one arc.
      filed[graph_.Tail(arcs.back()) + 1].push_back(id);
      const std::span<int32_t> edges = Allocate(memory_, arcs.size(), -1);
      std::ranges::transform(arcs, edges.begin(), [&](Arc arc) { return DirectedIdOf(graph_, arc); });
      const std::span<double> costs = Allocate(memory_, modes_.size(), 0.0);
      for (size_t t = 0; t < modes_.size(); ++t) {
        const bool prohibited = std::ranges::any_of(modes_[t].prohibiting_restrictions,
                                                    [&](int32_t id) { return values_.TurnValue(id, turn) != 0; });
        // -1 marks a prohibited turn and its cost is lost, unlike a restricted edge, which keeps
        // its cost behind the minus sign.
        costs[t] = prohibited ? -1.0 : values_.TurnValue(modes_[t].impedance_id, turn);
      }
      out_.turns.emplace(id, GraphTurn{edges, costs});
    }
    for (auto& [junction, ids] : filed) {
      const std::span<int32_t> list = Allocate(memory_, ids.size(), 0);
      std::ranges::copy(ids, list.begin());
      out_.junction_turns.emplace(junction, list);
    }
  }

  void ReadJunctionsAndEdges(const std::vector<bool>& major_roads) {
    out_.junctions.reserve(graph_.JunctionCount());
    out_.edges.reserve(graph_.ArcCount());
    for (JunctionIndex junction = 0; junction < graph_.JunctionCount(); ++junction) {
      const uint32_t degree = graph_.Degree(junction);
      if (degree > kMostJunctionEdges) throw HrException(E_UNEXPECTED, L"A junction has more than 65,535 edges.");
      // Sized by the degree and filled without a bounds check, so Degree must agree with the
      // number of arcs that ArcsFrom yields.
      const std::span<int32_t> leaving = Allocate(memory_, degree, -1);
      size_t i = 0;
      for (const Arc arc : graph_.ArcsFrom(junction)) {
        const DirectedEdgeId id = DirectedIdOf(graph_, arc);
        leaving[i++] = static_cast<int32_t>(id);
        const EdgeIndex edge = graph_.EdgeOf(arc);
        // Each arc is met at the junction it leaves, so the two directions of an edge are entered
        // separately, with the same major road flag.
        out_.edges.emplace(id, GraphEdge{.from = static_cast<int32_t>(junction + 1),
                                         .to = static_cast<int32_t>(graph_.head[arc] + 1),
                                         .costs = CostsOf(arc),
                                         .major_road = static_cast<uint8_t>(major_roads[edge + 1])});
      }
      out_.junctions.emplace(junction + 1, leaving);
    }
  }

 private:
  // One cost per mode, with the restriction in the sign: 12 stays 12 when allowed and becomes -12
  // when restricted.
  std::span<double> CostsOf(Arc arc) {
    const std::span<double> costs = Allocate(memory_, modes_.size(), kUnusable);
    for (size_t t = 0; t < modes_.size(); ++t) {
      const bool restricted = std::ranges::any_of(modes_[t].prohibiting_restrictions,
                                                  [&](int32_t id) { return values_.ArcValue(id, arc) != 0; });
      double value = values_.ArcValue(modes_[t].impedance_id, arc);
      // Written as a negation so that NaN is caught along with negative values; both leave the
      // cost at kUnusable.
      if (!(value >= 0)) continue;
      // Zero has no usable sign, so a free edge is raised to kLeastCost before a restriction may
      // negate it.
      value = std::max(value, kLeastCost);
      costs[t] = restricted ? -value : value;
    }
    return costs;
  }

  const Graph& graph_;
  const AttributeValues& values_;
  const std::vector<HierarchyTravelMode>& modes_;
  std::pmr::memory_resource& memory_;
  AnalysisGraph& out_;
};

}  // namespace

std::vector<bool> MajorRoadEdges(const NetworkDataset& network, const HierarchyLog& log) {
  log.Write(L"Caching edge transition status");
  // One slot more than there are edges, since edge IDs start at 1 and slot 0 stays unused.
  std::vector<bool> major(static_cast<size_t>(network.ElementCount(ElementType::kEdge)) + 1, false);
  for (const NetworkSource& source : network.schema().sources) {
    if (source.element_type() != ElementType::kEdge) continue;
    const Ref<Table> features = network.SourceTable(source.id);
    // A source without the field leaves its edges flagged as minor.
    if (features->FindField(L"HIERARCHY") < 0) continue;
    const Ref<Cursor> rows = features->Search({.where = L"HIERARCHY <= 2", .fields = features->IdFieldName()});
    // A feature that the build left out has no edges; one that it split flags them all.
    for (const Row& row : *rows) {
      for (const Edge& edge : network.EdgesOfFeature(source.id, row.Id())) major[static_cast<size_t>(edge.Id())] = true;
    }
  }
  return major;
}

void CacheNetworkDataset(const NetworkDataset& network, const std::vector<HierarchyTravelMode>& modes,
                         std::pmr::memory_resource& memory, const HierarchyLog& log, AnalysisGraph& graph) {
  log.Write(L"Caching Network Dataset");
  const std::vector<bool> major_roads = MajorRoadEdges(network, log);
  if (modes.empty()) throw HrException(E_FAIL, L"The network has no travel modes.");
  NetworkReader reader(network, modes, memory, graph);
  reader.ReadTurns();
  // These lists run parallel to `modes`, entry for entry. They are appended to, so the graph must
  // come in empty for the positions to match.
  for (const HierarchyTravelMode& mode : modes) {
    graph.modes.minimum_levels.push_back(mode.minimum_level);
    graph.modes.u_turns_allowed.push_back(mode.u_turns_allowed);
    graph.modes.transition_penalties.push_back(mode.transition_penalty);
    graph.modes.first_alike.push_back(FirstAlike(modes, mode));
  }
  reader.ReadJunctionsAndEdges(major_roads);
}

}  // namespace kovu::hierarchy
