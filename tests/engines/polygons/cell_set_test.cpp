/*
 * Pins down the behaviour of a bit-like cell set, a grid index over envelopes, the collection of
 * neighbouring cells, and two kinds of priority heap. The cell set tests that take a parameter run
 * once on flat and once on paged storage with the same expectations, so the two forms must stay
 * interchangeable. Sizes are built from the page size, so that members fall on both sides of a
 * page boundary. The other tests use small inputs whose results can be worked out by hand. No
 * state passes from one test to another.
 */
#include "engines/polygons/cell_set.h"

#include <gtest/gtest.h>

#include <limits>

#include "engines/polygons/element_grid_index.h"
#include "engines/polygons/neighbour_ring.h"
#include "engines/polygons/quad_heap.h"

namespace kovu {
namespace {

// Drains an iterator into a list; a negative cell marks the end. The start cell itself is left
// out, so a forward walk from 3 over {3, 97} gives only 97. With the default of -1 a walk covers
// the whole set in either direction.
std::vector<int64_t> Walk(const CellSet& set, bool forward, int64_t from = -1) {
  CellSetIterator walk(forward);
  walk.Start(set, from);
  std::vector<int64_t> cells;
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) cells.push_back(cell);
  return cells;
}

class BothForms : public testing::TestWithParam<bool> {
 protected:
  // The form is chosen before the size is set, because Reset may allocate for the whole size when
  // the set is flat.
  CellSet Sized(int64_t size) {
    CellSet set;
    set.SetPaged(GetParam());
    set.Reset(size);
    return set;
  }
};

TEST_P(BothForms, IgnoresCellsOutsideAndAddsRangesAcrossPages) {
  CellSet set = Sized(3 * CellSet::kPageCells);
  // Each of these five calls must change nothing. The offset leads from the last cell to Size(),
  // the range 9 to 3 is reversed, and the range ending at Size() is dropped whole rather than cut
  // to fit, since range ends are inclusive.
  set.Add(-1);
  set.Add(set.Size());
  set.AddOffsets(set.Size() - 1, {1});
  set.AddRange(9, 3);
  set.AddRange(0, set.Size());
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.First(), -1);

  set.AddRange(100, 2 * CellSet::kPageCells + 5);
  EXPECT_EQ(set.Count(), 2 * CellSet::kPageCells + 5 - 100 + 1);
  EXPECT_FALSE(set.Contains(99));
  EXPECT_TRUE(set.Contains(100));
  EXPECT_TRUE(set.Contains(CellSet::kPageCells + 77));
  EXPECT_TRUE(set.Contains(2 * CellSet::kPageCells + 5));
  EXPECT_FALSE(set.Contains(2 * CellSet::kPageCells + 6));
  EXPECT_EQ(set.First(), 100);
  set.AddRange(5, 5);
  EXPECT_EQ(set.First(), 5);
}

TEST_P(BothForms, ComplementsAndCombines) {
  CellSet set = Sized(CellSet::kPageCells + 1);
  // The last page holds a single valid cell, so a complement that filled the rest of that page
  // would make the count too large.
  set.Complement();
  EXPECT_EQ(set.Count(), CellSet::kPageCells + 1);
  CellSet other = Sized(CellSet::kPageCells + 1);
  other.AddList({0, 7, CellSet::kPageCells});
  set.Subtract(other);
  EXPECT_EQ(set.Count(), CellSet::kPageCells - 2);
  set.IntersectWith(other);
  EXPECT_EQ(set.Count(), 0);
  // The set is empty here, so the union makes it equal to the other set and the exclusive or
  // empties it again.
  set.UnionWith(other);
  set.XorWith(other);
  EXPECT_EQ(set.Count(), 0);
  set.Add(3);
  set.XorWith(other);
  EXPECT_EQ(Walk(set, true), (std::vector<int64_t>{0, 3, 7, CellSet::kPageCells}));
  EXPECT_EQ(Walk(set, false, set.Size()), (std::vector<int64_t>{CellSet::kPageCells, 7, 3, 0}));
  // A copy must own its cells in both forms: removing 3 from it leaves the source as it was.
  CellSet copy(set);
  copy.Remove(3);
  EXPECT_TRUE(set.Contains(3));
  EXPECT_FALSE(copy.Contains(3));
  // Numbers outside the set are dropped along with members: -1 and Size() go as invalid, 7 goes as
  // a member, and 4 stays.
  std::vector<int64_t> list{-1, 4, 7, set.Size()};
  set.KeepNonMembers(list);
  EXPECT_EQ(list, std::vector<int64_t>{4});
}

