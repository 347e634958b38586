/*
 * Decides whether a location can lie on the network before any matching is spent on it. The box
 * around its points is first compared with the network's WGS 84 extent, then drawn into a bitmap
 * and tested against the bitmap of network cells. Both bitmaps take their grid from the same
 * network extent, which makes their cells comparable. Failed projections count as not covered in
 * the box test, and leave out the extent or raster when those are being built.
 */
#include "travexor/traffic/openlr/decode/network_coverage.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/projection.h"
#include "platform/geometry/simple_rasterizer.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"

namespace kovu::openlr {
namespace {

// A cell index as the grid truncates it, kept within the range of int.
int CellIndex(double value) { return static_cast<int>(std::clamp(value, -1e9, 1e9)); }

/// Sets the bits of the cells that the rasterizer hands on.
class BitmapCallback final : public Simple_rasterizer::Scan_callback {
 public:
  explicit BitmapCallback(CoverageBitmap& bitmap) : bitmap_(bitmap) {}

  void draw_scans(std::span<const Simple_rasterizer::Scan> scans) override {
    for (const Simple_rasterizer::Scan& scan : scans) {
      // Both end columns belong to the scan.
      for (int col = scan.first_column; col <= scan.last_column; ++col) {
        bitmap_.Set(scan.row, col);
      }
    }
  }

 private:
  CoverageBitmap& bitmap_;
};

}  // namespace

// The parameter has been moved from, so is_wgs84_ reads the member reference_. This relies on
// reference_ being declared before is_wgs84_.
CoverageRaster::CoverageRaster(const Envelope& extent, Ref<const SpatialReference> network_reference,
                               CoverageBitmap network)
    : extent_(extent),
      reference_(std::move(network_reference)),
      is_wgs84_(!NeedsProjection(reference_.get(), SpatialReference::Wgs84().get())),
      network_(network) {}

CoverageRaster CoverageRaster::Full(const Envelope& extent, Ref<const SpatialReference> network_reference) {
  CoverageRaster raster(extent, std::move(network_reference), CoverageBitmap());
  raster.Scan(extent, raster.network_);
  return raster;
}

// Replaces the bitmap with a fresh one, so nothing remains from the box drawn before.
void CoverageRaster::Scan(const Envelope& box, CoverageBitmap& bitmap) const {
  bitmap = CoverageBitmap::ForExtent(extent_.xmax - extent_.xmin, extent_.ymax - extent_.ymin);
  const double cell_width = (extent_.xmax - extent_.xmin) / bitmap.cols();
  const double cell_height = (extent_.ymax - extent_.ymin) / bitmap.rows();
  const auto col_of = [&](double x) { return (x - extent_.xmin) / cell_width; };
  // Rows count down from the top edge: with y from 0 to 100 and 10 rows, y = 75 falls in row 2. A
  // box's ymax therefore gives its lower row number, hence the min and max below.
  const auto row_of = [&](double y) { return (extent_.ymax - y) / cell_height; };
  const int first_col = CellIndex(std::min(col_of(box.xmin), col_of(box.xmax)));
  const int last_col = CellIndex(std::max(col_of(box.xmin), col_of(box.xmax)));
  const int first_row = CellIndex(std::min(row_of(box.ymin), row_of(box.ymax)));
  const int last_row = CellIndex(std::max(row_of(box.ymin), row_of(box.ymax)));
  BitmapCallback callback(bitmap);
  Simple_rasterizer rasterizer;
  rasterizer.setup(static_cast<int>(bitmap.cols()), static_cast<int>(bitmap.rows()), &callback);
  // Rows are limited to one beyond the grid on either side, so a huge box costs no more scans than
  // the grid has rows, plus two.
  for (int row = std::max(first_row, -1); row <= std::min(last_row, static_cast<int>(bitmap.rows())); ++row) {
    rasterizer.add_scan(first_col, last_col, row);
  }
  // Flush while the callback and the bitmap it writes to are still alive.
  rasterizer.flush();
}

// Draws into the member test_, so calls on one raster must not overlap.
CoverageRaster::Answer CoverageRaster::Test(double west, double south, double east, double north) {
  Envelope box{.xmin = west, .ymin = south, .xmax = east, .ymax = north};
  if (!is_wgs84_) {
    try {
      box = Projected(box, SpatialReference::Wgs84().get(), reference_.get());
    } catch (const std::exception&) {
      return Answer::kUnprojectable;
    }
    // A projection can also yield an empty box without throwing.
    if (box.xmin > box.xmax || box.ymin > box.ymax) return Answer::kUnprojectable;
  }
  Scan(box, test_);
  return test_.Meets(network_) ? Answer::kCovered : Answer::kNotCovered;
}

std::optional<Wgs84Extent> NetworkExtentWgs84(const NetworkDataset& network) {
  try {
    const Envelope extent =
        Projected(network.Extent(), network.GetSpatialReference().get(), SpatialReference::Wgs84().get());
    if (extent.xmin > extent.xmax || extent.ymin > extent.ymax) return std::nullopt;
    return Wgs84Extent{.east = extent.xmax, .west = extent.xmin, .north = extent.ymax, .south = extent.ymin};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<CoverageRaster> BuildCoverageRaster(const NetworkDataset& network, std::span<const uint8_t> stored) {
  try {
    const Envelope extent = network.Extent();
    const Ref<SpatialReference> reference = network.GetSpatialReference();
    if (extent.xmin > extent.xmax || extent.ymin > extent.ymax || !reference) return std::nullopt;
    // Any other length, including the default empty span, means there is no stored bitmap.
    if (stored.size() != CoverageBitmap::kBytes) return CoverageRaster::Full(extent, reference);
    // A stored bitmap whose counts do not fit covers nothing, as one of other counts than the extent gives would.
    return CoverageRaster(extent, reference, CoverageBitmap::FromBytes(stored).value_or(CoverageBitmap()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool IsCovered(NetworkCoverage& coverage, const LineLocation& location) {
  // Starts from reversed extremes so that the first point replaces them all.
  double west = 180;
  double east = -180;
  double south = 90;
  double north = -90;
  for (const LocationReferencePoint& point : location.points) {
    west = std::min(west, point.lon);
    east = std::max(east, point.lon);
    south = std::min(south, point.lat);
    north = std::max(north, point.lat);
  }
  const Wgs84Extent& extent = coverage.extent;
  // Two ranges overlap when the one that starts later begins before the other ends. Points from 2
  // to 6 against an extent from 5 to 10 start earlier, so 6 >= 5 decides.
  const bool longitudes = west >= extent.west ? extent.east >= west : east >= extent.west;
  const bool latitudes = south >= extent.south ? extent.north >= south : north >= extent.south;
  if (!longitudes || !latitudes) return false;
  // Without a raster the extent alone decides.
  if (!coverage.raster) return true;
  return coverage.raster->Test(west, south, east, north) == CoverageRaster::Answer::kCovered;
}

}  // namespace kovu::openlr
