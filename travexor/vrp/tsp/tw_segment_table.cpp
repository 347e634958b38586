/*
 * Summarises every run of a sequence in quadratic time and space, extending each run by one visit
 * at a time.
 */
#include "travexor/vrp/tsp/tw_segment_table.h"

namespace VRP::General {

void Tw_segment_table::build(const Sequencing_context& context, std::span<const Tw_visit* const> sequence) {
  std::vector<Tw_segment> singles;
  singles.reserve(sequence.size());
  entries_.clear();
  int32_t previous = no_node;
  for (const Tw_visit* visit : sequence) {
    entries_.push_back({visit, context.leg(previous, visit->node)});
    singles.push_back(Tw_segment::init_from_visit(*visit, *context.route));
    previous = visit->node;
  }

  summaries_.clear();
  for (size_t first = 0; first < sequence.size(); ++first) {
    summaries_.push_back(singles[first]);
    for (size_t last = first + 1; last < sequence.size(); ++last) {
      // Joining single visits keeps the lateness exact. Rows shrink by one, so with four visits
      // row 2 begins at index 4 + 3 = 7, as `segment` computes.
      summaries_.push_back(summaries_.back().followed_by(entries_[last].leg, singles[last], *context.route));
    }
  }
}

}  // namespace VRP::General
