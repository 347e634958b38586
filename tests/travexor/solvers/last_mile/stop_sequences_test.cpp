// How the stops of a last-mile route are numbered.

#include "travexor/solvers/last_mile/stop_sequences.h"

#include <gmock/gmock.h>

#include <limits>

namespace kovu::lmd {
namespace {

using ::testing::ElementsAreArray;

struct NumberingCase {
  std::string_view name;
  int32_t gap;
  std::vector<std::optional<int32_t>> anchors;  ///< One a stop: the route's start, its orders, its end.
  std::vector<int32_t> numbers;
  int64_t multiplier;
};

TEST(LastMileStopSequences, NumbersStopsAroundTheirAnchors) {
  constexpr std::nullopt_t no = std::nullopt;
  const NumberingCase cases[] = {
      {"a gap of 1 numbers by place", 1, {no, no, no, no, no}, {0, 1, 2, 3, 4}, 1},
      {"a gap of 1 numbers anchors by place too", 1, {no, 7, no, 9, no}, {0, 1, 2, 3, 4}, 1},
      {"without anchors, stops lie a gap apart", 10, {no, no, no, no, no}, {0, 10, 20, 30, 40}, 1},
      {"an anchor keeps its Sequence, those before share the room", 10, {no, no, 5, no, no}, {0, 2, 5, 15, 25}, 1},
      {"two anchors side by side", 10, {no, 3, 7, no}, {0, 3, 7, 17}, 1},
      {"too little room multiplies the anchors by ten", 10, {no, no, no, 1, no}, {0, 3, 6, 10, 20}, 10},
      {"and by a hundred when ten is not enough",
       10,
       {no, no, no, no, no, no, no, no, no, no, no, no, 1, no},
       {0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100, 110},
       100},
      {"the multiplier holds for the whole route", 5, {no, no, no, 1, 4, no, no}, {0, 3, 6, 10, 40, 45, 50}, 10},
      // Sequence 0 is valid input; an anchor not above the one before follows it in place, and the search ends.
      {"an anchor of Sequence 0", 10, {no, no, 0, no}, {0, 1, 2, 12}, 1},
      {"an anchor below the one before", 10, {no, 20, no, 5, no}, {0, 20, 21, 22, 32}, 1},
  };
  for (const NumberingCase& test : cases) {
    SCOPED_TRACE(test.name);
    const StopSequences sequences = NumberStops(test.anchors, test.gap);
    EXPECT_THAT(sequences.numbers, ElementsAreArray(test.numbers));
    EXPECT_EQ(sequences.multiplier, test.multiplier);
    EXPECT_TRUE(sequences.fit);
  }
}

// A number past the largest long is told of, not wrapped round to a negative one.
TEST(LastMileStopSequences, TellsOfNumbersThatPassTheLargestLong) {
  constexpr std::nullopt_t no = std::nullopt;
  constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
  const struct {
    std::string_view name;
    int32_t gap;
    std::vector<std::optional<int32_t>> anchors;
    bool fit;
    int32_t last = 0;  ///< The last stop's number, where they fit.
  } cases[] = {
      {"the last stop below the largest long", kLargest / 2, {no, no, no}, true, kLargest - 1},
      {"the last stop a gap after a kept Sequence, at the largest", 10, {no, no, kLargest - 10, no}, true, kLargest},
      {"kept Sequences that the multiplier takes up to the largest",
       7,
       {no, kLargest / 10 - 1, no, kLargest / 10, no},
       true,
       kLargest},
      {"a gap too large for the stops", 1000000000, {no, no, no, no}, false},
      {"stops after an anchor near the largest", 10, {no, kLargest - 5, no}, false},
      {"anchors that the multiplier takes past it", 10, {no, kLargest / 5, no, kLargest / 5 + 1}, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const StopSequences sequences = NumberStops(test.anchors, test.gap);
    EXPECT_EQ(sequences.fit, test.fit);
    if (test.fit) {
      EXPECT_EQ(sequences.numbers.back(), test.last);
    }
  }
}

}  // namespace
}  // namespace kovu::lmd