TEST_P(BothForms, AddsTheCellsNextToTheOtherSetsMembers) {
  // Members at the ends, on both sides of word boundaries and next to each other, in rows shorter and longer than a
  // word; the set keeps what it held.
  const struct {
    int64_t size, width;
    std::vector<int64_t> members;
  } cases[] = {
      {1, 1, {0}},
      {70, 7, {0, 31, 32, 69}},
      {1000, 37, {5, 6, 63, 64, 500, 999}},
      {CellSet::kPageCells + 3, 100, {CellSet::kPageCells - 1, CellSet::kPageCells + 2, 4000}},
  };
  for (const auto& [size, width, members] : cases) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    CellSet other = Sized(size), set = Sized(size);
    other.AddList(members);
    // A cell held beforehand, which must survive the call.
    set.Add(size / 2);
    set.AddNeighboursOf(other, width);
    // Checks every cell against a plain search of the cell itself and its eight offsets. Offsets
    // are applied to the cell number without regard to row ends, so neighbours wrap: with width 7,
    // cell 6 counts as next to member 0, because 6 + 1 - 7 = 0. Contains must answer false for
    // numbers outside the set.
    for (int64_t n = 0; n < size; ++n) {
      bool next = n == size / 2;
      for (const int64_t d :
           {int64_t{0}, int64_t{-1}, int64_t{1}, width - 1, width, width + 1, -width - 1, -width, 1 - width}) {
        next = next || other.Contains(n + d);
      }
      ASSERT_EQ(set.Contains(n), next) << n;
    }
    // Shifting members near the end must not leave a cell set past the size, nor a count that
    // differs from what a walk finds.
    EXPECT_FALSE(set.Contains(size));
    EXPECT_EQ(static_cast<int64_t>(Walk(set, true).size()), set.Count());
  }
}

INSTANTIATE_TEST_SUITE_P(CellSet, BothForms, testing::Bool(),
                         [](const auto& info) { return info.param ? "Paged" : "Flat"; });

TEST(CellSet, FlatWalkSkipsEmptyWordsBothWays) {
  CellSet set;
  set.Reset(100);
  set.AddList({3, 97});
  EXPECT_EQ(Walk(set, false), (std::vector<int64_t>{97, 3}));
  EXPECT_EQ(Walk(set, true, 3), std::vector<int64_t>{97});
}

TEST(CellSet, AFlatArrayThatCannotBeHadIsAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "The sanitizers' allocators end the program rather than fail an allocation.";
#endif
  CellSet set;
  set.Reset(100);
  set.Add(5);
  EXPECT_THROW(set.Reset(std::numeric_limits<int64_t>::max()), std::bad_alloc);
  CellSet paged;
  paged.SetPaged(true);
  paged.Reset(std::numeric_limits<int64_t>::max());  // pages come when they are needed
  paged.Add(int64_t{1} << 40);
  EXPECT_EQ(paged.Count(), 1);
}

TEST(CellSet, RunsAnswerMembershipOnly) {
  CellSet set;
  std::deque<CellSet::Span> runs{{20, 20}, {10, 12}, {5, 9}};
  // Runs may arrive unsorted. Ends are inclusive, so 5 to 9 and 10 to 12 touch and merge into 5 to
  // 12, while 20 stays apart.
  set.SetRuns(runs, 40);
  EXPECT_EQ(set.Runs(), (std::deque<CellSet::Span>{{5, 12}, {20, 20}}));
  EXPECT_TRUE(set.Contains(12));
  EXPECT_TRUE(set.Contains(20));
  EXPECT_FALSE(set.Contains(13));
  EXPECT_FALSE(set.Contains(4));
  // Cells held as runs are not counted, so a zero count does not mean that Contains is false
  // everywhere.
  EXPECT_EQ(set.Count(), 0);
}

TEST(ElementGridIndex, FilesEnvelopesUnderEveryCellTheyTouch) {
  ElementGridIndex index;
  index.Init({0, 0, 100, 50}, 10);
  index.Insert(7, {5, 5, 25, 15});
  index.Insert(8, {-30, 40, -20, 45});  // west of the extent: clamped onto column 0
  std::vector<uint32_t> found;
  // Element 7 lies in six cells, columns 0 to 2 by rows 0 to 1, yet is reported once.
  index.Query({0, 0, 100, 50}, found);
  EXPECT_EQ(found, (std::vector<uint32_t>{7, 8}));
  // Matches are by grid cell, not by exact overlap: element 8 is found in column 0, row 4, though
  // its envelope ends at x = -20. The previous results are replaced.
  index.Query({0, 41, 1, 42}, found);
  EXPECT_EQ(found, std::vector<uint32_t>{8});
  index.Query({60, 0, 70, 10}, found);
  EXPECT_TRUE(found.empty());
}

