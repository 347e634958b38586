#pragma once

#include "platform/network/network_dataset.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// What the built network knows of a route's edges, and of the side streets at its junctions.
class ElementAttributeReader {
 public:
  ElementAttributeReader(const NetworkDataset& network, const DirectionsAttributeSettings& attributes)
      : network_(network), attributes_(attributes) {}

  void SetRestrictions(std::vector<int32_t> attribute_ids) { restriction_ids_ = std::move(attribute_ids); }

  /// Classifies the edges, and gives each junction the edges that the route does not take there.
  void ApplyAttributeMappingToRoute(directions_route& route) const;

  void LoadAdjacentEdgeBearings(adjacency& side) const;
  void LoadAdjacentEdgeLength(adjacency& side) const;
  void LoadAdjacentEdgeClass(adjacency& side) const;

 private:
  /// How the route arrives at a junction.
  struct Arrival {
    Edge edge;
    Arc pending = kNoIndex;  ///< Where a turn of several edges began.
  };

  template <class Element>
  Edge NetworkEdge(const Element& element) const {
    const bool along = element.to_position > element.from_position;
    return network_.EdgeById(element.eid, along ? EdgeDirection::kAlong : EdgeDirection::kAgainst);
  }

  std::optional<int32_t> IntegerValue(Edge edge, const field& attribute) const;
  /// Empty where the edge has no value; an ID that names none of the network's zones is 0, UTC, as the solves take it.
  std::optional<int32_t> TimeZoneOf(Edge edge) const;
  void Classify(Edge edge, element_type& type, flag_set<edge_flag>& flags) const;
  void ReadRouteEdgeAttributes(Edge edge, edge_element& element) const;
  void CollectJunctionEdges(position at, const Arrival& arrival) const;
  adjacency MakeAdjacentEdgeRecord(Edge leaving, const Arrival& arrival) const;
  bool IsTurnRestricted(const Arrival& arrival, Edge leaving) const;
  template <class Element>
  bool IsElementRestricted(Element element) const;

  const NetworkDataset& network_;
  const DirectionsAttributeSettings& attributes_;
  std::vector<int32_t> restriction_ids_;
};

}  // namespace kovu::DirectionsX
