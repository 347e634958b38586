#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/geometry/spatial_reference.h"
#include "tests/support/streets/streets.h"
#include "travexor/traffic/openlr/decode/decode_output.h"
#include "travexor/traffic/openlr/decode/decode_workers.h"
#include "travexor/traffic/openlr/decode/network_coverage.h"

namespace kovu::openlr {
namespace {

TEST(OpenLrCoverage, FitsAGridOfAtMost10000CellsToTheExtent) {
  struct Case {
    double height;
    double width;
    uint32_t rows;
    uint32_t cols;
  };
  const Case cases[] = {
      {1, 1, 100, 100},
      {1, 2, 70, 142},
      {2, 1, 142, 70},
      // Counts are kept in a byte and are never 0.
      {1, 100, 10, 255},
      {1, 1e6, 1, 255},
      {1e6, 1, 255, 1},
      // No height or width: the square grid.
      {0, 5, 100, 100},
  };
  for (const Case& c : cases) {
    const CoverageBitmap bitmap = CoverageBitmap::ForExtent(c.width, c.height);
    EXPECT_EQ(bitmap.rows(), c.rows) << c.height << " x " << c.width;
    EXPECT_EQ(bitmap.cols(), c.cols) << c.height << " x " << c.width;
    EXPECT_LE(bitmap.rows() * bitmap.cols(), CoverageBitmap::kCells);
  }
}

LineLocation Box(double west, double south, double east, double north) {
  return {.points = {{.lon = west, .lat = south}, {.lon = east, .lat = north}}};
}

TEST(OpenLrCoverage, ALocationMustMeetTheExtentAndACoveredCell) {
  const Envelope extent{.xmin = 0, .ymin = 0, .xmax = 2, .ymax = 1};  // 70 rows of 142 cells
  NetworkCoverage coverage{.extent = {.east = 2, .west = 0, .north = 1, .south = 0}};
  EXPECT_TRUE(IsCovered(coverage, Box(0.5, 0.5, 0.6, 0.6)));
  EXPECT_TRUE(IsCovered(coverage, Box(2, 1, 2.5, 1.5)));  // touches the corner
  EXPECT_FALSE(IsCovered(coverage, Box(2.01, 0.5, 2.5, 0.6)));
  EXPECT_FALSE(IsCovered(coverage, Box(0.5, -0.6, 0.6, -0.5)));

  coverage.raster = CoverageRaster::Full(extent, SpatialReference::Wgs84());
  EXPECT_TRUE(IsCovered(coverage, Box(1.9, 0.01, 1.95, 0.02)));

  // Only the north-west cell holds network.
  CoverageBitmap stored = CoverageBitmap::ForExtent(2, 1);
  stored.Set(0, 0);
  coverage.raster = CoverageRaster(extent, SpatialReference::Wgs84(), stored);
  EXPECT_TRUE(IsCovered(coverage, Box(0.001, 0.99, 0.002, 0.995)));
  EXPECT_FALSE(IsCovered(coverage, Box(1.9, 0.01, 1.95, 0.02)));

  // A stored grid of other dimensions than the extent gives covers nothing.
  stored = CoverageBitmap();
  stored.Set(0, 0);
  coverage.raster = CoverageRaster(extent, SpatialReference::Wgs84(), stored);
  EXPECT_FALSE(IsCovered(coverage, Box(0.001, 0.99, 0.002, 0.995)));
}

TEST(OpenLrCoverage, ANetworkWithoutStoredCoverageCoversItsWholeExtent) {
  const kovu::test::TestNetwork town = kovu::test::Streets(R"(
      A-------B
      |       |
      C-------D)")
                                           .Build();
  const std::optional<Wgs84Extent> extent = NetworkExtentWgs84(*town.network());
  ASSERT_TRUE(extent);
  EXPECT_LT(extent->west, extent->east);
  EXPECT_LT(extent->south, extent->north);
  NetworkCoverage coverage{.extent = *extent, .raster = BuildCoverageRaster(*town.network())};
  ASSERT_TRUE(coverage.raster);
  const double middle_lon = (extent->west + extent->east) / 2;
  const double middle_lat = (extent->south + extent->north) / 2;
  EXPECT_TRUE(IsCovered(coverage, Box(middle_lon, middle_lat, middle_lon + 1e-5, middle_lat + 1e-5)));
  EXPECT_FALSE(IsCovered(coverage, Box(extent->east + 0.01, middle_lat, extent->east + 0.02, middle_lat)));
  // A buffer of another size than a stored bitmap's is not one.
  const std::vector<uint8_t> short_buffer(CoverageBitmap::kBytes - 1);
  coverage.raster = BuildCoverageRaster(*town.network(), short_buffer);
  EXPECT_TRUE(IsCovered(coverage, Box(middle_lon, middle_lat, middle_lon + 1e-5, middle_lat + 1e-5)));
  const std::vector<uint8_t> empty(CoverageBitmap::kBytes);  // every cell clear, 0 rows and columns
  coverage.raster = BuildCoverageRaster(*town.network(), empty);
  EXPECT_FALSE(IsCovered(coverage, Box(middle_lon, middle_lat, middle_lon + 1e-5, middle_lat + 1e-5)));
}

TEST(OpenLrDecodeOutput, EveryOutputOfTheChainCountsAndSeesEachEvent) {
  DecodeOutputInMemory first;
  auto second = std::make_shared<DecodeOutputInMemory>();
  first.next = second;
  ReportBegun(first, "a");
  ReportBegun(first, "b");
  ReportDecoded(first, {.text = "a"});
  ReportFailed(first, "b");
  for (const DecodeOutputInMemory* output : {&first, second.get()}) {
    EXPECT_EQ(output->stat.total, 2u);
    EXPECT_EQ(output->stat.matched, 1u);
    EXPECT_EQ(output->stat.unmatched, 1u);
    ASSERT_EQ(output->decoded.size(), 1u);
    EXPECT_EQ(output->decoded[0].text, "a");
    EXPECT_EQ(output->failed, std::vector<std::string>{"b"});
  }
}

TEST(OpenLrDecodeWorkers, CutTheTextsIntoBatchesOfAtLeastAThousand) {
  struct Case {
    size_t texts;
    DecodeSettings settings;
    uint32_t workers;
    size_t batch;
  };
  const Case cases[] = {
      {2500, {.thread_count = 4}, 4, 1000},
      {50000, {.thread_count = 2}, 2, 10000},
      {9000, {.thread_count = 3}, 3, 3000},
      {500, {.chunk_size = 200, .thread_count = 2}, 2, 200},
      // A limit is counted on one worker; no worker is no run.
      {1000, {.limit = 5, .thread_count = 8}, 1, 1000},
      {1000, {.thread_count = 0}, 1, 1000},
      {1000, {.use_all_cores = false}, 4, 1000},
  };
  unsetenv("BUILD_OPENLR_CACHE_THREAD_COUNT");
  for (const Case& c : cases) {
    const DecodePlan plan = PlanDecodeWorkers(c.settings, c.texts);
    EXPECT_EQ(plan.workers, c.workers) << c.texts;
    EXPECT_EQ(plan.batch_size, c.batch) << c.texts;
  }
  setenv("BUILD_OPENLR_CACHE_THREAD_COUNT", "-2", 1);
  EXPECT_EQ(PlanDecodeWorkers({.thread_count = 8}, 10).workers, 1u);
  setenv("BUILD_OPENLR_CACHE_THREAD_COUNT", "6", 1);
  EXPECT_EQ(PlanDecodeWorkers({.thread_count = 8}, 10).workers, 6u);
  unsetenv("BUILD_OPENLR_CACHE_THREAD_COUNT");
}

// The texts of a setting that is no int say so; the library's own are only "stoi".
TEST(OpenLrDecodeWorkers, AThreadCountThatIsNoIntSaysWhatIsWrongWithIt) {
  const auto failure = [](const char* count) -> std::string {
    setenv("BUILD_OPENLR_CACHE_THREAD_COUNT", count, 1);
    std::string what = "no failure";
    try {
      PlanDecodeWorkers({}, 10);
    } catch (const std::invalid_argument& error) {
      what = std::string("invalid_argument: ") + error.what();
    } catch (const std::out_of_range& error) {
      what = std::string("out_of_range: ") + error.what();
    }
    unsetenv("BUILD_OPENLR_CACHE_THREAD_COUNT");
    return what;
  };
  EXPECT_EQ(failure("many"), "invalid_argument: invalid stoi argument");
  EXPECT_EQ(failure("99999999999"), "out_of_range: stoi argument out of range");
  EXPECT_EQ(failure("6 threads"), "no failure");
}

}  // namespace
}  // namespace kovu::openlr
