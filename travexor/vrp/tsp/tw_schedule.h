#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/tsp/tw_objective.h"
#include "travexor/vrp/tsp/tw_segment.h"

namespace VRP::General {

/// Which visits are cheap to make one after the other, counting travel, waiting and lateness. It is kept by network
/// node. A depot is related to every order.
class Tw_schedule {
 public:
  explicit Tw_schedule(const Tw_judge& judge) : judge_(judge), slot_count_(judge.context().slot_count()) {}

  void prepare(std::span<const Tw_visit* const> order_visits);

  /// `to` is among the 40 best successors of `from`.
  bool related(const Tw_visit& from, const Tw_visit& to) const { return holds(related_, from, to); }
  /// `to` is among the 10 best successors of `from`.
  bool closely_related(const Tw_visit& from, const Tw_visit& to) const { return holds(closely_related_, from, to); }

  /// The number of successors kept for each visit.
  int related_count() const { return related_count_; }

 private:
  size_t cell(int32_t from, int32_t to) const {
    return Sequencing_context::slot(from) * slot_count_ + Sequencing_context::slot(to);
  }
  bool holds(const std::vector<bool>& relation, const Tw_visit& from, const Tw_visit& to) const {
    return from.is_depot() != to.is_depot() || relation[cell(from.node, to.node)];
  }
  Tw_objective pair_objective(const Tw_visit& from, const Tw_visit& to) const;

  const Tw_judge& judge_;
  size_t slot_count_;
  std::vector<bool> related_;
  std::vector<bool> closely_related_;
  int related_count_ = 0;
};

}  // namespace VRP::General
