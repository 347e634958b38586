#pragma once

#include "travexor/search/engine/search_run.h"

namespace kovu::astar {

/// A place at which a search meets a location of the far side.
struct Entry {
  const Entry* next;
  /// The index of the origin or the canonical destination.
  uint32_t target;
  /// The fraction at which it lies on the edge.
  double position = 0;
  /// Instead, a way on from the edge's end that a search from the destination found. The costs of that way follow the
  /// entry in its pool.
  bool is_transition = false;
  /// That search's record on the edge, when the path is wanted.
  const SearchRecord* meeting_record = nullptr;

  const double* remaining_costs() const { return reinterpret_cast<const double*>(this + 1); }
};

/// The entries of one side by arc and by junction, each the head of a chain.
class EntryIndex {
 public:
  explicit EntryIndex(const SearchRun& run);

  const Entry* OnArc(Arc arc) const { return by_arc_[arc]; }
  const Entry* AtJunction(JunctionIndex junction) const { return by_junction_[junction]; }
  int32_t MemoryInMegabytes() const { return Megabytes(pool_); }

  /// Adds an entry for each side on which the evaluator's search can meet the location.
  ///
  /// A record ends beyond a location on its edge, so meeting it costs less than the record. Answers a bound on that
  /// difference, which is 0 or negative; kNoCost when the location cannot be met at all.
  double AddLocation(const SearchLocation& location, uint32_t target, const CostEvaluator& evaluator);
  void AddTransition(Arc arc, uint32_t target, const double* remaining_costs, const SearchRecord* meeting_record);

  /// The costs at the entry's target of a record on its arc; false when the record does not get there.
  bool CostsThrough(const Entry& entry, const SearchRecord& record, const CostEvaluator& evaluator,
                    double* costs) const;

 private:
  Entry& Push(SparsePointerArray<const Entry>& chains, uint32_t element, uint32_t target);

  const SearchRun& run_;
  BlockPool pool_;
  SparsePointerArray<const Entry> by_arc_;
  SparsePointerArray<const Entry> by_junction_;
};

}  // namespace kovu::astar
