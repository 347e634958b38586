/*
 * Files the places where a search can meet a target as linked chains, headed by arc or by
 * junction. Locations and transitions go in first; a search then walks the chain of the arc or
 * junction it has reached and lets CostsThrough price each entry.
 */
#include "travexor/search/engine/entry_index.h"

namespace kovu::astar {

EntryIndex::EntryIndex(const SearchRun& run)
    : run_(run),
      pool_(run.NewPool(sizeof(Entry) + run.width * sizeof(double))),
      by_arc_(run.network.graph.ArcCount()),
      by_junction_(run.network.graph.JunctionCount()) {}

// The old head becomes the new entry's `next`, so targets that share an element are all kept, the
// latest first.
Entry& EntryIndex::Push(SparsePointerArray<const Entry>& chains, uint32_t element, uint32_t target) {
  Entry* entry = pool_.New<Entry>(chains[element], target);
  chains.Set(element, entry);
  return *entry;
}

double EntryIndex::AddLocation(const SearchLocation& location, uint32_t target, const CostEvaluator& evaluator) {
  const Costs zero(run_.width);
  Costs beyond(run_.width);
  if (location.IsJunction()) {
    const JunctionIndex junction = run_.network.JunctionOf(location);
    if (!evaluator.PassJunction(junction, beyond.data())) return kNoCost;
    Push(by_junction_, junction, target);
    return 0;
  }
  double bound = kNoCost;
  for (const EdgeDirection side : kSides) {
    const Arc arc = run_.network.ArcOf(location, side);
    const double position = location.FractionOn(side);
    if (!location.Allows(side) || !evaluator.PassRestOfEdge(arc, position, zero.data(), beyond.data())) continue;
    Push(by_arc_, arc, target).position = position;
    // With 6 left beyond the location on one side and 2 on the other, the bound is -6, which holds
    // for both.
    bound = std::min(bound, -beyond[kOrder]);
  }
  return bound;
}

void EntryIndex::AddTransition(Arc arc, uint32_t target, const double* remaining_costs,
                               const SearchRecord* meeting_record) {
  Entry& entry = Push(by_arc_, arc, target);
  entry.is_transition = true;
  entry.meeting_record = meeting_record;
  // The pool's blocks leave room for run_.width doubles behind each entry, just where
  // remaining_costs() reads them.
  std::copy_n(remaining_costs, run_.width, reinterpret_cast<double*>(&entry + 1));
}

bool EntryIndex::CostsThrough(const Entry& entry, const SearchRecord& record, const CostEvaluator& evaluator,
                              double* costs) const {
  const size_t width = run_.width;
  if (entry.is_transition) {
    std::copy_n(record.end_costs(), width, costs);
    AddCosts(costs, entry.remaining_costs(), width);
    return record.HasJunction();
  }
  const double* start = record.start_costs(width);
  // Priced from where the record enters the edge, so the part beyond the location does not count.
  if (!evaluator.PassStretch(record.arc, record.entry_fraction, entry.position, start, costs)) return false;
  AddCosts(costs, start, width);
  return true;
}

}  // namespace kovu::astar
