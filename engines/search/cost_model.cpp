/*
 * Prices arcs, junctions and turns for searches, each as a weight to minimize and the cost it came
 * from. The constructor scans the impedance and the restrictions once and keeps flags that let the
 * header's inline methods skip work. After that only `set_time` changes the model, and arc prices
 * then depend on how far along the path the arc lies.
 */
#include "engines/search/cost_model.h"

#include "engines/search/err.h"
#include "platform/com/ole_date.h"

namespace kovu::rz {

// The parameter has been moved from by the time `graph_` is set, so it reads the member; `view_`
// must stay declared before `graph_`.
Cost_model::Cost_model(tn::View view, int32_t impedance_id)
    : view_(std::move(view)), graph_(view_.graph()), impedance_id_(impedance_id) {
  check_cost_attribute(impedance_id);
  days_per_impedance_ = days_per_unit(impedance_id);
  scales_costs_ = view_.has_road_closures();

  const AttributeValues& values = view_.values();
  const auto take_part = [&](int32_t id) {
    if (const Column* column = values.PlainColumn(id, ElementType::kEdge)) stored_columns_.push_back(*column);
    depends_on_time_ |= values.DependsOnTime(id, ElementType::kEdge);
    junctions_are_free_ &= values.IsConstant(id, ElementType::kJunction, 0);
    prices_implicit_turns_ |= !values.IsConstantOnImplicitTurns(id, 0);
  };
  // The impedance goes first because `plain_weight` reads the front column as the cost and the
  // others as prohibitions.
  take_part(impedance_id);
  for (const tn::View::Restriction& restriction : view_.restrictions()) {
    take_part(restriction.attribute_id);
    scales_costs_ |= restriction.usage > 0;
  }
  // A full set is one column more than there are restrictions; with fewer, some attribute has no
  // plain column and `plain_weight` must fall back to `arc`.
  if (stored_columns_.size() <= view_.restrictions().size()) stored_columns_.clear();
  ignores_every_arrival_ =
      !prices_implicit_turns_ && graph_.TurnCount() == 0 && view_.u_turn_policy() == UTurnPolicy::kAlways;
}

void Cost_model::set_time(Search_time time) {
  time_ = time;
  is_timed_ = time.is_given() && depends_on_time_;
}

// Avoid factors add up their excess over 1, and prefer factors that of their inverses.
template <class Applies>
double Cost_model::factor(Applies applies) const {
  // With avoid factors 2 and 1.5, `up` is 2.5; a prefer factor of 0.5 makes `down` 2, so the
  // result is 1.25. A usage of 0 or less prohibits outright.
  double up = 1;
  double down = 1;
  for (const auto& [attribute_id, usage] : view_.restrictions()) {
    if (!applies(attribute_id)) continue;
    if (usage <= 0) return infinity;
    if (usage > 1) {
      up += usage - 1;
    } else {
      down += 1 / usage - 1;
    }
  }
  return up / down;
}

// A junction or turn that costs nothing can still be avoided: it then weighs its factor.
template <class Applies>
Price Cost_model::point_price(double cost, Applies applies) const {
  const double scale = factor(applies);
  // Written as a negation so that NaN is blocked along with negative costs.
  if (!(cost >= 0) || scale == infinity) return blocked;
  return {cost == 0 && scale > 1 ? scale : cost * scale, cost};
}

Price Cost_model::evaluate_junction(JunctionIndex junction) const {
  const Barriers& barriers = view_.barriers();
  if (barriers.IsJunctionBlocked(junction)) return blocked;
  const AttributeValues& values = view_.values();
  return point_price(barriers.JunctionValue(values, impedance_id_, junction),
                     [&](int32_t id) { return values.JunctionValue(id, junction) != 0; });
}

Price Cost_model::turn(Turn turn) const {
  if (!turn) return {};
  const AttributeValues& values = view_.values();
  return point_price(values.Value(turn, impedance_id_), [&](int32_t id) { return values.Value(turn, id) != 0; });
}

Price Cost_model::arc(Arc arc, Stretch stretch, double elapsed) const {
  const Barriers& barriers = view_.barriers();
  // The whole stretch must lie within one open piece, so a barrier between its ends blocks it.
  if (!barriers.OpenPieceAt(arc, stretch.from).Contains(stretch.to)) return blocked;
  const AttributeValues& values = view_.values();
  // For an impedance that is no time the conversion is 0, so every arc is priced at the given time
  // itself.
  const When now = is_timed_ ? when(arc, elapsed * days_per_impedance_) : When{};
  double scale = factor([&](int32_t id) { return values.ArcValue(id, arc, 1, now) != 0; });
  if (view_.has_road_closures() && view_.is_closed_road(arc)) scale *= view_.road_closure_penalty_factor();
  // `factor` is always positive, so only a negative closure penalty gets below 0, and it blocks
  // the road.
  if (scale < 0 || scale == infinity) return blocked;
  const double cost = barriers.ArcValue(values, impedance_id_, arc, stretch, now);
  return cost >= 0 ? Price{cost * scale, cost} : blocked;
}

Turn Cost_model::turn_between(bool forward, Arc pending, Arc arrival, Arc next) const {
  if (arrival == kNoIndex || next == kNoIndex) return {};
  // A turn stored in the graph takes precedence over an implicit one.
  if (const TurnIndex turn = graph_.FindTurn(forward, pending, arrival, next); turn != kNoIndex) return {graph_, turn};
  if (!view_.values().HasImplicitTurns() || !graph_.IsImplicitTurn(arrival, next)) return {};
  // A backward search meets the arcs in reverse, so they are swapped back into the order of
  // travel.
  return {graph_, Edge(graph_, forward ? arrival : next), Edge(graph_, forward ? next : arrival)};
}

When Cost_model::when(Arc arc, double days) const {
  const AttributeValues& values = view_.values();
  const double utc = time_.at(Days{days}).days;
  return {values.UtcToLocal(values.TimeZoneOfArc(arc), utc), time_.direction(), utc};
}

double Cost_model::days_per_unit(int32_t attribute_id) const {
  const Units units = view_.values().schema().Attribute(attribute_id).units;
  return IsTimeUnit(units) ? SecondsPerUnit(units) / kSecondsPerDay : 0;
}

void Cost_model::check_cost_attribute(int32_t attribute_id) const {
  const NetworkAttribute* attribute = view_.values().schema().FindAttribute(attribute_id);
  if (!attribute || attribute->usage != AttributeUsage::kCost) {
    throw Err(Err::Code::invalid_argument,
              "An attribute that the search should add up is no cost attribute of the network.");
  }
}

}  // namespace kovu::rz
