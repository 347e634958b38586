/*
 * Keeps a grid of covered cells as bits in a byte array, with the row and column counts in its
 * last two bytes. ForExtent and FromBytes fix those counts; Set, Test and MarkCurve then read them
 * to place a cell. No grid may have more than kCells cells, or its bits would run into the counts.
 */
#include "platform/network/coverage_bitmap.h"

#include <algorithm>
#include <cmath>

namespace kovu {
namespace {

constexpr int64_t kMostPerSide = 255;
constexpr uint8_t kSquareSide = 100;

}  // namespace

CoverageBitmap::CoverageBitmap() {
  bytes_[kCells / 8] = kSquareSide;
  bytes_[kCells / 8 + 1] = kSquareSide;
}

CoverageBitmap CoverageBitmap::ForExtent(double width, double height) {
  CoverageBitmap bitmap;
  if (width == 0 || height == 0 || !std::isfinite(width) || !std::isfinite(height)) return bitmap;
  const double ratio = std::abs(height / width);
  const double longer_by = ratio < 1 ? 1 / ratio : ratio;
  // The counts are kept in a byte each, which an extent more than 6.25 times longer than wide would overflow.
  const int64_t shorter = std::clamp<int64_t>(static_cast<int64_t>(std::sqrt(kCells / longer_by)), 1, kMostPerSide);
  // Rounding down keeps the product within kCells. For an extent 200 wide and 100 high, shorter is
  // 70 (the root of 5,000) and longer 10,000 / 70 = 142: 70 rows by 142 columns.
  const int64_t longer = std::clamp<int64_t>(static_cast<int64_t>(kCells) / shorter, 1, kMostPerSide);
  bitmap.bytes_[kCells / 8] = static_cast<uint8_t>(ratio >= 1 ? longer : shorter);
  bitmap.bytes_[kCells / 8 + 1] = static_cast<uint8_t>(ratio >= 1 ? shorter : longer);
  return bitmap;
}

std::optional<CoverageBitmap> CoverageBitmap::FromBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != kBytes) return std::nullopt;
  CoverageBitmap bitmap;
  std::ranges::copy(bytes, bitmap.bytes_.begin());
  // Zero counts would make MarkCurve divide by zero, and too many cells would let Set write over
  // the counts.
  if (bitmap.rows() == 0 || bitmap.cols() == 0 || bitmap.rows() * bitmap.cols() > kCells) return std::nullopt;
  return bitmap;
}

void CoverageBitmap::Set(int64_t row, int64_t col) {
  if (row < 0 || col < 0 || row >= rows() || col >= cols()) return;
  const size_t cell = static_cast<size_t>(row * cols() + col);
  bytes_[cell >> 3] |= static_cast<uint8_t>(1u << (cell & 7));
}

bool CoverageBitmap::Test(int64_t row, int64_t col) const {
  if (row < 0 || col < 0 || row >= rows() || col >= cols()) return false;
  const size_t cell = static_cast<size_t>(row * cols() + col);
  return (bytes_[cell >> 3] >> (cell & 7)) & 1;
}

void CoverageBitmap::Clear() { std::fill(bytes_.begin(), bytes_.begin() + kCells / 8, uint8_t{0}); }

bool CoverageBitmap::Meets(const CoverageBitmap& other) const {
  if (rows() != other.rows() || cols() != other.cols()) return false;
  // Leaves out the count bytes, which are equal here and would always share a bit.
  for (size_t i = 0; i < kCells / 8; ++i) {
    if (bytes_[i] & other.bytes_[i]) return true;
  }
  return false;
}

void MarkCurve(const Envelope& extent, CurveView curve, CoverageBitmap& bitmap) {
  if (extent.IsEmpty()) return;
  const double cell_width = extent.Width() / bitmap.cols();
  const double cell_height = extent.Height() / bitmap.rows();
  const auto column = [&](double x) { return cell_width > 0 ? (x - extent.xmin) / cell_width : 0.0; };
  // Rows count down from the north edge. An extent without height puts everything in row 0.
  const auto row = [&](double y) { return cell_height > 0 ? (extent.ymax - y) / cell_height : 0.0; };
  // Clamped, so that the east and south edges of the extent fall into the last cells rather than beyond them.
  const auto mark = [&](double c, double r) {
    bitmap.Set(std::clamp<int64_t>(static_cast<int64_t>(r), 0, bitmap.rows() - 1),
               std::clamp<int64_t>(static_cast<int64_t>(c), 0, bitmap.cols() - 1));
  };
  curve.ForEachSegment([&](const Vertex& from, const Vertex& to) {
    const double c0 = column(from.x), r0 = row(from.y), c1 = column(to.x), r1 = row(to.y);
    // Steps of a quarter cell meet every cell that the segment crosses but for clipped corners.
    const int64_t steps = std::min<int64_t>(
        4 * CoverageBitmap::kCells, static_cast<int64_t>(4 * std::max(std::abs(c1 - c0), std::abs(r1 - r0))) + 1);
    // From column 2 to 4.5 at one height is 4 * 2.5 + 1 = 11 steps, so 12 points. The + 1 keeps
    // steps above zero for a segment of no length, which still marks its cell.
    for (int64_t step = 0; step <= steps; ++step) {
      const double t = static_cast<double>(step) / static_cast<double>(steps);
      mark(c0 + (c1 - c0) * t, r0 + (r1 - r0) * t);
    }
  });
}

}  // namespace kovu
