/*
 * Checks a packed tree of boxes against what follows from its input alone: each box held once,
 * parents that enclose their children, the order of the leaves and the answers to searches. Seeded
 * random boxes go into a BoxTree, whose levels are read back through NodeCount and Node, level 0
 * being the leaves. Two further tests build a second tree from the same boxes, reversed or while
 * no thread can start, and compare the leaves by ID.
 */
#include "platform/store/box_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

#include "tests/support/basics/no_new_threads.h"

namespace kovu::test {
namespace {

/// Boxes of up to 2 by 2 on a grid of whole numbers, so that many share their centre: the sort must still give each
/// its place.
std::vector<Box> RandomBoxes(size_t count, int side) {
  // Seeded by the count, so that equal arguments give equal boxes on every call.
  std::mt19937 random(static_cast<unsigned>(count));
  std::uniform_int_distribution<int> corner(0, side);
  std::uniform_int_distribution<int> size(0, 2);
  std::vector<Box> boxes;
  for (size_t n = 0; n < count; ++n) {
    const auto x = static_cast<float>(corner(random));
    const auto y = static_cast<float>(corner(random));
    boxes.push_back({static_cast<int64_t>(n) + 1, x, x + static_cast<float>(size(random)), y,
                     y + static_cast<float>(size(random))});
  }
  return boxes;
}

// Edges count: a box that only touches the envelope meets it.
bool Meets(const Box& box, const Envelope& envelope) {
  return box.xmax >= envelope.xmin && box.xmin <= envelope.xmax && box.ymax >= envelope.ymin &&
         box.ymin <= envelope.ymax;
}

bool Encloses(const Box& outer, const Box& inner) {
  return outer.xmin <= inner.xmin && outer.xmax >= inner.xmax && outer.ymin <= inner.ymin && outer.ymax >= inner.ymax;
}

// Sizes below and above the count that is sorted on several threads.
TEST(BoxTree, HoldsEachBoxOnceInTilesUnderBoxesThatEncloseItAndFindsWhatBruteForceFinds) {
  constexpr size_t kCapacity = 51;
  for (const size_t count : {size_t{1}, size_t{52}, size_t{3'000}, size_t{150'000}}) {
    SCOPED_TRACE(count);
    const int side = count < 1000 ? 20 : 400;
    const std::vector<Box> boxes = RandomBoxes(count, side);
    const BoxTree tree(boxes, kCapacity);

    std::vector<int64_t> held;
    for (size_t node = 0; node < tree.NodeCount(0); ++node) {
      for (const Box& box : tree.Node(0, node)) held.push_back(box.id);
    }
    std::ranges::sort(held);
    std::vector<int64_t> all(count);
    // The IDs 1 to count, as RandomBoxes gives them; a box lost or held twice makes the lists
    // differ.
    std::ranges::generate(all, [id = int64_t{0}]() mutable { return ++id; });
    EXPECT_EQ(held, all);

    for (size_t level = 1; level < tree.LevelCount(); ++level) {
      for (size_t node = 0; node < tree.NodeCount(level); ++node) {
        for (const Box& child : tree.Node(level, node)) {
          // Above the leaves an entry's ID is the index of its node one level down.
          for (const Box& entry : tree.Node(level - 1, static_cast<size_t>(child.id)))
            ASSERT_TRUE(Encloses(child, entry)) << level << " " << node;
        }
      }
    }
    EXPECT_EQ(tree.NodeCount(tree.LevelCount() - 1), 1u);

    // Sort-tile-recursive: the leaves come in vertical strips of about the square root of their count, left to right,
    // each from the bottom up.
    std::vector<Box> leaves;
    for (size_t node = 0; node < tree.NodeCount(0); ++node)
      std::ranges::copy(tree.Node(0, node), back_inserter(leaves));
    // Counted in boxes, not leaves: 59 leaves give ceil(7.68) = 8 leaves a strip, or 8 * 51 = 408
    // boxes.
    const auto strip = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(tree.NodeCount(0))))) * kCapacity;
    for (size_t first = 0; first < count; first += strip) {
      const std::span<const Box> here = std::span(leaves).subspan(first, std::min(strip, count - first));
      // The sum of the two edges is twice the centre, which sorts the same without halving.
      EXPECT_TRUE(std::ranges::is_sorted(here, {}, [](const Box& box) { return box.ymin + box.ymax; })) << first;
      // The last strip has no neighbour to its right, and the index below would pass the end.
      if (first + strip >= count) continue;
      const auto x = [](const Box& box) { return box.xmin + box.xmax; };
      // Equal is allowed, since boxes that share a centre may fall on both sides of a strip's
      // border.
      EXPECT_LE(x(std::ranges::max(here, {}, x)), x(leaves[first + strip])) << first;
    }

    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(-2, side + 2);
    for (int search = 0; search < 40; ++search) {
      const double x = anywhere(random);
      const double y = anywhere(random);
      const Envelope envelope{x, y, x + side / 20.0, y + side / 30.0};
      std::vector<int64_t> found;
      tree.Search(envelope, found);
      // The tree finds boxes in its own order, while the expected IDs rise with the input.
      std::ranges::sort(found);
      std::vector<int64_t> expected;
      for (const Box& box : boxes) {
        if (Meets(box, envelope)) expected.push_back(box.id);
      }
      ASSERT_EQ(found, expected) << search;
    }
  }
}

// Many boxes share a centre, so the leaves can agree only if such ties are settled without regard
// to the place in the input.
TEST(BoxTree, IsBuiltTheSameFromTheSameBoxesInAnyOrder) {
  std::vector<Box> boxes = RandomBoxes(120'000, 300);
  const BoxTree tree(boxes, 51);
  std::ranges::reverse(boxes);
  const BoxTree again(boxes, 51);
  ASSERT_EQ(tree.NodeCount(0), again.NodeCount(0));
  for (size_t node = 0; node < tree.NodeCount(0); ++node) {
    ASSERT_TRUE(std::ranges::equal(tree.Node(0, node), again.Node(0, node), {}, &Box::id, &Box::id)) << node;
  }
}

// As under a tight memory limit: the sorts of the other threads run on this one.
TEST(BoxTree, IsBuiltTheSameWhereNoThreadCanStart) {
  const std::vector<Box> boxes = RandomBoxes(120'000, 300);
  const BoxTree tree(boxes, 51);
  // The lambda ends the guard's life as soon as the second tree is built.
  const BoxTree alone = [&] {
    const NoNewThreads no_threads;
    return BoxTree(boxes, 51);
  }();
  ASSERT_EQ(tree.NodeCount(0), alone.NodeCount(0));
  for (size_t node = 0; node < tree.NodeCount(0); ++node) {
    ASSERT_TRUE(std::ranges::equal(tree.Node(0, node), alone.Node(0, node), {}, &Box::id, &Box::id)) << node;
  }
}

}  // namespace
}  // namespace kovu::test
