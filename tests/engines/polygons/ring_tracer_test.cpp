/*
 * Checks the tracing of rings round groups of cells and the filling of what they enclose, on small
 * sets drawn as text. A Drawing turns the text into a window and a set, RingTracer walks a ring
 * from a given start cell, and the fill functions work on the traced cells. Results are compared
 * with a second drawing by XorWith, where no cell left over means equal sets.
 */
#include "engines/polygons/ring_tracer.h"

#include <gtest/gtest.h>

#include <string>

namespace kovu {
namespace {

/// Cells drawn as text, the top line northmost; '#' is a member. Two empty cells of margin all round.
struct Drawing {
  // Needs at least one row, and rows of equal length, since the width is taken from the first. A
  // single "#" gives a window of 5 by 5 cells with the member at column 2, row 2.
  explicit Drawing(std::vector<std::string> drawn) : rows(std::move(drawn)) {
    const int64_t height = static_cast<int64_t>(rows.size()) + 4, width = static_cast<int64_t>(rows[0].size()) + 4;
    window = CellWindow(CellGrid{}, Envelope{0, 0, double(width - 1), double(height - 1)}, 0);
    set.Reset(window.CellCount());
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (rows[r][c] == '#') set.Add(Cell(static_cast<int64_t>(c), static_cast<int64_t>(r)));
      }
    }
  }
  int64_t Cell(int64_t column, int64_t row_from_top) const {
    // Text rows count down from the north and window rows up from the south, so the row is turned
    // over before the margin is added. With five rows drawn, Cell(4, 4) is column 6, row 2.
    return window.Local(column + 2, static_cast<int64_t>(rows.size()) - 1 - row_from_top + 2);
  }
  int64_t Highest() const {
    int64_t highest = -1;
    CellSetIterator walk(false);
    // Walks down from the end of the set, so the first member met is the highest one.
    walk.Start(set, set.Size());
    highest = walk.Next();
    return highest;
  }
  std::vector<std::string> rows;
  CellWindow window;
  CellSet set;
};

TEST(RingTracer, WalksRoundOneCellClockwise) {
  Drawing one({"#"});
  RingTracer tracer;
  tracer.TraceRing(one.set, one.window, one.Highest(), {.points = true});
  const Vertex nw = one.window.Corner(one.Highest(), 0, 1), ne = one.window.Corner(one.Highest(), 1, 1);
  const Vertex se = one.window.Corner(one.Highest(), 1, 0), sw = one.window.Corner(one.Highest(), 0, 0);
  // The ring is closed, so one cell gives five points, with the north-west corner both first and
  // last.
  EXPECT_EQ(tracer.Points(), (std::vector<Vertex>{nw, ne, se, sw, nw}));
}

TEST(RingTracer, CellsTouchingAtACornerMakeOneRing) {
  Drawing diagonal({"#.", ".#"});
  RingTracer tracer;
  tracer.TraceRing(diagonal.set, diagonal.window, diagonal.Highest(), {.visited = true});
  std::vector<int64_t> ring = tracer.Cells();
  // A ring may pass the same cell more than once, so repeats are dropped before counting. Two
  // cells left means that the walk crossed the shared corner.
  std::sort(ring.begin(), ring.end());
  ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
  EXPECT_EQ(ring.size(), 2u);
}

TEST(RingTracer, FillsHolesButNotTheCornersOutside) {
  const struct {
    std::vector<std::string> drawn, filled;
  } cases[] = {
      {{"####", "#..#", "#..#", "####"}, {"####", "####", "####", "####"}},
      {{"#...", "#...", "####"}, {"#...", "#...", "####"}},
      {{"#.#", "#.#", "###"}, {"#.#", "#.#", "###"}},
  };
  for (const auto& [drawn, filled] : cases) {
    Drawing ours(drawn);
    const Drawing expected(filled);
    RingTracer tracer;
    tracer.TraceRing(ours.set, ours.window, ours.Highest(), {.visited = true});
    std::vector<int64_t> ring = tracer.Cells();
    FillRingInterior(ours.set, ring, tracer.Visited(), true);
    CellSet difference(ours.set);
    difference.XorWith(expected.set);
    EXPECT_EQ(difference.Count(), 0) << drawn[0];
  }
}

TEST(RingTracer, FillHighestRingKeepsOtherPartsUnfilled) {
  Drawing two({"###....", "#.#....", "###.###", "....#.#", "....###"});
  std::vector<int64_t> cells;
  CellSetIterator walk;
  // Starts before cell 0 and walks upwards, so the list is in ascending order.
  walk.Start(two.set, -1);
  for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) cells.push_back(cell);
  RingTracer tracer;
  FillHighestRing(two.set, cells, two.window, tracer);
  EXPECT_TRUE(two.set.Contains(two.Cell(1, 1)));   // the hole of the upper block, which holds the highest cell
  EXPECT_FALSE(two.set.Contains(two.Cell(5, 3)));  // the lower block's stays open
  // A cell of the lower block is still a member: the other part is left unfilled but not removed.
  EXPECT_TRUE(two.set.Contains(two.Cell(4, 4)));
}

TEST(RingTracer, FillRingsFillsEveryListsRingAndNothingElse) {
  Drawing two({"###....", "#.#....", "###.###", "....#.#", "....###"});
  const Drawing filled({"###....", "###....", "###.###", "....###", "....###"});
  // The rings of the two blocks, as a trace leaves them; the set starts with a stray cell that must go.
  std::vector<std::vector<int64_t>> rings;
  RingTracer tracer;
  // Each start is the north-east cell of its block, which is the block's highest.
  for (const int64_t start : {two.Cell(2, 0), two.Cell(6, 2)}) {
    tracer.TraceRing(two.set, two.window, start, {});
    rings.push_back(tracer.Cells());
  }
  CellSet set;
  set.Reset(two.window.CellCount());
  set.Add(two.Cell(0, 4));
  FillRings(set, rings, two.window);
  CellSet difference(set);
  difference.XorWith(filled.set);
  EXPECT_EQ(difference.Count(), 0);
  for (const std::vector<int64_t>& ring : rings) EXPECT_TRUE(std::is_sorted(ring.begin(), ring.end()));
  // Cell numbers grow from south to north and from west to east, so a sorted ring begins with the
  // block's south-west cell.
  EXPECT_EQ(rings[1].front(), two.Cell(4, 4));
}

}  // namespace
}  // namespace kovu
