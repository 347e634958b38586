/*
 * Exercises the heap of double keys against a standard multiset, through growth from several
 * capacities and through an allocation that fails. Values are mostly payload here: order is
 * checked by key, since equal keys may come out in any order among themselves. The last test
 * covers the point comparison that is handed to qsort.
 */
#include "travexor/base/double_key_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace kovu {
namespace {

// Empties the heap it is given, so callers read Size or Top before calling it. Key and value are
// copied out before PopMin changes the top.
std::vector<std::pair<double, int64_t>> PopAll(DoubleKeyHeap& heap) {
  std::vector<std::pair<double, int64_t>> popped;
  while (!heap.Empty()) {
    popped.emplace_back(heap.Top().key, heap.Top().value);
    heap.PopMin();
  }
  return popped;
}

TEST(DoubleKeyHeap, PopsByKeyAndKeepsAnEqualKeyBelowTheTop) {
  DoubleKeyHeap heap;
  heap.Init(8);
  for (const double key : {5.0, 3.0, 3.0, 7.0}) heap.Push(key, static_cast<int64_t>(key * 10));
  // The second 3 stays below the first.
  EXPECT_EQ(heap.Top().value, 30);
  std::vector<double> keys;
  for (const auto& [key, value] : PopAll(heap)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<double>{3, 3, 5, 7}));
  EXPECT_EQ(heap.PushCount(), 4);
}

// A pool made for one entry, or for none, still takes as many as are pushed.
TEST(DoubleKeyHeap, GrowsFromAnyCapacityAndPopsInOrderAsEntriesComeAndGo) {
  for (const int32_t capacity : {0, 1, 2, 5, 64}) {
    SCOPED_TRACE(capacity);
    // Seeding with the capacity makes a failing run repeatable.
    std::mt19937 random(capacity);
    std::uniform_int_distribution<int> key(0, 40);  // many equal keys
    DoubleKeyHeap heap;
    heap.Init(capacity);
    std::multiset<double> held;
    for (int round = 0; round < 3000; ++round) {
      // Two rounds in three push on average, so about a thousand entries pile up over 3000 rounds
      // and even the pool of 64 has to grow.
      if (held.empty() || random() % 3 != 0) {
        // Quarters are exact in binary, so the keys can be compared with plain equality.
        const double k = key(random) / 4.0;
        heap.Push(k, round);
        held.insert(k);
      } else {
        ASSERT_EQ(heap.Top().key, *held.begin());
        heap.PopMin();
        // Erasing by iterator removes a single entry; erasing by key would drop each equal key and
        // put the two containers out of step.
        held.erase(held.begin());
      }
      ASSERT_EQ(heap.Size(), static_cast<int32_t>(held.size()));
    }
    std::vector<std::pair<double, int64_t>> rest = PopAll(heap);
    EXPECT_TRUE(std::ranges::is_sorted(rest, {}, &std::pair<double, int64_t>::first));
    EXPECT_EQ(rest.size(), held.size());
    EXPECT_EQ(heap.InitialCapacity(), capacity);
  }
}

/// Refuses to allocate more than `kLimit` elements at a time.
template <class T>
struct SmallAllocator {
  using value_type = T;
  static constexpr size_t kLimit = 4;
  SmallAllocator() = default;
  // Containers rebind an allocator to other element types, which needs this converting
  // constructor.
  template <class U>
  SmallAllocator(const SmallAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count > kLimit) throw std::bad_alloc();
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* pointer, size_t count) { std::allocator<T>().deallocate(pointer, count); }
  bool operator==(const SmallAllocator&) const = default;
};

TEST(DoubleKeyHeap, AGrowthThatFailsIsOutOfMemoryAndLeavesTheHeapAsItWas) {
  BasicDoubleKeyHeap<SmallAllocator> heap;
  heap.Init(2);
  for (const double key : {4.0, 1.0, 3.0, 2.0}) heap.Push(key, static_cast<int64_t>(key));  // grows to four
  try {
    // A key of 0 would become the new top, so a half-finished push would show in the keys popped
    // below. A fifth entry needs more than the four elements the allocator grants.
    heap.Push(0, 0);
    FAIL() << "grew past what the allocator gives";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_OUTOFMEMORY);
  }
  EXPECT_EQ(heap.Size(), 4);
  std::vector<double> keys;
  while (!heap.Empty()) {
    keys.push_back(heap.Top().key);
    heap.PopMin();
  }
  EXPECT_EQ(keys, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_THROW(heap.Init(5), HrException);
  EXPECT_TRUE(heap.Empty());
}

TEST(ComparePointsXYZ, OrdersByXThenYExactlyAndByZWithinATolerance) {
  using Point = std::array<double, 3>;
  // The z tolerance lies between 1e-14, which counts as equal, and 1e-12, which does not. For x
  // even a difference of 1e-15 decides.
  const std::vector<std::tuple<Point, Point, int>> cases{
      {{0, 0, 1e-14}, {0, 0, 0}, 0},      {{0, 0, 1e-12}, {0, 0, 0}, 1}, {{0, 0, 0}, {0, 0, 1e-12}, -1},
      {{1, 0, 0}, {1 + 1e-15, 0, 0}, -1}, {{0, 2, 0}, {0, 1, 5}, 1},     {{-1, 9, 9}, {0, 0, 0}, -1},
  };
  for (const auto& [a, b, expected] : cases) EXPECT_EQ(ComparePointsXYZ(a.data(), b.data()), expected);

  std::vector<Point> points{{2, 1, 0}, {1, 5, 3}, {1, 5, 1}, {1, 2, 9}, {0, 7, 7}};
  std::qsort(points.data(), points.size(), sizeof(Point), ComparePointsXYZ);
  EXPECT_EQ(points, (std::vector<Point>{{0, 7, 7}, {1, 2, 9}, {1, 5, 1}, {1, 5, 3}, {2, 1, 0}}));
}

}  // namespace
}  // namespace kovu
