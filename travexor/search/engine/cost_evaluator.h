#pragma once

#include <optional>

#include "travexor/search/engine/costs.h"
#include "travexor/search/engine/search_network.h"

namespace kovu::astar {

/// The time at which a search sets out.
struct SearchClock {
  double start = 0;  ///< 0 for a search that does not depend on time.
  bool is_utc = false;
};

/// Prices single elements for a search in one direction. Each evaluator fills `costs` with those of the element alone,
/// and answers false when it cannot be passed. `base` holds the costs so far, which tell the time.
class CostEvaluator {
 public:
  CostEvaluator(const SearchNetwork& network, bool forward, SearchClock clock = {})
      : network_(network), star_(*network.star), forward_(forward), clock_(clock), junction_costs_(network.width()) {}

  /// Whether the search follows the direction of travel.
  bool IsForward() const { return forward_; }
  /// Whether the search meets the fraction `a` of an edge no later than `b`.
  bool InOrder(double a, double b) const { return forward_ ? a <= b : a >= b; }

  /// These three leave the forward star's restrictions and blocking barriers to the caller.
  bool EvaluateEdgeCosts(Arc arc, Stretch stretch, const double* base, double* costs) const;
  bool EvaluateJunctionCosts(JunctionIndex junction, double* costs) const;
  bool EvaluateTurnCosts(Turn turn, double* costs) const;

  bool PassJunction(JunctionIndex junction, double* costs) const;
  /// From one fraction on to another; false also when that lies behind it.
  bool PassStretch(Arc arc, double from, double to, const double* base, double* costs) const;
  /// From a fraction as far as the edge is open, with the junction at its end if that can be passed. Answers that
  /// junction or kNoIndex, and nothing when the edge is closed at the fraction.
  std::optional<JunctionIndex> PassRestOfEdge(Arc arc, double from, const double* base, double* costs) const;

 private:
  template <class ValueOf>
  bool EvaluatePoint(const std::vector<SearchNetwork::Restriction>& restrictions, bool costs_zero, ValueOf value_of,
                     double* costs) const;
  When TimeOn(Arc arc, size_t attribute, const double* base) const;

  const SearchNetwork& network_;
  const ForwardStar& star_;
  bool forward_;
  SearchClock clock_;
  mutable Costs junction_costs_;
};

}  // namespace kovu::astar
