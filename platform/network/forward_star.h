#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "platform/network/attribute_values.h"
#include "platform/network/barriers.h"
#include "platform/network/elements.h"

namespace kovu {

class NetworkDataset;

/// One way on from a junction.
struct Adjacency {
  /// In the direction of travel: it leaves the junction in a forward search and enters it in a backward search.
  Edge edge;

  /// The open stretch of the edge next to the junction: 0 to 1 unless a barrier cuts it short.
  double from = 0;
  double to = 1;

  /// At the edge's other end. It is blocked when it is restricted or a barrier lies before it.
  Junction far_junction;
  bool far_junction_blocked = false;

  /// The turn that the step onto the edge completes, if any; its cost is the caller's to add.
  Turn turn;
};

/// The answer to one query. Reuse one object: it then allocates nothing.
struct Adjacencies {
  std::vector<Adjacency> items;

  /// Whether an edge was left out only because of the arrival edge, by the U-turn policy or a restricted turn.
  bool depends_on_arrival = false;

  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  size_t size() const { return items.size(); }
  const Adjacency& operator[](size_t index) const { return items[index]; }
};

/// A network as one search sees it: under restrictions, a U-turn policy, a hierarchy limit, barriers and cost
/// adjustments, forwards or backwards. It knows no impedance, so negative costs are the caller's to skip.
///
/// It keeps the build that was current when it was made, and follows the dataset's parameter values. The const members
/// may be called from several threads.
class ForwardStar final : public Object {
 public:
  static constexpr int32_t kNoHierarchyLimit = std::numeric_limits<int32_t>::max();

  /// Starts forward, with U-turns allowed everywhere and nothing restricted. Throws when the network was never built.
  explicit ForwardStar(NetworkDataset* network);
  ~ForwardStar() override;

  NetworkDataset* network() const { return network_.get(); }
  const Graph& graph() const { return values_->graph(); }

  /// The network's own values, without this object's adjustments.
  const AttributeValues& values() const { return *values_; }

  bool IsForward() const { return forward_; }
  void SetForward(bool forward) { forward_ = forward; }

  UTurnPolicy u_turn_policy() const { return u_turn_policy_; }
  void SetUTurnPolicy(UTurnPolicy policy) { u_turn_policy_ = policy; }

  /// The IDs of the restriction attributes that prohibit the elements on which they are true, whatever their usage
  /// parameter says: to avoid and to prefer is the search's business.
  const std::vector<int32_t>& restrictions() const { return restrictions_; }
  void AddRestriction(int32_t attribute_id);
  void ClearRestrictions() { restrictions_.clear(); }

  /// With a hierarchy attribute, queries leave out the edges whose value is above the limit. The ID is -1 for none.
  int32_t hierarchy_attribute() const { return hierarchy_id_; }
  void SetHierarchyAttribute(int32_t attribute_id);
  int32_t hierarchy_limit() const { return hierarchy_limit_; }
  void SetHierarchyLimit(int32_t largest_value) { hierarchy_limit_ = largest_value; }

  /// Barriers and adjustments apply to the edge in its own direction only. `from` and `to` are fractions.
  void Block(Junction junction) { barriers_.BlockJunction(junction.index()); }
  void Block(Edge edge, double from = 0, double to = 1) { barriers_.BlockArc(edge.arc(), {from, to}); }
  void Adjust(Junction junction, const CostAdjustment& adjustment);
  void Adjust(Edge edge, double from, double to, const CostAdjustment& adjustment);
  void SetBarriers(Barriers barriers) { barriers_ = std::move(barriers); }
  void ClearBarriers() { barriers_.Clear(); }
  const Barriers& barriers() const { return barriers_; }

  /// Throw kInvalidElementId when the network has no such element.
  Junction JunctionById(ElementId id) const { return Junction::ById(graph(), id); }
  Edge EdgeById(ElementId id, EdgeDirection direction) const { return Edge::ById(graph(), id, direction); }
  Turn TurnById(ElementId id) const { return Turn::ById(graph(), id); }

  /// The ways on from a junction. Without `arrival`, the edge by which the search came, no turn and no U-turn policy
  /// applies. `pending` is the edge on which a pending turn began: see PendingTurnAfter.
  void QueryAdjacencies(Junction junction, Edge arrival, Edge pending, Adjacencies& result) const;

  /// What to pass as `pending` at the far end of `entered`, given what it was before.
  Edge PendingTurnAfter(Edge entered, Edge pending) const {
    return {graph(), graph().PendingTurnAfter(entered.arc(), pending.arc())};
  }

  /// By a restriction attribute or a barrier. An edge that is open anywhere is not restricted.
  bool IsRestricted(Junction junction) const;
  bool IsRestricted(Edge edge) const;
  bool IsRestricted(Turn turn) const;

  /// Considers barriers only.
  OpenPiece OpenPieceAt(Edge edge, double fraction) const { return barriers_.OpenPieceAt(edge.arc(), fraction); }

  /// Attribute values with the adjustments applied. A stretch counts the costs added at both of its ends.
  double Value(Junction junction, int32_t attribute_id) const;
  double Value(Turn turn, int32_t attribute_id) const { return values_->Value(turn, attribute_id); }
  double Value(Edge edge, int32_t attribute_id, When when = {}) const { return Value(edge, attribute_id, 0, 1, when); }
  double Value(Edge edge, int32_t attribute_id, double from, double to, When when = {}) const;

  /// See Barriers::EvenStretches.
  std::vector<Stretch> EvenStretches(Edge edge, int32_t attribute_id) const {
    return barriers_.EvenStretches(edge.arc(), attribute_id);
  }

  /// The fraction at which the cost from `start` on reaches `amount`; 1 when the edge ends before that.
  double FractionAfter(Edge edge, int32_t attribute_id, double start, double amount) const;

 private:
  bool IsArcRestricted(Arc arc) const;
  Turn TurnBetween(Arc pending, Arc arrival, Arc next) const;
  void CheckAdjustment(const CostAdjustment& adjustment) const;

  Ref<NetworkDataset> network_;
  std::shared_ptr<const AttributeValues> values_;
  Barriers barriers_;
  std::vector<int32_t> restrictions_;
  UTurnPolicy u_turn_policy_ = UTurnPolicy::kAlways;
  bool forward_ = true;
  int32_t hierarchy_id_ = -1;
  int32_t hierarchy_limit_ = kNoHierarchyLimit;
};

}  // namespace kovu
