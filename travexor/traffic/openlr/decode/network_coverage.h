#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/com/ref.h"
#include "platform/geometry/envelope.h"
#include "platform/network/coverage_bitmap.h"
#include "travexor/traffic/openlr/decode/line_location.h"

namespace kovu {
class NetworkDataset;
class SpatialReference;
}  // namespace kovu

namespace kovu::openlr {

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

/// The raster of a network: the stored bitmap when `stored` is one, none of the extent covered when it has a stored
/// bitmap's length but counts that do not fit, else the whole extent covered. Nothing for a network without extent or
/// spatial reference.
std::optional<CoverageRaster> BuildCoverageRaster(const NetworkDataset& network, std::span<const uint8_t> stored = {});

/// Whether the box of the location's points overlaps the extent (boundaries included) and, with a raster, a covered
/// cell.
bool IsCovered(NetworkCoverage& coverage, const LineLocation& location);

}  // namespace kovu::openlr
