/*
 * Keeps sorted values with running distance sums, so that the total distance from a point needs
 * only the two entries around it.
 */
#include "travexor/vrp/zones/deviation_set.h"

#include <algorithm>

namespace VRP::General {

void Deviation_set::clear() {
  entries_.clear();
  sum_ = 0;
}

void Deviation_set::prepare() {
  std::ranges::sort(entries_, {}, &Entry::value);
  // The sum is added to, not reset, so `clear` must come before a new round of values.
  for (const Entry& entry : entries_) sum_ += entry.value;
  // One loop fills `below` upwards and `above` downwards. For 1, 3, 6, `below` becomes 0, 2, 8 and
  // `above` 7, 3, 0.
  for (int passed = 1; passed < size(); ++passed) {
    const Entry& lower = entries_[passed - 1];
    entries_[passed].below = lower.below + (entries_[passed].value - lower.value) * passed;
    const Entry& upper = entries_[size() - passed];
    Entry& next_down = entries_[size() - passed - 1];
    next_down.above = upper.above + (upper.value - next_down.value) * passed;
  }
}

double Deviation_set::absolute_deviation(double from) const {
  const auto above = std::ranges::upper_bound(entries_, from, {}, &Entry::value);
  double deviation = 0;
  // From 4, the values 1 and 3 give 2 + 1 * 2 = 4, and 6 gives 2.
  if (above != entries_.begin()) deviation += above[-1].below + (from - above[-1].value) * (above - entries_.begin());
  if (above != entries_.end()) deviation += above->above + (above->value - from) * (entries_.end() - above);
  return deviation;
}

}  // namespace VRP::General
