/*
 * Checks a table of marks kept apart by id, kind and level, and a sorted list held to a maximum
 * length, which is compared with a std::multiset after each insertion.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "travexor/search/random_level_index.h"

namespace kovu {
namespace {

TEST(RandomLevelIndex, KeepsKindsAndValuesApartUntilCleared) {
  RandomLevelIndex marks(10, 32769);
  for (const uint32_t edge : {7, 7, 32768}) marks.Mark(edge, ElementType::kEdge);
  marks.Mark(5, ElementType::kEdge, 3);
  EXPECT_TRUE(marks.IsMarked(32768, ElementType::kEdge) && marks.IsMarked(5, ElementType::kEdge, 3));
  EXPECT_FALSE(marks.IsMarked(7, ElementType::kJunction) || marks.IsMarked(5, ElementType::kEdge) ||
               marks.IsMarked(5, ElementType::kEdge, 2));
  // Edge 7 is marked twice but counts once, so 7, 32768 and 5 at level 3 make three.
  EXPECT_EQ(marks.EdgeMarkCount(), 3);
  marks.Clear();
  EXPECT_FALSE(marks.IsMarked(7, ElementType::kEdge) || marks.IsMarked(5, ElementType::kEdge, 3));
}

TEST(SkipList, ABoundedListKeepsTheLeast) {
  std::mt19937 random(1);
  SkipList<int> list;
  for (const size_t limit : {1, 7, 300}) {
    list.Clear();
    std::multiset<int> expected;
    for (int i = 0; i < 3000; ++i) {
      // With 3000 draws from 0 to 999 repeats are certain, and equal values must fill separate
      // places within the limit.
      list.InsertBounded(*expected.insert(random() % 1000), limit);
      if (expected.size() > limit) expected.erase(std::prev(expected.end()));
      ASSERT_EQ(list.SeekLast(), *expected.rbegin());
    }
    EXPECT_TRUE(std::ranges::equal(list, expected));
  }
}

}  // namespace
}  // namespace kovu
