/*
 * Joins line features that meet end to end into chains for a dissolve. BuildConnectivityNetwork
 * makes a network whose attributes carry the end levels and the merge value, and
 * DissolveChainBuilder walks its graph. WriteChains takes the edges in index order as seeds;
 * BuildChain extends each seed both ways through ExtendChain, which lets ChooseNextEdge pick a
 * continuation and GoesOnToOtherFeature approve a change of feature. ChainToFeatures then turns
 * edges into oriented features. Per-edge and per-feature flags carry over from chain to chain,
 * while the member and visited sets start anew with each.
 */
#include "travexor/netdata/dissolve/chain_builder.h"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/in_place_file.h"
#include "platform/network/attribute_values.h"

namespace kovu {
namespace {

/// The level of an edge end where the network has no elevation fields.
constexpr double kNoLevel = -9132753;

// Builds the level at an edge's start or end as seen in the direction of travel. The constants are
// defaults; the field evaluators for the edge class are added only when both elevation fields are
// named. Otherwise every edge end has kNoLevel, so all ends compare as equal and levels never stop
// a chain.
NetworkAttribute LevelAttribute(std::wstring name, const ConnectivitySources& sources, bool at_start) {
  NetworkAttribute attribute{
      .name = std::move(name), .usage = AttributeUsage::kDescriptor, .data_type = AttributeDataType::kInteger};
  attribute.evaluators.push_back({.default_for = ElementType::kEdge, .evaluator = ConstantEvaluator{kNoLevel}});
  attribute.evaluators.push_back({.default_for = ElementType::kJunction, .evaluator = ConstantEvaluator{0}});
  attribute.evaluators.push_back({.default_for = ElementType::kTurn, .evaluator = ConstantEvaluator{0}});
  if (!sources.from_elevation_field.empty() && !sources.to_elevation_field.empty()) {
    // Along the digitized direction an edge starts at its from-end; against it, at its to-end.
    const std::wstring& along = at_start ? sources.from_elevation_field : sources.to_elevation_field;
    const std::wstring& against = at_start ? sources.to_elevation_field : sources.from_elevation_field;
    attribute.evaluators.push_back({.source = sources.edge_class,
                                    .direction = EdgeDirection::kAlong,
                                    .evaluator = FieldEvaluator{L"!" + along + L"!"}});
    attribute.evaluators.push_back({.source = sources.edge_class,
                                    .direction = EdgeDirection::kAgainst,
                                    .evaluator = FieldEvaluator{L"!" + against + L"!"}});
  }
  return attribute;
}

}  // namespace

Ref<NetworkDataset> BuildConnectivityNetwork(const FeatureDataset& dataset, const ConnectivitySources& sources,
                                             TrackCancel* track_cancel) {
  NetworkSchema schema;
  schema.name = kConnectivityNetworkName;
  // Features of every level of elevation fields meet here, and the level attributes tell where a chain must stop.
  // Heights of z coordinates keep lines apart as they do in the input.
  schema.elevation_model = sources.z_coordinates ? ElevationModel::kZCoordinates : ElevationModel::kNone;
  schema.sources.push_back({.name = sources.edge_class,
                            .type = NetworkSourceType::kEdgeFeature,
                            .edge_connectivity = sources.edge_connectivity});
  for (const std::wstring& junctions : sources.junction_classes) {
    schema.sources.push_back({.name = junctions, .type = NetworkSourceType::kJunctionFeature});
  }
  // DissolveChainBuilder looks these attributes up by name, so the names here and in its
  // constructor must stay the same.
  schema.attributes.push_back(LevelAttribute(L"FromZElevation", sources, true));
  schema.attributes.push_back(LevelAttribute(L"ToZElevation", sources, false));
  NetworkAttribute merge{
      .name = L"Merge", .usage = AttributeUsage::kDescriptor, .data_type = AttributeDataType::kInteger};
  for (const ElementType kind : {ElementType::kEdge, ElementType::kJunction, ElementType::kTurn}) {
    merge.evaluators.push_back({.default_for = kind, .evaluator = ConstantEvaluator{0}});
  }
  // Without a merge field every edge keeps the value 0, so merge values never keep two features
  // apart.
  if (!sources.merge_field.empty()) {
    merge.evaluators.push_back(
        {.source = sources.edge_class, .evaluator = FieldEvaluator{L"!" + sources.merge_field + L"!"}});
  }
  schema.attributes.push_back(std::move(merge));
  schema.Complete();
  Ref<NetworkDataset> network = CreateNetworkDataset(dataset, std::move(schema));
  network->Build(track_cancel);
  return network;
}

DissolveChainBuilder::DissolveChainBuilder(const NetworkDataset& network, bool allow_mixed_merge_values)
    : graph_(network.graph()), values_(network.values()), allow_mixed_merge_values_(allow_mixed_merge_values) {
  const NetworkSchema& schema = network.schema();
  if (const NetworkSource* junctions = schema.SystemJunctionSource()) system_junction_source_ = junctions->id;
  const auto id_of = [&](std::wstring_view name) {
    const NetworkAttribute* attribute = schema.FindAttribute(name);
    return attribute ? attribute->id : -1;
  };
  from_z_ = id_of(L"FromZElevation");
  to_z_ = id_of(L"ToZElevation");
  merge_ = id_of(L"Merge");
}

DissolveChainBuilder::~DissolveChainBuilder() {
  if (overpass_log_) std::fclose(overpass_log_);
}

// Takes a junction number counted from 1, as in ChainFeature, hence the subtraction. The first arc
// that leaves from an end of its feature decides; arcs that leave from the middle of a feature are
// passed over. No such arc, a missing level or kNoLevel gives no value.
std::optional<double> DissolveChainBuilder::LevelAt(int32_t junction) const {
  for (const Arc arc : graph_.ArcsFrom(static_cast<JunctionIndex>(junction - 1))) {
    const double position = PositionAtTail(arc);
    if (position != 0.0 && position != 1.0) continue;
    const double level = Value(from_z_, arc);
    if (level == kNoLevel || std::isnan(level)) return std::nullopt;
    return level;
  }
  return std::nullopt;
}

// Positions are fractions along the whole feature, 0 and 1 being its ends. For an edge that covers
// 0 to 0.4, the tail is at 0 along the digitized direction and at 0.4 against it.
double DissolveChainBuilder::PositionAtTail(Arc arc) const {
  const EdgeIndex edge = graph_.EdgeOf(arc);
  return graph_.IsAgainst(arc) ? graph_.edge_to[edge] : graph_.edge_from[edge];
}

// Visits the arcs that leave the junction where `arrival` ends, except those of the arriving edge
// itself, so that a walk never turns back on its own edge.
template <class Visit>
void DissolveChainBuilder::ForEachAdjacency(Arc arrival, Visit&& visit) const {
  const JunctionIndex junction = graph_.head[arrival];
  const EdgeIndex own = graph_.EdgeOf(arrival);
  for (const Arc arc : graph_.ArcsFrom(junction)) {
    if (graph_.EdgeOf(arc) != own) visit(arc);
  }
}

// `largest_oid` must be no less than any object ID of the edge source, since the per-feature flags
// are indexed by object ID directly.
void DissolveChainBuilder::WriteChains(int32_t largest_oid, std::ostream& chains,
                                       const std::filesystem::path& overpass_log) {
  if (largest_oid < 1) throw HrException(E_INVALIDARG, L"The edge source has no features.");
  chained_edges_.assign(graph_.EdgeCount(), 0);
  // Indexed by junction number counted from 1, hence the extra element.
  pass_through_.assign(graph_.JunctionCount() + 1, 0);
  logged_overpasses_.assign(graph_.JunctionCount(), 0);
  processed_features_.assign(static_cast<size_t>(largest_oid) + 1, false);
  self_touching_features_.assign(static_cast<size_t>(largest_oid) + 1, false);
  if (!overpass_log.empty()) {
    if (SeparateFromOtherNames(overpass_log)) overpass_log_ = std::fopen(overpass_log.c_str(), "w");
  }

  for (EdgeIndex edge = 0; edge < graph_.EdgeCount(); ++edge) {
    if (chained_edges_[edge]) continue;
    const int32_t oid = OidOf(edge);
    // A feature may consist of several edges; once it is in a chain, its other edges must not seed
    // another.
    if (processed_features_[static_cast<size_t>(oid)]) continue;
    FeatureChain chain;
    // An earlier walk found that this feature touches itself, so it is written alone. The junction
    // numbers 0 stand for none, as real ones start at 1.
    if (self_touching_features_[static_cast<size_t>(oid)]) {
      chain.push_back({oid, true, 0, 0});
    } else {
      chain = ChainToFeatures(BuildChain(edge));
    }
    // A chain that closed on its own start can lose every feature to the trim; the seed then stays alone, as a row
    // in no chain does.
    if (chain.empty()) continue;
    for (const ChainFeature& feature : chain) processed_features_[static_cast<size_t>(feature.oid)] = true;
    ++chain_count_;
    longest_chain_ = std::max(longest_chain_, chain.size());
    WriteChain(chains, chain);
  }
  if (overpass_log_) {
    // The exchange clears the member, so the destructor closes the file only when an exception has
    // skipped this step.
    std::fclose(std::exchange(overpass_log_, nullptr));
  }
}

// Returns the edges in order from the far end reached along the seed to the far end reached
// against it. With seed 5, edges 6 and 7 found ahead and 4 behind, {5, 6, 7} is reversed to {7, 6,
// 5} and 4 is appended. A chain that closed on itself is not extended backward.
std::vector<EdgeIndex> DissolveChainBuilder::BuildChain(EdgeIndex seed) {
  std::vector<EdgeIndex> chain{seed};
  std::vector<EdgeIndex> backward;
  chain_members_.clear();
  visited_junctions_.clear();
  const Arc along = graph_.along_arc[seed];
  visited_junctions_.insert(graph_.Tail(along));
  visited_junctions_.insert(graph_.head[along]);
  chained_edges_[seed] = 1;
  const bool closed = ExtendChain(along, chain);
  std::ranges::reverse(chain);
  if (!closed) {
    ExtendChain(graph_.opposite[along], backward);
    chain.insert(chain.end(), backward.begin(), backward.end());
  }
  return chain;
}

// Walks on from the head of `current`, appending edges to `target`, and returns true only when the
// next edge would lead back to a visited junction or a chained edge. A junction that is not a
// system junction ends the walk, since a junction feature lies there.
bool DissolveChainBuilder::ExtendChain(Arc current, std::vector<EdgeIndex>& target) {
  for (;;) {
    const JunctionIndex junction = graph_.head[current];
    if (!IsSystemJunction(junction)) return false;

    const int32_t oid = OidOf(graph_.EdgeOf(current));
    NoteSelfTouch(current, oid);
    if (TouchesChain(current)) {
      TrimPartialFeature(target);
      return false;
    }
    uint32_t interior_passes = 0;
    const NextEdge next = ChooseNextEdge(current, interior_passes);
    if (next.arc == kNoIndex) return false;
    const EdgeIndex next_edge = graph_.EdgeOf(next.arc);
    const JunctionIndex far = graph_.head[next.arc];
    // The closing edge is not added, and the feature last walked is taken off whole, so that no
    // feature is left partly in the chain.
    if (visited_junctions_.contains(far) || chained_edges_[next_edge]) {
      TrimPartialFeature(target);
      return true;
    }

    const double arriving_position = PositionAtHead(current);
    // Only a step from the end of one feature to another feature needs the level test; a step
    // between edges of the same feature does not.
    const bool changes_feature =
        (arriving_position == 0.0 || arriving_position == 1.0) && !next.stays_on_feature && OidOf(next_edge) != oid;
    if (changes_feature && !GoesOnToOtherFeature(current, junction, interior_passes)) return false;

    AddToChain(next_edge, far, target);
    if (!IsSystemJunction(far)) return false;
    current = next.arc;
  }
}

// The arriving edge counts as one and a plain passage through the junction makes two, so a third
// edge of the same feature means that the feature returns to this junction.
void DissolveChainBuilder::NoteSelfTouch(Arc current, int32_t oid) {
  int own_edges = 1;
  int adjacencies = 0;
  ForEachAdjacency(current, [&](Arc arc) {
    ++adjacencies;
    if (OidOf(graph_.EdgeOf(arc)) == oid) ++own_edges;
  });
  if (adjacencies > 1 && own_edges > 2) self_touching_features_[static_cast<size_t>(oid)] = true;
}

// Counts the other features' ends at the junction by whether their level equals that of the
// arriving end. Arcs that leave from mid-feature are left out; ChooseNextEdge counts those as
// interior passes.
DissolveChainBuilder::EndElevations DissolveChainBuilder::CountEndElevations(Arc arrival) const {
  const double level = Value(to_z_, arrival);
  EndElevations ends;
  ForEachAdjacency(arrival, [&](Arc arc) {
    const double position = PositionAtTail(arc);
    if (position != 0.0 && position != 1.0) return;
    (Value(from_z_, arc) == level ? ends.same_level : ends.other_level) += 1;
  });
  return ends;
}

// An end at another level, or a feature running through the junction, stops the chain and is
// logged as an overpass. Merging there would lose the vertex that separates the levels.
bool DissolveChainBuilder::GoesOnToOtherFeature(Arc arrival, JunctionIndex junction, uint32_t interior_passes) {
  const EndElevations ends = CountEndElevations(arrival);
  if (ends.same_level == 0) return false;
  if (ends.other_level > 0 || interior_passes > 0) {
    LogOverpass(junction);
    return false;
  }
  // Two or more ends on this level can remain only where mixed merge values are allowed: arriving
  // with 5 and meeting ends with 5 and 7, the chain goes on through the 5 and the junction is
  // marked.
  if (ends.same_level >= 2) pass_through_[junction + 1] = 1;
  return true;
}

void DissolveChainBuilder::AddToChain(EdgeIndex edge, JunctionIndex far, std::vector<EdgeIndex>& target) {
  target.push_back(edge);
  chained_edges_[edge] = 1;
  chain_members_[edge] = true;
  visited_junctions_.insert(far);
}

// Inside a feature, only its own next edge can be taken. At a feature's end, a candidate must
// share the merge value and level, and belong to a feature in no chain yet. `interior_passes` is
// raised for each arc of another feature that leaves from its middle, so one feature running
// through adds two.
DissolveChainBuilder::NextEdge DissolveChainBuilder::ChooseNextEdge(Arc current, uint32_t& interior_passes) {
  const double level = Value(to_z_, current);
  const double merge = Value(merge_, current);
  const double position = PositionAtHead(current);
  const bool inside_feature = position != 0.0 && position != 1.0;
  const int32_t oid = OidOf(graph_.EdgeOf(current));
  merge_values_.clear();
  NextEdge taken;
  int counted = 0;
  ForEachAdjacency(current, [&](Arc arc) {
    const EdgeIndex edge = graph_.EdgeOf(arc);
    const double at = PositionAtTail(arc);
    if (inside_feature && OidOf(edge) == oid) {
      taken = {arc, true};
      return;
    }
    if (at != 0.0 && at != 1.0) {
      ++interior_passes;
      return;
    }
    if (inside_feature) return;
    const double candidate_merge = Value(merge_, arc);
    if (!allow_mixed_merge_values_) merge_values_.insert(static_cast<int64_t>(candidate_merge));
    if (candidate_merge == merge && Value(from_z_, arc) == level) {
      ++counted;
      if (taken.arc == kNoIndex && !processed_features_[static_cast<size_t>(OidOf(edge))]) taken = {arc, false};
    }
  });
  if (taken.stays_on_feature) return taken;
  // Two matching candidates, with the arriving edge, make a fork of three, and the chain stops.
  // Unless mixed values are allowed, it also stops where the candidates differ: with 5 arriving
  // and 5 and 7 ahead, `counted` is 1 but two merge values are present.
  if (counted + 1 >= 3 || merge_values_.size() >= 2) return {};
  return taken;
}

bool DissolveChainBuilder::TouchesChain(Arc current) const {
  bool touches = false;
  ForEachAdjacency(current, [&](Arc arc) { touches = touches || chain_members_.contains(graph_.EdgeOf(arc)); });
  return touches;
}

// Takes edges off the end of `target` for as long as they belong to its last feature, and clears
// their chained flags so that they are free for another chain. This may empty `target`, the seed
// included.
void DissolveChainBuilder::TrimPartialFeature(std::vector<EdgeIndex>& target) {
  if (target.empty()) return;
  const int32_t oid = OidOf(target.back());
  while (!target.empty() && OidOf(target.back()) == oid) {
    chain_members_[target.back()] = false;
    chained_edges_[target.back()] = 0;
    target.pop_back();
  }
}

// Each junction is logged once, though walks may arrive at it from several sides. Without an open
// log nothing is recorded.
void DissolveChainBuilder::LogOverpass(JunctionIndex junction) {
  if (!overpass_log_ || logged_overpasses_[junction]) return;
  logged_overpasses_[junction] = 1;
  const JunctionPoint& point = graph_.junction_point[junction];
  std::fprintf(overpass_log_, "%f,%f\n", point.x, point.y);
}

// Finds the junctions at the start and end of the whole feature in its digitized direction,
// whichever of its edges is given.
std::pair<JunctionIndex, JunctionIndex> DissolveChainBuilder::FeatureEnds(EdgeIndex edge) const {
  // Edges are sorted by source, object ID and position, so a feature's edges lie side by side.
  const auto same_feature = [&](EdgeIndex other) {
    return graph_.edge_oid[other] == graph_.edge_oid[edge] && graph_.edge_source[other] == graph_.edge_source[edge];
  };
  EdgeIndex first = edge;
  while (first > 0 && same_feature(first - 1)) --first;
  EdgeIndex last = edge;
  while (last + 1 < graph_.EdgeCount() && same_feature(last + 1)) ++last;
  return {graph_.Tail(graph_.along_arc[first]), graph_.head[graph_.along_arc[last]]};
}

// Reduces the edges to one entry per feature, then compares the end junctions of each neighboring
// pair to set the directions. A lone feature stays forward.
FeatureChain DissolveChainBuilder::ChainToFeatures(const std::vector<EdgeIndex>& chain) const {
  FeatureChain features;
  for (const EdgeIndex edge : chain) {
    if (!features.empty() && features.back().oid == OidOf(edge)) continue;
    const auto [from, to] = FeatureEnds(edge);
    features.push_back({OidOf(edge), true, static_cast<int32_t>(from + 1), static_cast<int32_t>(to + 1)});
  }
  for (size_t i = 1; i < features.size(); ++i) {
    ChainFeature& previous = features[i - 1];
    ChainFeature& current = features[i];
    bool previous_forward = true;
    bool current_forward = true;
    if (previous.to_junction == current.from_junction) {
    } else if (previous.to_junction == current.to_junction) {
      current_forward = false;
    } else if (previous.from_junction == current.from_junction) {
      previous_forward = false;
    } else if (previous.from_junction == current.to_junction) {
      // Seed 1 to 2, continued by a feature 2 to 3, arrives here as {2 to 3, 1 to 2}. The first
      // one's start is the second one's end, so both run backward and the chain reads 3, 2, 1.
      previous_forward = current_forward = false;
    } else {
      throw HrException(E_UNEXPECTED, L"The features of a chain do not connect in order.");
    }
    previous.forward = previous_forward;
    current.forward = current_forward;
  }
  return features;
}

}  // namespace kovu