TEST(ElementGridIndex, AnswersOneCellAndNothingOutsideTheGrid) {
  ElementGridIndex index;
  index.Init({0, 0, 100, 50}, 10);
  EXPECT_EQ(index.Columns(), 11u);  // a coordinate on the east edge falls into the last column
  EXPECT_EQ(index.Rows(), 6u);
  index.Insert(3, {5, 5, 25, 15});  // three columns, two rows
  // Added in descending order to the last cell, to show that the answer comes back ascending.
  index.AddToCell(4, 10, 5);
  index.AddToCell(3, 10, 5);
  std::vector<uint32_t> found;
  index.QueryCell(2, 1, found);
  EXPECT_EQ(found, std::vector<uint32_t>{3});
  index.QueryCell(10, 5, found);
  EXPECT_EQ(found, (std::vector<uint32_t>{3, 4}));
  // The first two cells are outside the grid; the third is inside but empty, as the envelope ends
  // at x = 25, in column 2.
  for (const auto& [column, row] : {std::pair{0, -1}, std::pair{11, 0}, std::pair{3, 0}}) {
    index.QueryCell(column, row, found);
    EXPECT_TRUE(found.empty()) << column << " " << row;
  }
}

TEST(NeighbourRing, CollectsTheCellsOneStepAwayThatAreNotTaken) {
  constexpr int64_t w = 10;
  const NeighbourOffsets orthogonal{1, -1, w, -w};
  CellSet members, excluded;
  members.Reset(10 * w);
  excluded.Reset(10 * w);
  NeighbourRing ring;
  members.Add(w + 5);
  CollectNeighbours(ring, members, true, false, excluded, orthogonal);
  EXPECT_EQ(ring.cells, (std::vector<int64_t>{5, w + 4, w + 6, 2 * w + 5}));
  EXPECT_TRUE(ring.reached);

  // Side by side, each is the other's neighbour: the set form leaves both out, the list form keeps them.
  members.Add(w + 6);
  // Cell 6 would otherwise be collected as a neighbour of the new member 16.
  excluded.Add(6);
  ring.cells.clear();
  // The offsets decide which cells are reached, not the diagonal flag: it is set here, yet only
  // orthogonal neighbours appear.
  CollectNeighbours(ring, members, false, true, excluded, orthogonal);
  EXPECT_EQ(ring.cells, (std::vector<int64_t>{5, w + 4, w + 7, 2 * w + 5, 2 * w + 6}));
  EXPECT_TRUE(ring.diagonal);
  CollectNeighboursOfList(ring, {w + 5, w + 6}, false, false, excluded, orthogonal);
  EXPECT_EQ(ring.cells, (std::vector<int64_t>{5, w + 4, w + 5, w + 6, w + 7, 2 * w + 5, 2 * w + 6}));

  std::vector<int64_t> a{1, 3, 5, 7};
  // Works in place on ascending lists; 4 is not in the first list and has no effect.
  SortedDifference(a, {3, 4, 7});
  EXPECT_EQ(a, (std::vector<int64_t>{1, 5}));
}

TEST(QuadHeap, PairHeapsPopTheLeastPriorityAndOfEqualOnesTheLowestRank) {
  // The first argument is the value Pop returns once the heap is empty. The loop below stops on
  // its payload 0, so 0 must not be pushed as a payload.
  PairHeap<int> pairs({std::numeric_limits<double>::max(), 0}, 1);
  for (int value : {3, 1, 2}) pairs.Push({static_cast<double>(value), value});
  std::vector<int> order;
  for (auto entry = pairs.Pop(); entry.payload != 0; entry = pairs.Pop()) order.push_back(entry.payload);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // Entries hold priority, rank and payload. The 0.5 entry comes out first despite its rank of 9;
  // rank only settles the tie at 1.0, where 2 goes before 7.
  RankedPairHeap<int64_t> ranked({-1.0f, -1, -1}, 1);
  ranked.Push({1.0f, 7, 70});
  ranked.Push({1.0f, 2, 20});
  ranked.Push({0.5f, 9, 90});
  EXPECT_EQ(ranked.Pop().payload, 90);
  EXPECT_EQ(ranked.Pop().payload, 20);
  EXPECT_EQ(ranked.Pop().payload, 70);
  EXPECT_EQ(ranked.Pop().rank, -1);
}

TEST(QuadHeap, PopsLeastFirstAndTheEmptyValueAtTheEnd) {
  struct Less {
    bool operator()(const std::pair<float, int>& a, const std::pair<float, int>& b) const { return a < b; }
  };
  // The empty value orders before every real entry, yet must appear only when nothing is left.
  QuadHeap<std::pair<float, int>, Less> heap({-1.0f, -1}, 1);
  // Priorities are the remainders by 3, so 0, 3, 6 and 9 tie at 0 and come out by value, followed
  // by 1, 4, 7 and then 2, 5, 8.
  for (int value : {5, 3, 9, 1, 7, 2, 8, 6, 4, 0}) heap.Push({static_cast<float>(value % 3), value});
  std::vector<int> order;
  for (auto entry = heap.Pop(); entry.second >= 0; entry = heap.Pop()) order.push_back(entry.second);
  EXPECT_EQ(order, (std::vector<int>{0, 3, 6, 9, 1, 4, 7, 2, 5, 8}));
}

}  // namespace
}  // namespace kovu
