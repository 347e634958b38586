/*
 * Checks the headings at the start and end of a stretch of line, given as two fractions of the
 * whole. MeasureShape has to run first, as TraversalAzimuths works on the line that it leaves in
 * the object.
 */
#include "travexor/directions/data/readers/measured_shape.h"

#include <gtest/gtest.h>

namespace kovu::DirectionsX {
namespace {

azimuth_pair Headings(const Geometry& shape, double from, double to, double length, double reach) {
  MeasuredShape measured;
  measured.MeasureShape(shape, from, to, length);
  return TraversalAzimuths(measured.line(), from, to, reach);
}

TEST(MeasuredShape, HeadingsRespectReachStretchAndDirection) {
  // 5 north, 95 east, 100 south.
  const Ref<Geometry> hook = MakePolyline({{0, 0}, {0, 5}, {95, 5}, {95, -95}});
  const struct {
    // On this line of 200, a reach of 10 from the start ends at (5, 5), which gives 45. From 0.25
    // to 0.525 the stretch ends at 105, or (95, 0), and ten back is (90, 5), which gives 135. When
    // from is larger than to, the line is driven backwards.
    double from, to, reach, start, end;
  } cases[] = {
      {0, 1, 5, 0, 180}, {0, 1, 10, 45, 180}, {1, 0, 10, 0, 225}, {0.25, 0.525, 10, 90, 135}, {0.7, 0.2, 5, 0, 270}};
  for (const auto& [from, to, reach, start, end] : cases) {
    const azimuth_pair headings = Headings(*hook, from, to, 200 * std::abs(to - from), reach);
    // The remainder compares angles round the circle, so 359.9999 counts as close to 0.
    EXPECT_NEAR(std::remainder(headings.start - start, 360), 0, 1e-3) << from << " to " << to;
    EXPECT_NEAR(std::remainder(headings.end - end, 360), 0, 1e-3) << from << " to " << to;
  }
}

TEST(MeasuredShape, TheGapBetweenPartsIsNotMeasured) {
  const Ref<Geometry> shape = MakePolyline({{0, 0}, {100, 0}});
  // The jump between the parts is about 1204 long. If it counted, the position 0.5 would fall
  // inside it and not at the end of the first part.
  shape->AddParts(*MakePolyline({{900, 900}, {900, 1000}}));
  EXPECT_NEAR(Headings(*shape, 0, 0.5, 100, 5).end, 90, 1e-3);
  EXPECT_NEAR(std::remainder(Headings(*shape, 0.5, 1, 100, 5).start, 360), 0, 1e-3);
}

TEST(MeasuredShape, HeadingsInDegreesOfLongitudeAreTrue) {
  // At 60 degrees north a degree of longitude is half as long as one of latitude.
  const Ref<Geometry> north_east = MakePolyline({{10, 60}, {10.002, 60.001}}, SpatialReference::Wgs84());
  // Taken as plain numbers the step of 0.002 by 0.001 would point to about 63 degrees; on the
  // ground both sides are equally long, hence 45.
  EXPECT_NEAR(Headings(*north_east, 0, 1, 157, 5).start, 45, 0.01);
}

TEST(MeasuredShape, NoLengthGivesNoHeadings) {
  // No heading can be had from a line whose points coincide, from a stretch that ends where it
  // starts, or from a shape without points, even when a length is passed in.
  EXPECT_FALSE(Headings(*MakePolyline({{1, 1}, {1, 1}}), 0, 1, 0, 5).valid());
  EXPECT_FALSE(Headings(*MakePolyline({{0, 0}, {9, 0}}), 0.5, 0.5, 0, 5).valid());
  EXPECT_FALSE(Headings(*Make<Geometry>(GeometryType::kPolyline), 0, 1, 9, 5).valid());
}

}  // namespace
}  // namespace kovu::DirectionsX
