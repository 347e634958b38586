/*
 * Works out what one edge, junction or turn adds to a way. The Evaluate methods scale the
 * impedance by the factor of the restrictions that apply; the Pass methods first ask the forward
 * star whether the element is open and then call them. The clock matters for edges alone, as
 * junctions and turns are priced without a time. After a false answer the costs are of no use, for
 * they may be untouched or only partly filled.
 */
#include "travexor/search/engine/cost_evaluator.h"

#include "platform/network/accumulated_value.h"

namespace kovu::astar {
namespace {

using Restriction = SearchNetwork::Restriction;

/// What the restrictions that apply multiply the ordering cost by; negative when one prohibits.
template <class Applies>
double UsageFactor(const std::vector<Restriction>& restrictions, Applies applies) {
  if (restrictions.empty()) return 1;
  double up = 1;
  double down = 1;
  for (const Restriction& restriction : restrictions) {
    if (!applies(restriction)) continue;
    if (restriction.factor <= 0) return kProhibited;
    // Penalties and preferences are summed apart and then divided, not multiplied together.
    // Factors 2 and 3 give up = 1 + 1 + 2 = 4, hence 4; a further 0.5 makes down = 1 + 1 = 2,
    // hence 2.
    restriction.factor <= 1 ? down += 1 / restriction.factor - 1 : up += restriction.factor - 1;
  }
  return up / down;
}

}  // namespace

When CostEvaluator::TimeOn(Arc arc, size_t attribute, const double* base) const {
  const double elapsed = network_.attributes[attribute].days_per_unit * base[kImpedance + attribute];
  // A backward search starts from the time at the far end, so the costs so far are taken off. From
  // 0.5, with 36 units of 1/1440 day, the time is 0.525 forward and 0.475 backward.
  const double time = clock_.start + (forward_ ? elapsed : -elapsed);
  const AttributeValues& values = star_.values();
  const TimeDirection direction = forward_ ? TimeDirection::kForward : TimeDirection::kBackward;
  if (!clock_.is_utc) return {time, direction};
  return {values.UtcToLocal(values.TimeZoneOfArc(arc), time), direction, time};
}

bool CostEvaluator::EvaluateEdgeCosts(Arc arc, Stretch stretch, const double* base, double* costs) const {
  const AttributeValues& values = star_.values();
  const bool timed = clock_.start > 0;
  const double factor = UsageFactor(network_.edge_restrictions, [&](const Restriction& restriction) {
    const When when = timed && restriction.depends_on_time ? TimeOn(arc, 0, base) : When{};
    return values.ArcValue(restriction.id, arc, 1, when) != 0;
  });
  if (factor < 0) return false;

  const std::vector<SearchNetwork::Attribute>& attributes = network_.attributes;
  for (size_t i = 0; i < attributes.size(); ++i) {
    // An impedance that depends on time keeps the clock for all attributes; otherwise each keeps its own.
    const When when =
        timed && attributes[i].depends_on_time ? TimeOn(arc, attributes[0].depends_on_time ? 0 : i, base) : When{};
    const double cost = star_.barriers().ArcValue(values, attributes[i].id, arc, stretch, when);
    // Only the impedance decides whether the edge can be passed; the others are added up along the way.
    costs[kImpedance + i] = i == 0 ? cost : AccumulatedValue(cost);
  }
  costs[kOrder] = factor * costs[kImpedance];
  return costs[kImpedance] >= 0;
}

// With a factor of 3, an impedance of 4 gives an ordering cost of 12 and an impedance of 0 one of
// 3. `costs_zero` saves looking up the values, but the restrictions are still asked.
template <class ValueOf>
bool CostEvaluator::EvaluatePoint(const std::vector<Restriction>& restrictions, bool costs_zero, ValueOf value_of,
                                  double* costs) const {
  const double factor = UsageFactor(restrictions, [&](const Restriction& each) { return value_of(each.id) != 0; });
  if (factor < 0) return false;
  for (size_t i = 0; i < network_.attributes.size(); ++i) {
    const double cost = costs_zero ? 0 : value_of(network_.attributes[i].id);
    costs[kImpedance + i] = i == 0 ? cost : AccumulatedValue(cost);
  }
  // What costs nothing can still be avoided.
  costs[kOrder] = costs[kImpedance] == 0 && factor > 1 ? factor : factor * costs[kImpedance];
  return costs[kImpedance] >= 0;
}

bool CostEvaluator::EvaluateJunctionCosts(JunctionIndex junction, double* costs) const {
  const Barriers& barriers = star_.barriers();
  return EvaluatePoint(
      network_.junction_restrictions, network_.JunctionCostsZero && !barriers.TouchesJunction(junction),
      [&](int32_t id) { return barriers.JunctionValue(star_.values(), id, junction); }, costs);
}

bool CostEvaluator::EvaluateTurnCosts(Turn turn, double* costs) const {
  return EvaluatePoint(
      network_.turn_restrictions, network_.TurnCostsZero, [&](int32_t id) { return star_.Value(turn, id); }, costs);
}

bool CostEvaluator::PassJunction(JunctionIndex junction, double* costs) const {
  return !star_.IsRestricted(Junction(network_.graph, junction)) && EvaluateJunctionCosts(junction, costs);
}

// In a backward search `from` is the larger fraction: 0.8 to 0.3 is in order and is priced as the
// stretch from 0.3 to 0.8. Equal fractions pass that test too.
bool CostEvaluator::PassStretch(Arc arc, double from, double to, const double* base, double* costs) const {
  const Edge edge(network_.graph, arc);
  return InOrder(from, to) && !star_.IsRestricted(edge) && star_.OpenPieceAt(edge, from).Contains(to) &&
         EvaluateEdgeCosts(arc, {std::min(from, to), std::max(from, to)}, base, costs);
}

std::optional<JunctionIndex> CostEvaluator::PassRestOfEdge(Arc arc, double from, const double* base,
                                                           double* costs) const {
  const Edge edge(network_.graph, arc);
  const OpenPiece piece = star_.OpenPieceAt(edge, from);
  if (piece.IsBlocked() || star_.IsRestricted(edge)) return std::nullopt;
  // Take an open piece from 0 to 0.6 and `from` at 0.2. A forward search pays for 0.2 to 0.6 and
  // gets kNoIndex with valid costs; a backward one pays for 0 to 0.2 and may go on to the
  // junction.
  if (!EvaluateEdgeCosts(arc, forward_ ? Stretch{from, piece.to} : Stretch{piece.from, from}, base, costs)) {
    return std::nullopt;
  }
  const JunctionIndex junction = (forward_ ? edge.ToJunction() : edge.FromJunction()).index();
  const bool reaches_junction = forward_ ? piece.ReachesEnd() : piece.ReachesStart();
  // The member is scratch space for this call, so two threads can't share an evaluator. Its
  // contents are added only once the junction has been passed.
  if (!reaches_junction || !PassJunction(junction, junction_costs_.data())) return kNoIndex;
  AddCosts(costs, junction_costs_.data(), network_.width());
  return junction;
}

}  // namespace kovu::astar
