/*
 * Finds an order for a route in which some stops allow no U-turn, by asking the engine again after
 * each round of decisions. A round prices both sides of the undecided stops between their
 * neighbours and holds the nodes where the wrong side would cost most, so that the next order
 * takes account of them. Only the order is returned: the sides held here are not written to the
 * stops.
 */
#include "travexor/solvers/route/sequence/side_rounds.h"

#include "travexor/vrp/model/tolerance.h"

namespace kovu::route {
namespace {

constexpr double kImpassable = std::numeric_limits<double>::max();

class RegretRounds {
 public:
  RegretRounds(const InternalODCostMatrixProblem& matrix, const RouteRequest& route) : matrix_(matrix), route_(route) {
    for (const Stop& stop : route.stops) {
      nodes_.push_back(matrix.NodeOf(stop));
      undecided_.push_back(stop.NeedsSide());
    }
  }

  VisitOrder Run(TourEngine& engine) {
    VisitOrder order;
    do {
      // A stop that cannot be passed between its neighbours in one order may be passable in the next.
      first_impassable_.reset();
      order = engine.FindBestSeqVRP(route_, matrix_, nodes_);
    } while (order.size() == route_.stops.size() && HoldClearestSides(Preferences(order)));
    // Cuts the order so that the impassable stop becomes its end, where no side is needed: with 6
    // stops and place 2 impassable, 3 remain.
    if (first_impassable_ && *first_impassable_ < order.size()) order.resize(*first_impassable_ + 1);
    return order;
  }

 private:
  struct Preference {
    size_t stop;
    int32_t node;
    /// How much dearer the other side is.
    double regret;
  };

  double CostThrough(size_t previous, int32_t node, size_t next) const {
    const double in = matrix_.GetMatrixCost(nodes_[previous], node);
    const double out = matrix_.GetMatrixCost(node, nodes_[next]);
    return in >= 0 && out >= 0 ? in + out : kImpassable;
  }

  std::vector<Preference> Preferences(const VisitOrder& order) {
    std::vector<Preference> preferences;
    for (size_t place = 1; place + 1 < order.size(); ++place) {
      const size_t stop = order[place];
      if (!undecided_[stop]) continue;
      const int32_t left = matrix_.NodeOf(route_.stops[stop], CurbApproach::kLeftSide);
      const int32_t right = matrix_.NodeOf(route_.stops[stop], CurbApproach::kRightSide);
      const double by_left = CostThrough(order[place - 1], left, order[place + 1]);
      const double by_right = CostThrough(order[place - 1], right, order[place + 1]);

      if (by_left == kImpassable && by_right == kImpassable) {
        if (!first_impassable_) first_impassable_ = place;
      } else if (VRP::CompareWithTolerance(by_left, by_right) != 0) {
        preferences.push_back({stop, by_right <= by_left ? right : left, std::abs(by_left - by_right)});
      }
    }
    return preferences;
  }

  bool HoldClearestSides(const std::vector<Preference>& preferences) {
    if (preferences.empty()) return false;
    const auto [least, most] = std::ranges::minmax(preferences, {}, &Preference::regret);
    // Regrets of 10, 4 and 2 give the smaller of 5 and 4, so 10 and 4 are held. One impassable
    // side makes the regret exactly kImpassable, as the other cost is lost in so large a number,
    // and then only such stops are held. The largest regret always reaches the threshold, so each
    // round decides a stop and the rounds come to an end.
    const double threshold = most.regret == kImpassable ? kImpassable : std::min(most.regret / 2, least.regret * 2);
    for (const Preference& preference : preferences) {
      if (preference.regret < threshold) continue;
      nodes_[preference.stop] = preference.node;
      undecided_[preference.stop] = false;
    }
    return true;
  }

  const InternalODCostMatrixProblem& matrix_;
  const RouteRequest& route_;
  std::vector<int32_t> nodes_;
  std::vector<bool> undecided_;
  std::optional<size_t> first_impassable_;
};

}  // namespace

VisitOrder OrderInRegretRounds(TourEngine& engine, const InternalODCostMatrixProblem& matrix,
                               const RouteRequest& route) {
  return RegretRounds(matrix, route).Run(engine);
}

}  // namespace kovu::route
