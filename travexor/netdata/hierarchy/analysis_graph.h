#pragma once

// The in-memory graph on which hierarchy generation works: junctions, directed edges and turns by their element IDs.

#include <boost/unordered_map.hpp>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

namespace kovu::hierarchy {

/// A direction of an edge: 2·EID − 1 along its digitized direction, 2·EID against it.
using DirectedEdgeId = uint32_t;

constexpr DirectedEdgeId AlongId(int32_t edge) { return 2 * static_cast<uint32_t>(edge) - 1; }
constexpr int32_t EdgeOfDirected(DirectedEdgeId id) { return static_cast<int32_t>(((id - 1) >> 1) + 1); }
constexpr DirectedEdgeId TwinOf(DirectedEdgeId id) { return ((id - 1) ^ 1) + 1; }

/// Costs are in the units of each travel mode's impedance. A negative cost is a restricted edge of that magnitude.
inline constexpr double kUnusable = -1.7976931348623157e308;  // -DBL_MAX: no impedance, or a negative one
/// The least cost of a usable edge, so that no usable edge costs 0.
inline constexpr double kLeastCost = 2.220446049250313e-16;

/// One direction of an edge. A contracted chain keeps the ID of its first edge and lists every edge it stands for.
struct GraphEdge {
  int32_t from = 0;
  int32_t to = 0;
  std::span<double> costs;           ///< One per travel mode.
  std::span<const int32_t> members;  ///< Directed edge IDs of a contracted chain; empty for a plain edge.
  uint8_t major_road = 0;            ///< Leaving a major road for a minor one costs a transition penalty.
};

struct GraphTurn {
  std::span<const int32_t> edges;  ///< Directed edge IDs in the order of travel.
  std::span<const double> costs;   ///< One per travel mode; negative where the turn is prohibited.
};

/// Integer keys are their own hash.
struct IdentityHash {
  size_t operator()(uint32_t id) const { return id; }
};

template <class Value>
using IdMap = boost::unordered_map<uint32_t, Value, IdentityHash>;

/// What every graph of one run shares about the travel modes, in the network's order of travel modes.
struct TravelModeTraits {
  std::vector<uint8_t> minimum_levels;
  std::vector<bool> u_turns_allowed;
  std::vector<double> transition_penalties;
  /// For each travel mode, the first one with the same impedance, prohibitions, U-turns, penalty and level, whose
  /// searches find the same paths; empty when not known.
  std::vector<size_t> first_alike;

  size_t size() const { return minimum_levels.size(); }
  bool RepeatsAnEarlierMode(size_t mode) const { return mode < first_alike.size() && first_alike[mode] != mode; }
};

/// Junctions, edges and turns by ID. The maps are node-based, so that splitting the graph moves entries rather than
/// copying them; the arrays they point to belong to the run's memory resource. Every directed edge listed under a
/// junction has an entry whose `from` is that junction.
struct AnalysisGraph {
  IdMap<std::span<const int32_t>> junctions;       ///< Junction → the directed edges that leave it.
  IdMap<std::span<const int32_t>> junction_turns;  ///< Junction → the turns filed there.
  IdMap<GraphEdge> edges;
  IdMap<GraphTurn> turns;
  TravelModeTraits modes;
  std::vector<int32_t> beacons;  ///< Junctions, in the order in which they were located.

  AnalysisGraph();
  AnalysisGraph(AnalysisGraph&& other) noexcept;
  AnalysisGraph& operator=(AnalysisGraph&& other) noexcept;
  AnalysisGraph(const AnalysisGraph&) = delete;
  AnalysisGraph& operator=(const AnalysisGraph&) = delete;

  size_t TravelModeCount() const { return modes.size(); }
  /// An empty graph with the same travel modes.
  AnalysisGraph EmptyLike() const;
};

/// Arrays that live as long as the run.
template <class T>
std::span<T> Allocate(std::pmr::memory_resource& memory, size_t count, T value) {
  T* data = static_cast<T*>(memory.allocate(count * sizeof(T), alignof(T)));
  std::uninitialized_fill_n(data, count, value);
  return {data, count};
}

}  // namespace kovu::hierarchy
