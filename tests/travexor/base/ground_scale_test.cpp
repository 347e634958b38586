#include "travexor/base/ground_scale.h"

#include "platform/geometry/spatial_reference.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

// On a projected system the ground is the map: each measure is the plane's own, to the last bit, so that places and
// distances there stay as they were.
TEST(GroundScale, IsThePlanesOwnOnAProjectedSystem) {
  EXPECT_EQ(EastScale({5e5, 5e6}, *SpatialReference::FromCode(32632)), 1);
  const Vertex place{0, 0};
  for (const Vertex offset : {Vertex{1.58, 3.752}, Vertex{10.83, 6.577}, Vertex{12.31, 7.029}, Vertex{-3.06, -4.204}}) {
    const Vertex other{place.x + offset.x, place.y + offset.y};
    EXPECT_EQ(GroundDistance(place, other, 1), Distance(place, other));
    const Envelope around = Envelope::Around(other, 7.5), ground = GroundEnvelope(other, 7.5, 1);
    EXPECT_EQ(std::tie(ground.xmin, ground.ymin, ground.xmax, ground.ymax),
              std::tie(around.xmin, around.ymin, around.xmax, around.ymax));
    const Vertex line[] = {{place.x - 20, place.y}, {place.x + 20, place.y + 9}};
    const CurveHit flat = NearestPoint(CurveView(line), other),
                   ground_hit = NearestPointOnGround(CurveView(line), other, 1);
    EXPECT_EQ(std::tie(ground_hit.point.x, ground_hit.point.y, ground_hit.distance, ground_hit.fraction),
              std::tie(flat.point.x, flat.point.y, flat.distance, flat.fraction));
  }
}

}  // namespace
}  // namespace kovu
