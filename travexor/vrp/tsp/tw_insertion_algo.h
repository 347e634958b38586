#pragma once

#include <optional>
#include <vector>

#include "travexor/vrp/tsp/tw_schedule.h"
#include "travexor/vrp/tsp/tw_segment_table.h"
#include "travexor/vrp/tsp/tw_visit_set.h"

namespace VRP::General {

/// Builds a sequence by cheapest feasible insertion. Orders that are fixed to the route go in before the others.
class Tw_insertion_algo {
 public:
  Tw_insertion_algo(const Tw_judge& judge, const Tw_schedule& schedule) : judge_(judge), schedule_(schedule) {}

  /// Visits that fit nowhere are left out.
  Tw_sequence run(const Tw_visit_set& visits);

 private:
  struct Candidate {
    Tw_entry entry;
    Tw_segment summary;
  };

  struct Insertion {
    size_t candidate;
    int position;
  };

  void insert_all(bool only_priority);
  std::optional<Insertion> find_best_insertion(bool only_priority) const;

  const Tw_judge& judge_;
  const Tw_schedule& schedule_;
  Tw_sequence sequence_;
  Tw_segment_table table_;
  std::vector<Candidate> candidates_;
};

}  // namespace VRP::General
