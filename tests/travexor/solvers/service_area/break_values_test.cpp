/*
 * Checks how break values are read from text and which defaults stand in for them. Parsing gives a
 * sorted list of distinct positive numbers with its largest, or no value at all for text it can't
 * read. The defaults depend on the impedance unit, and the largest of them is found separately.
 */
#include "travexor/solvers/service_area/break_values.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "travexor/solvers/service_area/errors.h"

namespace kovu::sa {
namespace {

TEST(BreakValues, AreSortedPositiveAndEachOnce) {
  const struct {
    std::wstring_view text;
    std::vector<double> values;
    double largest;
  } cases[] = {
      {L"15 5 10 5", {5, 10, 15}, 15},
      {L"3 1 2", {1, 2, 3}, 3},
      {L"[5,10,15]", {5, 10, 15}, 15},
      {L"[5.5, 10]", {5.5, 10}, 10},
      {L"0 -5 10", {10}, 10},
      {L"   7  ", {7}, 7},
      {L"0 -5", {}, 0},
  };
  for (const auto& [text, values, largest] : cases) {
    const std::optional<BreakValues> breaks = ParseBreakValues(text);
    ASSERT_TRUE(breaks) << text.data();
    EXPECT_EQ(breaks->values, values);
    EXPECT_EQ(breaks->largest, largest);
  }
}

// One bad token rejects the whole text: "5 ten 15" doesn't become 5 and 15.
TEST(BreakValues, TextWithoutNumbersOrWithAWordHasNone) {
  for (const std::wstring_view text : {L"", L"   ", L"[]", L"5 ten 15", L"[5;10]", L"5 nan", L"inf", L"[5,-nan]"}) {
    EXPECT_FALSE(ParseBreakValues(text)) << text.data();
  }
}

TEST(BreakValues, DefaultsFollowTheImpedanceUnit) {
  EXPECT_EQ(GetDefaultBreaksForUnits(21), (std::vector<double>{5, 10, 15}));
  EXPECT_EQ(GetDefaultBreaksForUnits(9), (std::vector<double>{1000, 2000, 5000}));
  EXPECT_EQ(GetDefaultBreaksForUnits(20), (std::vector<double>{300, 600, 900}));
  // Any unit without its own list gets this one.
  for (const int32_t other : {0, 5, 10, 30, -1, 24})
    EXPECT_EQ(GetDefaultBreaksForUnits(other), (std::vector<double>{1, 2, 5}));
}

TEST(BreakValues, TheLargestDefaultIsZeroWithoutAPositiveOneAndNoneWithoutAny) {
  EXPECT_EQ(GetLargestDefaultBreak(std::vector<double>{5, 15, 10, 15}), 15);
  EXPECT_EQ(GetLargestDefaultBreak(std::vector<double>{0, -5}), 0);
  try {
    // An empty list throws, unlike one without positive values.
    GetLargestDefaultBreak({});
    ADD_FAILURE() << "no breaks";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), sa_error::kInvalidBreaks);
  }
}

}  // namespace
}  // namespace kovu::sa
