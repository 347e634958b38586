#include "platform/geometry/proj_session.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

namespace kovu {
namespace {

/// A transverse Mercator system of its own for each false easting, as a request may bring.
const CoordinateSystem& TransverseMercator(int false_easting) {
  const std::string wkt =
      R"(PROJCS["TM",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
      R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
      R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],)"
      R"(PARAMETER["false_easting",)" +
      std::to_string(false_easting) + R"(],PARAMETER["false_northing",0],UNIT["Meter",1]])";
  return *ReadCoordinateSystems(wkt).horizontal;
}

size_t HeapBytes() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

TEST(Transform, KeepsAFewTransformationsAndNotOneForEverySystemRead) {
  const CoordinateSystem& wgs84 = *FindCoordinateSystems(4326).horizontal;
  // Where a place 36,100 m east of the false easting lies.
  const auto longitude_from = [&](int false_easting) {
    std::vector<Vertex> place{{false_easting + 36'100.0, 5'220'100}};
    proj::Transform(place, TransverseMercator(false_easting), wgs84);
    return place.front().x;
  };
  const double first = longitude_from(500'000);
  // 36.1 km over the 0.9996 of the scale, at 75.8 km to the degree near 47.1 degrees north.
  EXPECT_NEAR(first, 9.4766, 1e-3);

  const size_t before = HeapBytes();
  constexpr int kSystems = 256;
  // Systems that this process has not read yet, however often the test runs in it; the heap may also shrink meanwhile.
  static int runs = 0;
  const int first_easting = 500'000 + 1'000 * ++runs;
  for (int i = 0; i < kSystems; ++i) longitude_from(first_easting + i);
  // Each system read keeps about 1 KB; a transformation kept for each would keep some 37 KB more.
  EXPECT_LT(HeapBytes(), before + kSystems * size_t{20'000});
  // One let go is made again when it is needed.
  EXPECT_EQ(longitude_from(500'000), first);
}

}  // namespace
}  // namespace kovu
