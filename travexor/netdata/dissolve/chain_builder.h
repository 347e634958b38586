#pragma once

// Which edge features of a network may become one: the feature chains, found on a connectivity network that is built
// over a scratch copy of the edge source.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/geometry/vertex.h"
#include "platform/network/network_dataset.h"
#include "travexor/netdata/dissolve/chain_file.h"

namespace kovu {

/// What the connectivity network is made of. The classes lie in one feature dataset.
struct ConnectivitySources {
  /// The scratch edge class, whose features keep the OIDs of the input edges.
  std::wstring edge_class;
  /// The junctions that must stay, then the other junction sources of the input network.
  std::vector<std::wstring> junction_classes;
  EdgeConnectivity edge_connectivity = EdgeConnectivity::kEndpoints;
  /// Whether lines meet only at one height, as in a network of z coordinates.
  bool z_coordinates = false;
  /// Both or neither; with them, features meet only where their levels do.
  std::wstring from_elevation_field;
  std::wstring to_elevation_field;
  /// An integer field whose value must agree for a chain to go on; empty for none.
  std::wstring merge_field;
  /// Whether a chain may pass a junction where features of several merge values end.
  bool allow_mixed_merge_values = true;
};

/// The name of the network that BuildConnectivityNetwork creates.
inline constexpr std::wstring_view kConnectivityNetworkName = L"DissolvedTemp_ND";

/// Creates and builds "DissolvedTemp_ND" in the feature dataset. Its attributes "FromZElevation" and "ToZElevation"
/// are the levels where an edge starts and ends in the direction of travel, and "Merge" its merge value.
Ref<NetworkDataset> BuildConnectivityNetwork(const FeatureDataset& dataset, const ConnectivitySources& sources,
                                             TrackCancel* track_cancel);

/// Walks the connectivity network and groups the edge features into chains: runs of features that meet end to end at
/// system junctions, on one level and in one merge group, which never fork, cross a level or close on themselves.
/// Every feature ends up in exactly one chain; one that joins nothing is a chain of one.
///
/// Junctions that a chain passes while another feature of the same level still ends there are remembered as
/// pass-through junctions, so that the output keeps a junction there.
class DissolveChainBuilder {
 public:
  DissolveChainBuilder(const NetworkDataset& network, bool allow_mixed_merge_values);
  ~DissolveChainBuilder();

  /// Writes every chain to the stream. `overpass_log`, when not empty, receives "x,y" of each overpass junction once.
  void WriteChains(int32_t largest_oid, std::ostream& chains, const std::filesystem::path& overpass_log = {});

  int64_t ChainCount() const { return chain_count_; }
  size_t LongestChain() const { return longest_chain_; }
  /// Junction IDs (from 1) that must become junction features of the output.
  const std::vector<uint8_t>& PassThroughJunctions() const { return pass_through_; }
  /// With its height where the network has z coordinates.
  Vertex PointOf(int32_t junction) const {
    const auto index = static_cast<size_t>(junction - 1);
    return {graph_.junction_point[index].x, graph_.junction_point[index].y, graph_.junction_z[index]};
  }
  uint32_t JunctionCount() const { return graph_.JunctionCount(); }
  /// The level of the feature ends at a junction, or nothing where the network has no elevation fields.
  std::optional<double> LevelAt(int32_t junction) const;

 private:
  struct NextEdge {
    Arc arc = kNoIndex;
    bool stays_on_feature = false;
  };
  /// The ends of features at a junction, by whether they lie on the level of the edge that arrives there.
  struct EndElevations {
    int same_level = 0;
    int other_level = 0;
  };

  std::vector<EdgeIndex> BuildChain(EdgeIndex seed);
  /// Returns whether the chain closed on itself.
  bool ExtendChain(Arc current, std::vector<EdgeIndex>& target);
  /// Marks the feature of the arriving edge as touching itself where it meets two more of its own edges there.
  void NoteSelfTouch(Arc current, int32_t oid);
  NextEdge ChooseNextEdge(Arc current, uint32_t& interior_passes);
  EndElevations CountEndElevations(Arc arrival) const;
  /// Whether the chain goes on from the arriving feature into another at the junction: only where all the feature
  /// ends there lie on one level and no feature passes through. Marks a pass-through junction and logs an overpass.
  bool GoesOnToOtherFeature(Arc arrival, JunctionIndex junction, uint32_t interior_passes);
  /// Takes the edge into the chain, and its far junction into the visited ones.
  void AddToChain(EdgeIndex edge, JunctionIndex far, std::vector<EdgeIndex>& target);
  bool TouchesChain(Arc current) const;
  void TrimPartialFeature(std::vector<EdgeIndex>& target);
  FeatureChain ChainToFeatures(const std::vector<EdgeIndex>& chain) const;
  void LogOverpass(JunctionIndex junction);

  /// The arcs that leave the junction where `arrival` ends, less those of its own edge.
  template <class Visit>
  void ForEachAdjacency(Arc arrival, Visit&& visit) const;
  /// Where an arc's edge lies on its feature at the junction that the arc leaves, or at its head.
  double PositionAtTail(Arc arc) const;
  double PositionAtHead(Arc arc) const { return PositionAtTail(graph_.opposite[arc]); }
  int32_t OidOf(EdgeIndex edge) const { return static_cast<int32_t>(graph_.edge_oid[edge]); }
  bool IsSystemJunction(JunctionIndex junction) const {
    return static_cast<int32_t>(graph_.junction_source[junction]) == system_junction_source_;
  }
  double Value(int32_t attribute, Arc arc) const { return attribute > 0 ? values_.ArcValue(attribute, arc) : 0; }
  /// The junctions at the start and at the end of an edge's whole feature.
  std::pair<JunctionIndex, JunctionIndex> FeatureEnds(EdgeIndex edge) const;

  const Graph& graph_;
  const AttributeValues& values_;
  bool allow_mixed_merge_values_;
  int32_t system_junction_source_ = -1;
  int32_t from_z_ = -1;
  int32_t to_z_ = -1;
  int32_t merge_ = -1;

  std::vector<uint8_t> chained_edges_;
  std::vector<uint8_t> pass_through_;
  std::vector<bool> processed_features_;  ///< By OID.
  std::vector<bool> self_touching_features_;
  std::vector<uint8_t> logged_overpasses_;
  std::unordered_map<EdgeIndex, bool> chain_members_;
  std::unordered_set<JunctionIndex> visited_junctions_;
  std::unordered_set<int64_t> merge_values_;
  std::FILE* overpass_log_ = nullptr;

  int64_t chain_count_ = 0;
  size_t longest_chain_ = 0;
};

}  // namespace kovu
