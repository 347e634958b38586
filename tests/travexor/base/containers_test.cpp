/*
 * Checks the base containers in two ways. Some tests run random operations on a container and on
 * its standard counterpart side by side and compare the results as they go. The others pin exact
 * behaviour, such as capacities, orders of iteration, addresses and numbers of blocks, so a change
 * to growth or placement shows up here even where the contents stay right. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "travexor/base/base_array.h"
#include "travexor/base/bitmap.h"
#include "travexor/base/block_pool.h"
#include "travexor/base/paged_array.h"
#include "travexor/base/paged_record_array.h"
#include "travexor/base/paged_sparse_array.h"
#include "travexor/base/simple_array.h"
#include "travexor/base/skip_list.h"
#include "travexor/base/string_hash_map.h"

namespace kovu {
namespace {

using Pair = std::pair<int, int>;

TEST(BaseArray, AgreesWithVector) {
  RandomGenerator random;
  BaseArray<int> array;
  std::vector<int> expected;
  for (int step = 0; step < 6000; ++step) {
    // Four of five steps add in the first half, which grows the array to about 1800 elements; the
    // second half reverses the odds and shrinks it again. An empty array has nothing to remove, so
    // it adds.
    const bool adds = expected.empty() || random.Uniform() < (step < 3000 ? 0.8 : 0.2);
    // -1 stands for the end: Insert appends and Remove takes the last element. Insert also accepts
    // the count itself as an index, Remove does not.
    const int index = random.Integer(-1, array.Count() - (adds ? 0 : 1));
    if (adds) {
      array.Insert(step, index);
      expected.insert(index < 0 ? expected.end() : expected.begin() + index, step);
    } else {
      array.Remove(index);
      expected.erase(index < 0 ? expected.end() - 1 : expected.begin() + index);
    }
    ASSERT_TRUE(std::ranges::equal(array, expected));
  }
  EXPECT_THROW(array.Insert(0, array.Count() + 1), std::out_of_range);
  EXPECT_THROW(array.Remove(array.Count()), std::out_of_range);
}

TEST(BaseArray, GrowsByHalfAndShrinks) {
  BaseArray<int64_t> array;
  std::set<size_t> reserves;
  for (int i = 0; i < 51; ++i) {
    array.Add(i);
    reserves.insert(array.capacity());
  }
  // From 8 on, each step is the count then needed times one and a half, rounded down: the 9th
  // element gives 13, the 14th 21, the 22nd 33 and the 34th 51, which holds all 51.
  EXPECT_EQ(reserves, (std::set<size_t>{8, 13, 21, 33, 51}));
  ASSERT_TRUE(array.SetSize(1000));
  array.SetCount(500);
  // Leaves 499 elements in a reserve of 1000, and the removal cuts that reserve to 512.
  array.Remove(0);
  EXPECT_EQ(array.capacity(), 512u);
  EXPECT_FALSE(array.SetSize(-1));
  EXPECT_EQ(BaseArray<int64_t>(100).capacity(), 104u);
  // 2^28 elements of 8 bytes are 2^31 bytes, one more than a signed 32-bit size can hold.
  EXPECT_THROW(BaseArray<int64_t>(1u << 28), std::out_of_range);
}

template <class Table, class MakeKey>
void ExpectAgreesWithMap(MakeKey make_key) {
  RandomGenerator random;
  Table table;
  std::map<typename Table::key_type, int> expected;
  for (int step = 0; step < 20000; ++step) {
    // About 3000 keys over 20000 steps, so updates and removals often hit a key that is present.
    const auto key = make_key(random.Integer(0, 3000));
    ASSERT_EQ(table.contains(key), expected.contains(key));
    if (random.Uniform() < 0.7) {
      // The table returns true when the key was already there, the opposite of the flag from
      // insert_or_assign.
      ASSERT_EQ(table.InsertOrUpdate(key, step), !expected.insert_or_assign(key, step).second);
    } else {
      ASSERT_EQ(table.erase(key), expected.erase(key));
    }
  }
  EXPECT_EQ(table.size(), expected.size());
  // Copying into a map takes the order of iteration out of the comparison. A key listed twice
  // would vanish in the copy, but the size check above counts it.
  EXPECT_EQ(decltype(expected)(table.begin(), table.end()), expected);
}

TEST(ChainedMap, AgreesWithMap) {
  ExpectAgreesWithMap<ChainedHashTable<int>>([](int n) { return static_cast<uint32_t>(n * 7); });
  ExpectAgreesWithMap<StringHashMap<int>>([](int n) { return std::to_wstring(n); });
}

TEST(ChainedMap, KeepsItsOrderOfIteration) {
  ChainedHashTable<int> table;
  const auto keys = [&] {
    std::vector<uint32_t> order;
    for (const auto& [key, value] : table) order.push_back(key);
    return order;
  };
  // The right side of an assignment is evaluated first, so 32 goes in before 47.
  table[47] = table[32] = 0;
  EXPECT_EQ(keys(), (std::vector<uint32_t>{32, 47}));
  table[40] = 0;  // Grows to 7 buckets, which reverses the run.
  table[7 * 16] = 0;
  EXPECT_EQ(keys(), (std::vector<uint32_t>{112, 40, 47, 32}));
  EXPECT_EQ(table.bucket_count(), 7u);
  // The fifth key takes the table from 7 buckets to 11.
  table[1] = 0;
  EXPECT_EQ(table.bucket_count(), 11u);
  EXPECT_EQ(ChainedHashTable<int>(4096).bucket_count(), 6143u);
  // The hash runs over UTF-16 units, so the emoji counts as its surrogates D83D and DE00 even
  // where wchar_t has 32 bits.
  EXPECT_EQ(StringKeys::Hash(L"a\U0001F600"), ('a' * 37u + 0xD83D) * 37 + 0xDE00);
}

TEST(BlockPool, ReusesSlotsAndBlocks) {
  BlockPool pool(8);
  std::set<void*> slots;
  // 32766 slots of 8 bytes, 262128 bytes, fit in one block; the next slot needs a second. The set
  // would come out smaller if a slot were handed out twice.
  for (int i = 0; i < 32766; ++i) slots.insert(pool.Allocate());
  EXPECT_EQ(slots.size(), 32766u);
  EXPECT_EQ(pool.blocks_in_use(), 1);
  void* in_second_block = pool.Allocate();
  pool.Free(*slots.begin());
  EXPECT_EQ(pool.Allocate(), *slots.begin());
  // After recycling, the freed slots of the second block serve again: the same address returns and
  // the peak stays at two blocks.
  pool.Recycle();
  EXPECT_EQ(pool.Allocate(), in_second_block);
  EXPECT_EQ(pool.peak_blocks(), 2);
}

TEST(BlockPool, StopsAtTheWorkingSetLimit) {
  // The limit applies to the memory of the whole process, which already exceeds one block and a
  // byte, so Allocate returns null. The second pool leaves 64 MiB of room above the current use.
  EXPECT_EQ(BlockPool(8, BlockPool::kBlockBytes + 1).Allocate(), nullptr);
  EXPECT_NE(BlockPool(8, WorkingSetSize() + (1 << 26)).Allocate(), nullptr);
}

TEST(PagedArrays, SortAndSearchAsTheStandardLibraryDoes) {
  // The three ranges give values that are all equal, values with many duplicates and values that
  // are mostly distinct.
  for (const int largest : {0, 50, 100000}) {
    RandomGenerator random;
    PagedArray<int> array;
    PagedRecordArray<int> records;
    std::vector<int> expected(2500);
    for (int& value : expected) {
      array.push_back(value = random.Integer(0, largest));
      records.Set(records.Count(), value);
    }
    std::ranges::sort(expected);
    // Both bounds are inclusive, so 2499 is the last of the 2500 elements.
    array.Sort(0, 2499);
    records.Sort(0, 2499, std::minus());
    EXPECT_TRUE(std::ranges::equal(array, expected));
    EXPECT_TRUE(std::ranges::equal(records, expected));
    for (int key = -1; key < 300; ++key) {
      const int found = array.BinarySearch(key, 0, 2499);
      // Compares the value found, not its index, since any of several equal elements is a right
      // answer. Keys from -1 to 299 include some below and, for the small ranges, above all the
      // values.
      EXPECT_EQ(found >= 0 && array[found] == key, std::ranges::binary_search(expected, key));
    }
  }
}

TEST(PagedRecordArray, CopiesEqualRecordsOutwardsFromTheHit) {
  PagedRecordArray<Pair> records, equal, shared;
  for (const int key : {1, 2, 2, 2, 3}) records.push_back({key, records.Count()});
  shared.ShareFrom(records);
  // Clearing the sharing array must not take the records away: the search through it below still
  // finds them.
  shared.Clear();
  ASSERT_TRUE(shared.CopyEqualRange([](int key, Pair record) { return key - record.first; }, 2, equal));
  // The search over indexes 0 to 4 hits the middle, 2, first; the copy then goes down to 1 and
  // afterwards up to 3.
  EXPECT_TRUE(std::ranges::equal(equal, std::vector<Pair>{{2, 2}, {2, 1}, {2, 3}}));
  // An index outside the array gives a default record instead of an error.
  EXPECT_EQ(records.Get(-1), Pair());
  EXPECT_EQ(records.Get(5), Pair());
}

TEST(SimpleArray, KeepsElementsInPlaceAndReleasesLastFirst) {
  std::vector<int> released;
  SimpleArray<std::shared_ptr<void>> array;
  // A shared_ptr runs its deleter even for a null pointer, so each element reports its own
  // release.
  const auto add = [&](int i) { array.Add({nullptr, [&released, i](void*) { released.push_back(i); }}); };
  add(0);
  const auto* first = &array.Get(0);
  for (int i = 1; i < 40; ++i) add(i);
  // The address survives 39 more additions, so growth must not move elements.
  EXPECT_EQ(&array.Get(0), first);
  array.Clear();
  EXPECT_EQ(released.size(), 40u);
  EXPECT_TRUE(std::ranges::is_sorted(released, std::greater()));
}

TEST(SkipList, AgreesWithMultiset) {
  const auto by_first = [](const Pair& a, const Pair& b) { return a.first < b.first; };
  RandomGenerator random(5);
  SkipList<Pair, decltype(by_first)> list;
  std::set<Pair> expected;
  for (int step = 1; step < 20000; ++step) {
    // Later elements have the smaller second, since they go before their equals.
    const Pair element(random.Integer(0, 5000), -step);
    // The new element's second is below those of its equals in the set, so both searches land on
    // the first of the equals, or on the next greater element.
    const auto found = list.lower_bound(element);
    const auto wanted = expected.lower_bound(element);
    // Pair() can stand for the end because no element has a second of 0.
    ASSERT_EQ(found == list.end() ? Pair() : *found, wanted == expected.end() ? Pair() : *wanted);
    // Inserts on even steps alone, and takes the set's copy through the returned iterator, which
    // must point at the new element.
    if (step % 2 == 0) expected.insert(*list.Insert(element));
  }
  EXPECT_TRUE(std::ranges::equal(list, expected));
  EXPECT_EQ(list.find(Pair(-1, 0)), list.end());
}

TEST(SparsePointerArray, AgreesWithVectorAndReusesBlocks) {
  int target = 0;
  SparsePointerArray<int> array(5000);
  array.Set(1, &target);
  array.Set(1, nullptr);
  array.Set(4999, &target);
  array.Set(5000, &target);
  // Clearing index 1 empties its block, which then serves index 4999, so one block is created in
  // all. Index 5000 lies past the end: setting it does nothing, and the loop below expects null
  // there.
  EXPECT_EQ(array.blocks_created(), 1u);

  RandomGenerator random;
  std::vector<int*> expected(5001);
  expected[4999] = &target;
  for (int step = 0; step < 3000; ++step) {
    const int index = random.Integer(0, 7) * 700;
    array.Set(index, expected[index] = random.Integer(0, 1) ? &target : nullptr);
    for (int i = 0; i <= 5000; i += 100) ASSERT_EQ(array[i], expected[i]);
  }
}

TEST(Bitmap, CountsEachBitOnce) {
  NE::Bitmap bits(33);
  // Set returns whether the bit was set before, so the second call is true and the count stays 1.
  // Bit 33 is past the end and reads as clear.
  EXPECT_FALSE(bits.Set(32));
  EXPECT_TRUE(bits.Set(32));
  EXPECT_EQ(bits.count(), 1u);
  EXPECT_FALSE(bits.Test(33));
}

}  // namespace
}  // namespace kovu
