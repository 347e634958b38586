#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/com/ref.h"
#include "platform/geometry/envelope.h"
#include "travexor/traffic/openlr/decode/line_location.h"

namespace kovu {
class NetworkDataset;
class SpatialReference;
}  // namespace kovu

namespace kovu::openlr {

/// Which cells of a grid over the network's extent hold network. Networks may store theirs in this form, 1252 bytes:
/// 10000 bits, then the row count and the column count. Cell (row, col) is bit row * cols + col, least significant bit
/// first; rows count from the north edge down and columns from the west edge east.
struct CoverageBitmap {
  static constexpr size_t kCells = 10000;
  static constexpr size_t kBytes = kCells / 8 + 2;

  std::array<uint8_t, kBytes> bytes{};

  CoverageBitmap() { SetDimensions(100, 100); }

  /// A stored buffer as it is; nothing unless it has exactly kBytes.
  static std::optional<CoverageBitmap> FromStored(std::span<const uint8_t> stored);

  uint32_t Rows() const { return bytes[kCells / 8]; }
  uint32_t Cols() const { return bytes[kCells / 8 + 1]; }
  void SetDimensions(uint32_t rows, uint32_t cols) {
    bytes[kCells / 8] = static_cast<uint8_t>(rows);
    bytes[kCells / 8 + 1] = static_cast<uint8_t>(cols);
  }
  /// Fits the grid to an extent's shape with at most 10000 cells; counts are kept within 1 to 255. A height or width
  /// of 0 leaves the dimensions as they are.
  void FitTo(double height, double width);

  /// Cells outside the grid are left alone.
  void Set(uint32_t row, uint32_t col);
  bool Test(uint32_t row, uint32_t col) const;
  void ClearCells() { std::fill(bytes.begin(), bytes.begin() + kCells / 8, uint8_t{0}); }
  bool Overlaps(const CoverageBitmap& other) const;
};

/// A bitmap of the network's cells over its extent in its own coordinates, and a second one to draw each tested box
/// into. One thread uses it.
class CoverageRaster {
 public:
  CoverageRaster(const Envelope& extent, Ref<const SpatialReference> network_reference, CoverageBitmap network);

  /// Every cell of the extent covered.
  static CoverageRaster Full(const Envelope& extent, Ref<const SpatialReference> network_reference);

  enum class Answer { kUnprojectable = 0, kCovered = 1, kNotCovered = 2 };
  /// A box in WGS 84 degrees.
  Answer Test(double west, double south, double east, double north);

  const CoverageBitmap& network_bitmap() const { return network_; }

 private:
  void Scan(const Envelope& box, CoverageBitmap& bitmap) const;

  Envelope extent_;
  Ref<const SpatialReference> reference_;
  bool is_wgs84_ = false;
  CoverageBitmap network_;
  CoverageBitmap test_;
};

/// A network's extent in WGS 84 degrees.
struct Wgs84Extent {
  double east = 0;
  double west = 0;
  double north = 0;
  double south = 0;
};

/// What a decoder knows of where the network lies: its extent and, when it could be built, its raster.
struct NetworkCoverage {
  Wgs84Extent extent;
  std::optional<CoverageRaster> raster;
};

/// Nothing when the extent cannot be taken to WGS 84.
std::optional<Wgs84Extent> NetworkExtentWgs84(const NetworkDataset& network);

/// The raster of a network: the stored bitmap when `stored` is one, else the whole extent covered. Nothing for a
/// network without extent or spatial reference.
std::optional<CoverageRaster> BuildCoverageRaster(const NetworkDataset& network, std::span<const uint8_t> stored = {});

/// Whether the box of the location's points overlaps the extent (boundaries included) and, with a raster, a covered
/// cell.
bool IsCovered(NetworkCoverage& coverage, const LineLocation& location);

}  // namespace kovu::openlr
