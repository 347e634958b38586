#pragma once

// Junctions, edges and turns as small values. They point into a graph and stay good while the NetworkDataset or
// ForwardStar that gave them lives and is not rebuilt. A default-constructed element is "none" and converts to false.

#include <algorithm>
#include <cstdint>

#include "platform/network/graph.h"

namespace kovu {

class Edge;

class Junction {
 public:
  Junction() = default;
  Junction(const Graph& graph, JunctionIndex index) : graph_(&graph), index_(index) {}

  /// Throws kInvalidElementId when there is no such element; so do those of Edge and Turn.
  static Junction ById(const Graph& graph, ElementId id);

  explicit operator bool() const { return index_ != kNoIndex; }
  bool operator==(const Junction& other) const { return index_ == other.index_; }

  JunctionIndex index() const { return index_; }
  ElementId Id() const { return ElementId{index_} + 1; }
  int32_t SourceId() const { return static_cast<int32_t>(graph_->junction_source[index_]); }
  int64_t ObjectId() const { return graph_->junction_oid[index_]; }

  /// In the network's spatial reference.
  double X() const { return graph_->junction_point[index_].x; }
  double Y() const { return graph_->junction_point[index_].y; }
  double Z() const { return graph_->junction_z[index_]; }

  /// A loop counts twice.
  int32_t EdgeCount() const { return static_cast<int32_t>(graph_->Degree(index_)); }

  /// The i-th edge, directed away from this junction.
  Edge EdgeLeaving(int32_t i) const;

 private:
  const Graph* graph_ = nullptr;
  JunctionIndex index_ = kNoIndex;
};

/// An edge in one direction. A "fraction" runs from 0 to 1 in that direction; a "position" is measured along the source
/// feature as it was digitized.
class Edge {
 public:
  Edge() = default;
  Edge(const Graph& graph, Arc arc) : graph_(&graph), arc_(arc) {}

  static Edge ById(const Graph& graph, ElementId id, EdgeDirection direction);

  explicit operator bool() const { return arc_ != kNoIndex; }
  bool operator==(const Edge& other) const { return arc_ == other.arc_; }

  Arc arc() const { return arc_; }
  ElementId Id() const { return ElementId{graph_->EdgeOf(arc_)} + 1; }
  bool IsAlong() const { return !graph_->IsAgainst(arc_); }
  EdgeDirection Direction() const { return IsAlong() ? EdgeDirection::kAlong : EdgeDirection::kAgainst; }
  Edge Opposite() const { return {*graph_, graph_->opposite[arc_]}; }
  Junction FromJunction() const { return {*graph_, graph_->Tail(arc_)}; }
  Junction ToJunction() const { return {*graph_, graph_->head[arc_]}; }
  TurnParticipation Participation() const { return graph_->Participation(arc_); }

  int32_t SourceId() const { return graph_->SourceOf(arc_); }
  int64_t ObjectId() const { return graph_->edge_oid[graph_->EdgeOf(arc_)]; }

  /// Against the digitized direction the from position is the greater one.
  double FromPosition() const { return (IsAlong() ? graph_->edge_from : graph_->edge_to)[graph_->EdgeOf(arc_)]; }
  double ToPosition() const { return (IsAlong() ? graph_->edge_to : graph_->edge_from)[graph_->EdgeOf(arc_)]; }
  double PositionAt(double fraction) const { return (1 - fraction) * FromPosition() + fraction * ToPosition(); }

  /// A position beyond the edge gives its nearer end.
  double FractionAt(double position) const {
    return std::clamp((position - FromPosition()) / (ToPosition() - FromPosition()), 0.0, 1.0) + 0.0;  // never -0
  }

  /// The heading of travel at the edge's start and at its end: degrees clockwise from north, in [0, 360).
  double StartAzimuth() const { return graph_->start_azimuth[arc_]; }
  double EndAzimuth() const { return graph_->EndAzimuth(arc_); }

 private:
  const Graph* graph_ = nullptr;
  Arc arc_ = kNoIndex;
};

/// A turn feature, or an implicit turn from one edge to the next.
class Turn {
 public:
  Turn() = default;
  Turn(const Graph& graph, TurnIndex index)
      : graph_(&graph), index_(index), first_(graph.ArcsOfTurn(index).front()), last_(graph.ArcsOfTurn(index).back()) {}

  /// The implicit turn between two edges, given in the order of travel.
  Turn(const Graph& graph, Edge from, Edge to) : graph_(&graph), first_(from.arc()), last_(to.arc()) {}

  static Turn ById(const Graph& graph, ElementId id);

  explicit operator bool() const { return graph_ != nullptr; }

  bool IsImplicit() const { return index_ == kNoIndex; }
  TurnIndex index() const { return index_; }
  ElementId Id() const { return IsImplicit() ? kImplicitTurnId : ElementId{index_} + 1; }

  /// -1 for an implicit turn.
  int32_t SourceId() const { return IsImplicit() ? -1 : static_cast<int32_t>(graph_->turn_source[index_]); }
  int64_t ObjectId() const { return IsImplicit() ? -1 : graph_->turn_oid[index_]; }

  Edge FirstEdge() const { return {*graph_, first_}; }
  Edge LastEdge() const { return {*graph_, last_}; }
  int32_t EdgeCount() const { return IsImplicit() ? 2 : static_cast<int32_t>(graph_->ArcsOfTurn(index_).size()); }
  Edge EdgeAt(int32_t i) const {
    return {*graph_, IsImplicit() ? (i == 0 ? first_ : last_) : graph_->ArcsOfTurn(index_)[i]};
  }

 private:
  const Graph* graph_ = nullptr;
  TurnIndex index_ = kNoIndex;
  Arc first_ = kNoIndex;
  Arc last_ = kNoIndex;
};

inline Edge Junction::EdgeLeaving(int32_t i) const { return {*graph_, graph_->first_arc[index_] + i}; }

}  // namespace kovu
