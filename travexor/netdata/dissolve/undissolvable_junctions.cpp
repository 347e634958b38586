#include "travexor/netdata/dissolve/undissolvable_junctions.h"

#include <algorithm>
#include <cmath>

namespace kovu {

uint32_t StreetNameHash(std::wstring_view name) {
  uint32_t hash = 0;
  for (const wchar_t character : name) {
    if (character == 0) break;
    hash = hash * 37 + static_cast<uint32_t>(character);
  }
  return hash;
}

namespace {

/// Marks the junctions where a turn passes: at a junction of two edges the turn would vanish into a joined edge;
/// between two edges of one street a chain could pass straight through the turn.
void MarkTurnJunctions(const Graph& graph, const std::unordered_map<int64_t, uint32_t>& street_names,
                       std::vector<uint8_t>& marked) {
  const auto name_of = [&](EdgeIndex edge) {
    if (street_names.empty()) return uint32_t{0};
    const auto found = street_names.find(graph.edge_oid[edge]);
    return found == street_names.end() ? uint32_t{0} : found->second;
  };
  for (TurnIndex turn = 0; turn < graph.TurnCount(); ++turn) {
    for (uint32_t k = graph.first_turn_arc[turn] + 1; k < graph.first_turn_arc[turn + 1]; ++k) {
      const Arc before = graph.turn_arcs[k - 1];
      const Arc after = graph.turn_arcs[k];
      const JunctionIndex junction = graph.head[before];
      if (graph.Degree(junction) == 2 || name_of(graph.EdgeOf(before)) == name_of(graph.EdgeOf(after))) {
        marked[junction] = 1;
      }
    }
  }
}

/// The attributes of costs and restrictions.
std::vector<int32_t> WeighingAttributes(const NetworkDataset& network) {
  std::vector<int32_t> weighing;
  for (const NetworkAttribute& attribute : network.schema().attributes) {
    if (attribute.usage == AttributeUsage::kCost || attribute.usage == AttributeUsage::kRestriction) {
      weighing.push_back(attribute.id);
    }
  }
  return weighing;
}

/// Whether a junction of two edges, or the passing through it either way, carries a value of the attribute.
bool CarriesValue(const Graph& graph, const AttributeValues& values, int32_t attribute, JunctionIndex junction) {
  const double value = values.JunctionValue(attribute, junction);
  if (!std::isnan(value) && value != 0) return true;
  if (!values.HasImplicitTurns()) return false;
  const Arc one = graph.first_arc[junction];
  const Arc other = one + 1;
  return values.ImplicitTurnValue(attribute, graph.opposite[one], other) != 0 ||
         values.ImplicitTurnValue(attribute, graph.opposite[other], one) != 0;
}

}  // namespace

std::vector<JunctionIndex> FindUndissolvableJunctions(const NetworkDataset& network,
                                                      const std::unordered_map<int64_t, uint32_t>& street_names) {
  const Graph& graph = network.graph();
  std::vector<uint8_t> marked(graph.JunctionCount(), 0);
  MarkTurnJunctions(graph, street_names, marked);
  // A cost or restriction that a junction of two edges, or the passing through it, carries would vanish into a joined
  // edge too: a turn delay for going straight on, or a cost of every junction.
  const AttributeValues& values = network.values();
  const std::vector<int32_t> weighing = WeighingAttributes(network);
  for (JunctionIndex junction = 0; junction < graph.JunctionCount(); ++junction) {
    if (marked[junction] || graph.Degree(junction) != 2) continue;
    if (std::ranges::any_of(weighing,
                            [&](int32_t attribute) { return CarriesValue(graph, values, attribute, junction); })) {
      marked[junction] = 1;
    }
  }
  std::vector<JunctionIndex> junctions;
  for (JunctionIndex junction = 0; junction < graph.JunctionCount(); ++junction) {
    if (marked[junction]) junctions.push_back(junction);
  }
  return junctions;
}

std::unordered_set<int64_t> FindRoadClassEdges(const NetworkDataset& network) {
  std::unordered_set<int64_t> edges;
  const NetworkSchema& schema = network.schema();
  if (!schema.directions || schema.directions->road_class_attribute.empty()) return edges;
  const NetworkAttribute* road_class = schema.FindAttribute(schema.directions->road_class_attribute);
  if (!road_class) return edges;
  const Graph& graph = network.graph();
  const AttributeValues& values = network.values();
  for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) {
    const double value = values.ArcValue(road_class->id, graph.along_arc[edge]);
    if (value == 3 || value == 5) edges.insert(graph.edge_oid[edge]);
  }
  return edges;
}

}  // namespace kovu
