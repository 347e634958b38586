/*
 * Settles arcs rather than junctions, since the cost of going on can depend on the edge of arrival
 * and on a turn that is under way. Seed and Leave spread the search, ReachGoalsOn records goals
 * that lie on an edge, and ReachEnd queues an edge when its far end is reached more cheaply than
 * before. Run drains the queue without stopping at goals, so an entry of costs_ is final only at
 * the end. With a backward star the same steps run from the end of an edge to its start.
 */
#include "tests/support/streets/star_search.h"

#include <algorithm>
#include <map>
#include <queue>

namespace kovu::test {
namespace {

class Search {
 public:
  Search(const ForwardStar& star, int32_t impedance_id, std::span<const StarPlace> goals, double time)
      : star_(star),
        impedance_(impedance_id),
        goals_(goals),
        time_(time),
        costs_(goals.size(), kUnreached),
        best_by_arc_(star.graph().ArcCount(), kUnreached),
        holds_goal_(star.graph().ArcCount()) {
    for (size_t i = 0; i < goals.size(); ++i) {
      if (goals[i].junction) goals_at_junctions_.emplace(goals[i].junction.index(), i);
      for (const Edge edge : EdgesOf(goals[i])) {
        goals_on_arcs_.emplace(edge.arc(), i);
        holds_goal_[edge.arc()] = true;
      }
    }
  }

  // Can be called once per Search, because it moves costs_ out.
  std::vector<double> Run(const StarPlace& start) {
    if (start.junction && !star_.IsRestricted(start.junction))
      Leave(start.junction, {}, {}, Plus(0, star_.Value(start.junction, impedance_)));
    for (const Edge edge : EdgesOf(start)) Seed(edge, edge.FractionAt(start.position));
    while (!queue_.empty()) {
      const Label label = queue_.top();
      queue_.pop();
      const Edge edge(star_.graph(), label.arc);
      const Edge pending(star_.graph(), label.pending);
      // A label is stale if its state was reached more cheaply after it was queued. If an arc is
      // queued at 7 and then at 5, the 5 is popped first and the 7 no longer equals the best.
      if (label.cost == Best(edge, pending)) Leave(FarJunction(edge), edge, pending, label.cost);
    }
    return std::move(costs_);
  }

 private:
  struct Label {
    double cost;
    Arc arc;
    Arc pending;

    // Reversed, because std::priority_queue puts the greatest element on top and the search needs
    // the least cost.
    bool operator<(const Label& other) const { return cost > other.cost; }
  };

  static std::vector<Edge> EdgesOf(const StarPlace& place) {
    std::vector<Edge> edges;
    if (place.edge && place.along) edges.push_back(place.edge);
    if (place.edge && place.against) edges.push_back(place.edge.Opposite());
    return edges;
  }

  // A negative value means that there is no way through. It becomes infinity, which stays infinite
  // in later sums.
  static double Plus(double cost, double more) { return more < 0 ? kUnreached : cost + more; }
  double NearEnd() const { return star_.IsForward() ? 0 : 1; }
  Junction FarJunction(Edge edge) const { return star_.IsForward() ? edge.ToJunction() : edge.FromJunction(); }

  // Inside a turn of several edges, the same arc can have different ways on, so the pending edge
  // is part of the state. Without one, or if it is the edge itself, the arc alone is enough.
  double& Best(Edge edge, Edge pending) {
    if (!pending || pending == edge) return best_by_arc_[edge.arc()];
    return best_inside_turns_.try_emplace({edge.arc(), pending.arc()}, kUnreached).first->second;
  }

  // The cost so far counts as minutes here: 90 moves the date by 90 / 1440 = 0.0625 days, later in
  // a forward search and earlier in a backward one.
  double AfterStretch(Edge edge, double from, double to, double cost) const {
    if (time_ == 0) return Plus(cost, star_.Value(edge, impedance_, from, to));
    const When when =
        star_.IsForward() ? When{time_ + cost / 1440} : When{time_ - cost / 1440, TimeDirection::kBackward};
    return Plus(cost, star_.Value(edge, impedance_, from, to, when));
  }

