/*
 * Carries the rules of a plain search over to an analysis, so that both answer the same question.
 * RandomSolverRules drops or changes rules before they are used; ApplyRules then sets the solver
 * and adds one row for each barrier, and ExpectedMeters relies on the accumulation that ApplyRules
 * chose.
 */
#include "tests/support/solving/solver_rules.h"

#include "platform/com/class_registry.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/location.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::test {
namespace {

// A barrier at a node becomes one junction; one on a street becomes a range on each edge of the
// street that it touches. With edges 0 to 0.5 and 0.5 to 1, a barrier from 0.2 to 0.6 is cut into
// 0.2 to 0.5 and 0.5 to 0.6.
Ref<IRZLocationRanges> RangesOf(const TestNetwork& town, const MapBarrier& barrier) {
  const auto ranges = Create<IRZLocationRanges>(CLSID_RZLocationRanges);
  Check(ranges->put_Located(true));
  if (barrier.node >= 0) {
    Check(ranges->AddJunction(town.JunctionOf(barrier.node).Id()));
    return ranges;
  }
  for (Edge edge : town->EdgesOfFeature(TestNetwork::kStreetsSource, town.map().streets[barrier.street].oid)) {
    const double from = std::max(barrier.from, edge.FromPosition());
    const double to = std::min(barrier.to, edge.ToPosition());
    if (from > to) continue;
    if (barrier.against) edge = edge.Opposite();
    // On the opposite edge the fractions may run the other way, so they are sorted to keep low
    // before high.
    const auto [low, high] = std::minmax({edge.FractionAt(from), edge.FractionAt(to)});
    Check(ranges->AddEdgeRange(edge.Id(), edge.Direction(), low, high));
  }
  return ranges;
}

void AddBarrier(Analysis& analysis, const TestNetwork& town, const MapBarrier& barrier, const std::wstring& field) {
  if (barrier.kind == MapBarrier::Kind::kAdd) {
    // At a node both direction flags are set; on a street exactly one is, by `against`.
    const bool at_node = barrier.node >= 0;
    analysis.AddPlace(
        L"Barriers", town,
        {barrier.node, barrier.street, barrier.from, at_node || !barrier.against, at_node || barrier.against},
        {{L"BarrierType", 2}, {field, barrier.value}});
    return;
  }
  // 1 for a barrier that scales, 0 for the other kinds that get here. The row has no shape, so its
  // place comes from the ranges alone.
  const int32_t type = barrier.kind == MapBarrier::Kind::kScale;
  const int32_t id =
      analysis.AddUnlocated(L"PolygonBarriers", nullptr, {{L"BarrierType", type}, {field, barrier.value}});
  const Ref<Row> row = analysis.table(L"PolygonBarriers")->GetRow(id);
  Check(Require<IRZLocationRangesObject>(row)->put_LocationRanges(RangesOf(town, barrier)));
  row->Store();
}

}  // namespace

MapRules RandomSolverRules(std::mt19937& random, const StreetMap& map) {
  MapRules rules = RandomRules(random, map);
  // AddBarrier puts an additive barrier at the single position `from`, so one that covers a
  // stretch would lose its extent.
  std::erase_if(rules.barriers, [](const MapBarrier& barrier) {
    return barrier.kind == MapBarrier::Kind::kAdd && barrier.from < barrier.to;
  });
  if (rules.toll_usage > 0) rules.toll_usage.reset();
  // The engine knows no policy for intersections.
  if (rules.u_turns == 3) rules.u_turns = 2;
  return rules;
}

void ApplyRules(Analysis& analysis, const TestNetwork& town, const MapRules& rules) {
  const Ref<RZSolver> solver = analysis.settings<RZSolver>();
  // Without this a solve could locate the barrier rows anew, though their ranges are set by hand.
  analysis.KeepLocations();
  solver->put_ImpedanceAttributeName(ImpedanceName(rules));
  if (rules.impedance != MapCost::kMeters) analysis.Accumulate({L"Meters"});
  solver->put_RestrictionAttributeNames(Make<StringArray>(RestrictionNames(rules)));
  solver->put_RestrictUTurns(static_cast<UTurnPolicy>(rules.u_turns));
  solver->put_UseHierarchy(false);
  for (const auto& [attribute, parameter, value] : ParameterValues(rules)) {
    Check(solver->put_AttributeParameterValue(attribute, parameter, value));
  }
  if (rules.time) {
    Check(solver->put_TimeOfDayUsage(rules.backward ? TimeOfDayUsage::kEndTime : TimeOfDayUsage::kStartTime));
    Check(solver->put_TimeOfDay(*rules.time));
  }
  // The cost field must bear the impedance's name: for Minutes it is Attr_Minutes.
  for (const MapBarrier& barrier : rules.barriers) AddBarrier(analysis, town, barrier, L"Attr_" + ImpedanceName(rules));
}

double ExpectedMeters(const MapRules& rules, const MapAnswer& answer) {
  return rules.impedance == MapCost::kMeters ? answer.cost : answer.meters;
}

}  // namespace kovu::test
