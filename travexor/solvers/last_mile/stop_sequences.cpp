/*
 * Numbers the stops of a route around those that hold a Sequence. One pass gathers the anchors and
 * settles the multiplier, then the stretches between anchors are filled, and last the stops from
 * the final anchor on. Sums stay in 64 bits until a number is stored, so that `fit` can tell an
 * overflow.
 */
#include "travexor/solvers/last_mile/stop_sequences.h"

#include <limits>

namespace kovu::lmd {

StopSequences NumberStops(std::span<const std::optional<int32_t>> anchors, int32_t gap) {
  const auto count = static_cast<int64_t>(anchors.size());
  StopSequences result;
  std::vector<int32_t>& numbers = result.numbers;
  numbers.resize(anchors.size());
  std::vector<int64_t> at{0};     // The anchors' stop indexes, beginning with the route's start,
  std::vector<int64_t> given{0};  // and their Sequences.
  // With a gap of 1 no anchor is gathered, and each stop gets its index.
  if (gap != 1) {
    for (int64_t k = 1; k < count; ++k) {
      if (!anchors[k]) continue;
      const int64_t steps = k - at.back();
      int64_t sequence = *anchors[k];
      if (sequence <= given.back()) sequence = given.back() + steps;
      while ((sequence - given.back()) * result.multiplier < steps) result.multiplier *= 10;
      at.push_back(k);
      given.push_back(sequence);
    }
  }
  for (int64_t& sequence : given) sequence *= result.multiplier;
  const auto set = [&](int64_t k, int64_t number) {
    result.fit = result.fit && number <= std::numeric_limits<int32_t>::max();
    numbers[k] = static_cast<int32_t>(number);
  };
  for (size_t a = 0; a + 1 < at.size(); ++a) {
    const int64_t stops = at[a + 1] - at[a];
    // A lone Sequence of 2 at index 3 leaves 2 for 3 steps, so the multiplier becomes 10 and the
    // numbers run 0, 6, 13, 20.
    for (int64_t j = 0; j < stops; ++j) set(at[a] + j, given[a] + (given[a + 1] - given[a]) * j / stops);
  }
  for (int64_t k = at.back(); k < count; ++k) set(k, (k - at.back()) * gap + given.back());
  return result;
}

}  // namespace kovu::lmd
