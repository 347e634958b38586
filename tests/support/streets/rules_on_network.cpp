/*
 * Turns the settings of a MapRules into what the network takes: attribute names, parameter values
 * and Barriers. BarriersOn asks ImpedanceName for the attribute, so added and scaled costs act on
 * the impedance that the rules choose. Height and toll get a parameter value under the same
 * condition as their restriction name, so the two lists agree.
 */
#include "tests/support/streets/rules_on_network.h"
#include "platform/network/barriers.h"

#include <algorithm>

namespace kovu::test {

std::wstring ImpedanceName(const MapRules& rules) {
  return rules.impedance == MapCost::kMinutes  ? L"Minutes"
         : rules.impedance == MapCost::kMeters ? L"Meters"
                                               : L"TravelTime";
}

std::vector<std::wstring> RestrictionNames(const MapRules& rules) {
  std::vector<std::wstring> names;
  if (rules.one_ways) names.push_back(L"Oneway");
  if (rules.banned_turns) names.push_back(L"TurnRestriction");
  if (rules.vehicle_height) names.push_back(L"Height");
  if (rules.toll_usage) names.push_back(L"Toll");
  return names;
}

std::vector<NetworkParameterValue> ParameterValues(const MapRules& rules) {
  std::vector<NetworkParameterValue> values;
  if (rules.vehicle_height) values.push_back({L"Height", L"Vehicle Height", *rules.vehicle_height});
  if (rules.toll_usage) values.push_back({L"Toll", std::wstring(kRestrictionUsageParameter), *rules.toll_usage});
  return values;
}

Barriers BarriersOn(const TestNetwork& town, const MapRules& rules) {
  Barriers barriers;
  for (const MapBarrier& barrier : rules.barriers) {
    const bool blocks = barrier.kind == MapBarrier::Kind::kBlock;
    const bool adds = barrier.kind == MapBarrier::Kind::kAdd;
    CostAdjustment adjustment{town.AttributeId(ImpedanceName(rules)),
                              adds ? AdjustmentKind::kAdded : AdjustmentKind::kScaled, barrier.value};
    // A barrier with a node acts on that junction with its whole value, and its street is not
    // looked at.
    if (barrier.node >= 0) {
      const JunctionIndex junction = town.JunctionOf(barrier.node).index();
      blocks ? barriers.BlockJunction(junction) : barriers.AdjustJunction(junction, adjustment);
      continue;
    }
    for (Edge edge : town->EdgesOfFeature(TestNetwork::kStreetsSource, town.map().streets[barrier.street].oid)) {
      const double from = std::max(barrier.from, edge.FromPosition());
      const double to = std::min(barrier.to, edge.ToPosition());
      // With from == to the edge is kept, so a barrier at a single point still counts.
      if (from > to) continue;
      // An added cost is shared out by length: 6 over 0.2 to 0.8 gives 6 * 0.3 / 0.6 = 3 to an
      // edge from 0 to 0.5. A barrier at a point keeps its full value, which also avoids a
      // division by zero.
      if (adds && barrier.from < barrier.to)
        adjustment.value = barrier.value * (to - from) / (barrier.to - barrier.from);
      // Turned before the fractions are taken, so that they and the arc belong to the same
      // direction.
      if (barrier.against) edge = edge.Opposite();
      const Stretch stretch{edge.FractionAt(from), edge.FractionAt(to)};
      blocks ? barriers.BlockArc(edge.arc(), stretch) : barriers.AdjustArc(edge.arc(), stretch, adjustment);
    }
  }
  return barriers;
}

}  // namespace kovu::test
