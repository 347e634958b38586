/*
 * Ranks, for each order, which other orders are cheapest to visit right after it, and stores the
 * answers in two square tables with a cell per pair of slots. The relation has a direction: B may
 * follow A cheaply without the reverse being true. The tables cover the orders last passed to
 * `prepare`, which rebuilds both from nothing.
 */
#include "travexor/vrp/tsp/tw_schedule.h"

#include <algorithm>
#include <cmath>

namespace VRP::General {
namespace {

constexpr int kRelatedCount = 40;
constexpr int kCloselyRelatedCount = 10;

struct Successor {
  Tw_objective objective;
  int32_t node;
};

}  // namespace

void Tw_schedule::prepare(std::span<const Tw_visit* const> order_visits) {
  // One order has no successor and no orders would give -1, so both end at 0.
  related_count_ = std::clamp(static_cast<int>(order_visits.size()) - 1, 0, kRelatedCount);
  related_.assign(slot_count_ * slot_count_, false);
  closely_related_ = related_;

  std::vector<Successor> successors;
  for (const Tw_visit* from : order_visits) {
    successors.clear();
    for (const Tw_visit* to : order_visits) {
      if (to != from) successors.push_back({pair_objective(*from, *to), to->node});
    }
    std::partial_sort(successors.begin(), successors.begin() + related_count_, successors.end(),
                      [&](const Successor& a, const Successor& b) { return judge_.better(a.objective, b.objective); });
    for (int rank = 0; rank < related_count_; ++rank) {
      related_[cell(from->node, successors[rank].node)] = true;
      if (rank < kCloselyRelatedCount) closely_related_[cell(from->node, successors[rank].node)] = true;
    }
  }
}

Tw_objective Tw_schedule::pair_objective(const Tw_visit& from, const Tw_visit& to) const {
  const Impedance leg = judge_.context().leg(from.node, to.node);
  if (!std::isfinite(leg.time)) return Tw_objective::worst();
  // Serving `from` at its soft end leaves the least wait, and serving it at its window start the
  // least lateness. With a soft end of 100, service 10, a leg of 20 and a window opening at 150,
  // the wait is 20.
  const double least_wait = std::max(0.0, to.window_start - (from.soft_end + from.service_time + leg.time));
  const double least_lateness = std::max(0.0, (from.window_start + from.service_time + leg.time) - to.soft_end);
  return {judge_.cost(leg.time + least_wait, leg.distance, least_lateness), leg.time};
}

}  // namespace VRP::General
