#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/geometry/curve.h"
#include "platform/geometry/envelope.h"

namespace kovu {

/// Which cells of a grid over a network's extent its streets pass through, so that a location elsewhere is known to
/// lie off the network before it is searched for. 10,000 cells at most, in the stored form that a build keeps beside
/// the graph: 1,250 bytes of bits, then the rows and the columns, one byte each. Row 0 lies along the north edge and
/// column 0 along the west edge; cell i = row * cols + col is bit i & 7 (the least significant first) of byte i >> 3.
/// Bits of no cell stay 0.
class CoverageBitmap {
 public:
  static constexpr size_t kCells = 10000;
  static constexpr size_t kBytes = kCells / 8 + 2;

  /// 100 rows by 100 columns, none covered.
  CoverageBitmap();

  /// The grid for an extent `width` by `height`: as near square cells as 10,000 of them give, each count within
  /// 1 to 255. An extent without width or height keeps 100 by 100.
  static CoverageBitmap ForExtent(double width, double height);
  /// Nothing for bytes of another length, or counts that do not fit.
  static std::optional<CoverageBitmap> FromBytes(std::span<const uint8_t> bytes);

  uint32_t rows() const { return bytes_[kCells / 8]; }
  uint32_t cols() const { return bytes_[kCells / 8 + 1]; }
  std::span<const uint8_t, kBytes> bytes() const { return bytes_; }

  /// Cells outside the grid, negative ones included, are passed over.
  void Set(int64_t row, int64_t col);
  bool Test(int64_t row, int64_t col) const;
  void Clear();
  /// Whether a cell is covered in both; never for grids of other sizes.
  bool Meets(const CoverageBitmap& other) const;

 private:
  std::array<uint8_t, kBytes> bytes_{};
};

/// The cells of a grid laid over `extent` that the segments of `curve`, in the extent's coordinates, pass through.
void MarkCurve(const Envelope& extent, CurveView curve, CoverageBitmap& bitmap);

}  // namespace kovu
