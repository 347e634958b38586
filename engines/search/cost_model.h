#pragma once

#include "engines/search/search_time.h"
#include "engines/search/view.h"
#include "platform/network/elements.h"

namespace kovu::rz {

/// What it takes to travel something.
struct Price {
  /// What searches minimize: the cost scaled by avoid and prefer factors. Infinite where there is no way through.
  double weight = 0;
  /// The impedance, which is what gets reported.
  double cost = 0;

  bool is_blocked() const { return weight == infinity; }
  friend Price operator+(Price a, Price b) { return {a.weight + b.weight, a.cost + b.cost}; }
};

inline constexpr Price blocked{infinity, infinity};

/// Prices the elements of a view under one impedance and one time.
class Cost_model {
 public:
  /// Throws Err when the attribute is no cost attribute.
  Cost_model(tn::View view, int32_t impedance_id);

  const tn::View& view() const { return view_; }
  const Graph& graph() const { return graph_; }
  int32_t impedance_id() const { return impedance_id_; }

  void set_time(Search_time time);
  const Search_time& time() const { return time_; }
  /// Whether prices change with the time that was set.
  bool is_timed() const { return is_timed_; }
  /// Whether prices would change with some time, whichever was set.
  bool depends_on_time() const { return depends_on_time_; }
  /// Whether the weight of everything is its cost, and always the same.
  bool is_plain() const { return !is_timed_ && !scales_costs_; }
  /// Whether avoid and prefer factors make weights differ from costs.
  bool scales_costs() const { return scales_costs_; }

  Price junction(JunctionIndex junction) const {
    return junctions_are_free_ && !view_.barriers().TouchesJunction(junction) ? Price{} : evaluate_junction(junction);
  }
  /// `elapsed` is the impedance between the given time and the stretch.
  Price arc(Arc arc, Stretch stretch, double elapsed) const;
  Price turn(Turn turn) const;
  /// The weight of a whole arc under a plain model, straight from the graph's columns where they hold the answer.
  double plain_weight(Arc whole_arc) const {
    if (stored_columns_.empty() || view_.barriers().TouchesArc(whole_arc)) return arc(whole_arc, {}, 0).weight;
    for (const Column& restriction : std::span(stored_columns_).subspan(1)) {
      if (restriction[whole_arc] != 0) return infinity;
    }
    const double cost = stored_columns_.front()[whole_arc];
    return cost >= 0 ? cost : infinity;
  }

  /// Whether the ways on from a junction, and their prices, are the same however it was reached.
  bool ignores_arrival(JunctionIndex junction) const {
    return ignores_every_arrival_ || (!prices_turns_at(junction) && allows_u_turn(junction));
  }
  bool prices_turns_at(JunctionIndex junction) const {
    return prices_implicit_turns_ || graph_.junction_in_turn[junction];
  }
  bool allows_u_turn(JunctionIndex junction) const { return graph_.AllowsUTurn(view_.u_turn_policy(), junction); }
  /// The turn that a search completes by stepping from `arrival` to `next`; see Graph::FindTurn.
  Turn turn_between(bool forward, Arc pending, Arc arrival, Arc next) const;

  /// The local time on an arc, so many days away from the given time.
  When when(Arc arc, double days) const;
  /// 0 for an attribute that is no time.
  double days_per_unit(int32_t attribute_id) const;
  void check_cost_attribute(int32_t attribute_id) const;

 private:
  Price evaluate_junction(JunctionIndex junction) const;
  template <class Applies>
  double factor(Applies applies) const;
  template <class Applies>
  Price point_price(double cost, Applies applies) const;

  tn::View view_;
  const Graph& graph_;
  int32_t impedance_id_;
  double days_per_impedance_ = 0;
  /// The impedance, then the restrictions; empty unless the graph stores them all.
  std::vector<Column> stored_columns_;
  Search_time time_;
  bool depends_on_time_ = false;
  bool is_timed_ = false;
  bool scales_costs_ = false;
  bool junctions_are_free_ = true;
  bool prices_implicit_turns_ = false;
  bool ignores_every_arrival_ = false;
};

}  // namespace kovu::rz
