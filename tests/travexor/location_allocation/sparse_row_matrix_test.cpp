/*
 * Exercises a matrix that keeps each row either as a dense run of values or as single cells, and
 * that answers for everything else from a row default or, failing that, a matrix default. The
 * tests write rows and cells, then compare the values read back with the number of cells kept,
 * since the choice of layout must not show in the values.
 */
#include "travexor/location_allocation/sparse_row_matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovu::location_allocation {
namespace {

using Cells = std::vector<SparseRowMatrix::Cell>;

Cells ThreeValues(int32_t low, int32_t high) { return {{low, 1.0}, {(low + high) / 2, 2.0}, {high, 3.0}}; }

TEST(SparseRowMatrix, KeepsARowDenseOrSparseByItsSpan) {
  SparseRowMatrix matrix;
  // 2 x 3 / 1.667 gives 3, plus 9 is 12: above a span of 10, below one of 100.
  matrix.SetRow(0, ThreeValues(10, 20));
  matrix.SetRow(1, ThreeValues(10, 110));
  int32_t first = 0;
  // A dense row holds its whole span, 10 to 20 inclusive, gaps as well.
  EXPECT_EQ(matrix.DenseValues(0, first).size(), 11u);
  EXPECT_EQ(first, 10);
  EXPECT_TRUE(matrix.DenseValues(1, first).empty());
  EXPECT_EQ(matrix.HeldCells(), 11u + 3u);
  for (uint32_t row : {0u, 1u}) {
    // The gaps of the dense row are not reported as stored cells, so both layouts look alike to a
    // caller.
    EXPECT_EQ(matrix.StoredCells(row).size(), 3u);
    EXPECT_EQ(matrix.Value(row, 10), 1.0);
    EXPECT_EQ(matrix.Value(row, 11), 0.0);
  }
}

TEST(SparseRowMatrix, StoresOnlyWhatDiffersFromTheRowDefault) {
  SparseRowMatrix matrix;
  matrix.ReplaceMatrixDefault(5.0);
  matrix.SetRowDefault(3, 7.0);
  // Two of the three cells equal the row default of 7 and are dropped.
  matrix.SetRow(3, Cells{{0, 7.0}, {1, 2.0}, {4, 7.0}});
  EXPECT_EQ(matrix.StoredCells(3).size(), 1u);
  EXPECT_EQ(matrix.Value(3, 0), 7.0);
  EXPECT_EQ(matrix.Value(9, 0), 5.0);
  // Writing the default over a stored cell removes it; writing it where nothing is stored, as
  // below, adds nothing.
  matrix.SetCell(3, 1, 7.0);
  EXPECT_TRUE(matrix.StoredCells(3).empty());
  matrix.SetCell(3, 2, 7.0);
  EXPECT_TRUE(matrix.StoredCells(3).empty());
  // Row 8 was not set and reads the matrix default. The width of five comes from column 4 of row
  // 3, although that cell was dropped as a default.
  EXPECT_EQ(matrix.AllColumns(8), std::vector<double>(5, 5.0));
}

TEST(SparseRowMatrix, ASecondSetRowReplacesTheFirst) {
  SparseRowMatrix matrix;
  matrix.SetRow(0, Cells{{1, 1.0}, {2, 2.0}});
  matrix.SetRow(0, Cells{{3, 3.0}});
  ASSERT_EQ(matrix.StoredCells(0).size(), 1u);
  EXPECT_EQ(matrix.Value(0, 1), 0.0);
  matrix.SetRowDefault(0, 4.0);
  // Removing a row clears its cells but leaves its default in force.
  matrix.RemoveRow(0);
  EXPECT_TRUE(matrix.StoredCells(0).empty());
  EXPECT_EQ(matrix.RowDefault(0), 4.0);
}

TEST(SparseRowMatrix, DenseRowsFollowANewMatrixDefault) {
  SparseRowMatrix matrix;
  matrix.SetRow(0, Cells{{0, 1.0}, {2, 3.0}});
  // Column 1 is a gap inside a dense row that was laid out under the old default. It has to read
  // as the new one, while the values set at columns 0 and 2 stay.
  matrix.ReplaceMatrixDefault(9.0);
  EXPECT_EQ(matrix.Value(0, 1), 9.0);
  EXPECT_EQ(matrix.AllColumns(0), (std::vector<double>{1.0, 9.0, 3.0}));
}

}  // namespace
}  // namespace kovu::location_allocation