  // Starts in the middle of an edge. Goals on the open piece around the start are reached even if
  // a barrier farther on keeps the search from the far junction.
  void Seed(Edge edge, double fraction) {
    const OpenPiece piece = star_.OpenPieceAt(edge, fraction);
    if (star_.IsRestricted(edge) || piece.IsBlocked()) return;
    ReachGoalsOn(edge, fraction, 0);
    const bool gets_through = star_.IsForward() ? piece.ReachesEnd() : piece.ReachesStart();
    if (gets_through && !star_.IsRestricted(FarJunction(edge))) ReachEnd(edge, {}, FarJunction(edge), fraction, 0);
  }

  void ReachGoalsOn(Edge edge, double fraction, double cost) {
    for (auto [goal, end] = goals_on_arcs_.equal_range(edge.arc()); goal != end; ++goal) {
      // Goals behind the point of entry are left out: from 0.6, a goal at 0.4 is ahead only in a
      // backward search.
      const double at = edge.FractionAt(goals_[goal->second].position);
      if ((star_.IsForward() ? at < fraction : at > fraction) || !star_.OpenPieceAt(edge, fraction).Contains(at))
        continue;
      costs_[goal->second] = std::min(costs_[goal->second], AfterStretch(edge, fraction, at, cost));
    }
  }

  void ReachEnd(Edge edge, Edge pending, Junction far, double fraction, double cost) {
    pending = star_.PendingTurnAfter(edge, pending);
    double& best = Best(edge, pending);
    // Costs never fall along the way, so this can be decided before the edge is evaluated.
    if (cost >= best) return;
    cost = Plus(AfterStretch(edge, fraction, 1 - NearEnd(), cost), star_.Value(far, impedance_));
    // Also drops an impassable edge, since infinity >= infinity; thus no label has an infinite
    // cost.
    if (cost >= best) return;
    best = cost;
    queue_.push({cost, edge.arc(), pending.arc()});
  }

  void Leave(Junction junction, Edge arrival, Edge pending, double cost) {
    for (auto [goal, end] = goals_at_junctions_.equal_range(junction.index()); goal != end; ++goal) {
      costs_[goal->second] = std::min(costs_[goal->second], cost);
    }
    // The buffer is reused by each call. This works because the loop below only queues labels and
    // never calls Leave.
    star_.QueryAdjacencies(junction, arrival, pending, adjacencies_);
    for (const Adjacency& way : adjacencies_) {
      const double entry = way.turn ? Plus(cost, star_.Value(way.turn, impedance_)) : cost;
      if (entry == kUnreached) continue;
      // Comes before the test of the far junction, as a goal on the edge can be reached even if
      // that junction is blocked.
      if (holds_goal_[way.edge.arc()]) ReachGoalsOn(way.edge, NearEnd(), entry);
      if (!way.far_junction_blocked) ReachEnd(way.edge, pending, way.far_junction, NearEnd(), entry);
    }
  }

  const ForwardStar& star_;
  int32_t impedance_;
  std::span<const StarPlace> goals_;
  double time_;
  std::vector<double> costs_;
  std::vector<double> best_by_arc_;
  std::map<std::pair<Arc, Arc>, double> best_inside_turns_;
  std::vector<bool> holds_goal_;
  std::multimap<Arc, size_t> goals_on_arcs_;
  std::multimap<JunctionIndex, size_t> goals_at_junctions_;
  std::priority_queue<Label> queue_;
  Adjacencies adjacencies_;
};

}  // namespace

std::vector<double> SearchOverStar(const ForwardStar& star, int32_t impedance_id, const StarPlace& start,
                                   std::span<const StarPlace> goals, double time) {
  return Search(star, impedance_id, goals, time).Run(start);
}

}  // namespace kovu::test
