/*
 * Checks areas, overlays, tolerance and projection on small shapes whose answers can be worked out
 * by hand. Rings turns lists of paths into polygons, and the tests hand these to free functions
 * and compare areas, vertices or yes-and-no answers. The last test has no known answers: it asks
 * two prepared forms of one square about random lines and wants them to agree.
 */
#include "platform/geometry/topology.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/framework/random_generator.h"
#include "platform/geometry/ring.h"
#include "tests/platform/geometry/shapes.h"

namespace kovu {
namespace {

Ref<Geometry> Rings(const std::vector<Path>& rings) { return ShapeOf(GeometryType::kPolygon, rings); }

TEST(Topology, ReadsAndSimplifiesInvalidPolygons) {
  struct Case {
    const char* name;
    std::vector<Path> rings;
    double area;
    Vertex inside, outside;
  };
  // The bow tie crosses itself at (2, 2) and leaves two triangles of area 4, so 8. The island is
  // 25 - 9 + 1 = 17. Overlapping rings are joined rather than cancelled: 4 + 4 - 1 = 7. The ring
  // of two vertices encloses nothing and adds nothing.
  const Case cases[] = {
      {"bow tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, 8, {3.5, 2}, {2, 3}},
      {"backwards", {Reversed(Square(0, 0, 4)), Square(1, 1, 1)}, 15, {3, 3}, {1.5, 1.5}},
      {"hole first and clockwise", {Square(1, 1, 1), Square(0, 0, 4)}, 15, {3, 3}, {1.5, 1.5}},
      {"island", {Square(0, 0, 5), Reversed(Square(1, 1, 3)), Square(2, 2, 1)}, 17, {2.5, 2.5}, {1.5, 1.5}},
      {"overlap", {Square(0, 0, 2), Square(1, 1, 2)}, 7, {1.5, 1.5}, {2.5, 0.5}},
      {"sliver", {Square(0, 0, 2), {{5, 5}, {6, 6}}}, 4, {1, 1}, {5.5, 5.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto polygon = Rings(c.rings);
    EXPECT_TRUE(Contains(*polygon, *MakePoint(c.inside)));
    EXPECT_TRUE(Disjoint(*polygon, *MakePoint(c.outside)));
    const auto simple = Simplified(*polygon);
    double clockwise_area = 0;
    // Holes have to wind against outer rings for the signed sum to reach the area, so this also
    // catches a result whose rings turn the wrong way.
    for (const Path& ring : PartsOf(*simple)) clockwise_area += SignedArea(ring);
    EXPECT_DOUBLE_EQ(clockwise_area, c.area);
    EXPECT_DOUBLE_EQ(simple->Area(), c.area);
    EXPECT_DOUBLE_EQ(polygon->Area(), c.area);
  }
}

TEST(Topology, OverlaysAreas) {
  // The squares a and b share the 2 by 2 corner from (2, 2) to (4, 4), hence 16 - 4 = 12 and 16 +
  // 16 - 4 = 28. The square beside shares just a piece of the edge x = 4 with a, so it touches
  // without overlapping.
  const auto a = Rings({Square(0, 0, 4)}), b = Rings({Square(2, 2, 4)}), beside = Rings({Square(4, 0, 1)});
  EXPECT_EQ(Difference(*a, *b)->Area(), 12);
  EXPECT_EQ(Union(*a, *b)->Area(), 28);
  EXPECT_EQ(Intersection(*a, *b, Dimension::kAreas)->Area(), 4);
  EXPECT_TRUE(Difference(*a, *a)->IsEmpty());
  EXPECT_EQ(Buffer(*a, -1)->Area(), 4);
  // GEOS takes a distance that is not a number down with it.
  EXPECT_THROW(Buffer(*a, std::numeric_limits<double>::quiet_NaN()), HrException);
  // Nor does it take a coordinate that is not a number or infinite; the refusal says which.
  for (const auto& [unplaced, refusal] :
       {std::pair(std::numeric_limits<double>::quiet_NaN(), L"A shape has a coordinate that is not a number."),
        std::pair(-std::numeric_limits<double>::infinity(), L"A shape has a coordinate that is infinite.")}) {
    const auto odd = MakePolygon({{0, 0}, {0, unplaced}, {4, 4}, {4, 0}, {0, 0}});
    try {
      Union(*a, *odd);
      ADD_FAILURE() << "taken";
    } catch (const HrException& refused) {
      EXPECT_EQ(refused.GetErrorDescription(), refusal);
    }
  }
  EXPECT_TRUE(Overlaps(*a, *b) && !Touches(*a, *b) && Touches(*a, *beside) && !Overlaps(*a, *beside));
  EXPECT_FALSE(Intersects(*a, *Rings({})));
}

TEST(Topology, KeepsHeightsAndMeasuresThroughAnOverlay) {
  // Along this line the third value is x + 4 and the fourth 100 + 2 * (x + 4). Cutting at x = 0
  // must therefore give 4 and 108, and at x = 2 it gives 6 and 112.
  const auto street = MakePolyline({{-4, 1, 0, 100}, {12, 1, 16, 132}});
  EXPECT_EQ(PartsOf(*Intersection(*Rings({Square(0, 0, 4)}), *street, Dimension::kLines)),
            (std::vector<Path>{{{0, 1, 4, 108}, {4, 1, 8, 116}}}));
  EXPECT_EQ(PartsOf(*Intersection(*MakePolyline({{2, 0}, {2, 5}}), *street, Dimension::kPoints)),
            (std::vector<Path>{{{2, 1, 6, 112}}}));
}

TEST(Topology, WhatLiesOnALineWithinTheToleranceMeetsIt) {
  const auto street = MakePolyline({{0.1, 0.2}, {700.3, 310.7}, {900, 17}}, SpatialReference::Unknown());
  const auto stretch = street->SubCurve(0.123, 0.9);
  EXPECT_NEAR(Intersection(*stretch, *street, Dimension::kLines)->Length(), stretch->Length(), 1e-6);
  // A point computed on a slanted line is rounded and may lie slightly off it, so an exact test
  // could miss it.
  const auto point = street->PointAt(0.377);
  EXPECT_TRUE(Intersects(*point, *street));
  EXPECT_EQ(Intersection(*point, *street, Dimension::kPoints)->VertexCount(), 1u);
  point->MutableVertices()[0].y += 0.01;
  EXPECT_FALSE(Intersects(*point, *street));
}

TEST(Topology, ProjectsTheSecondShape) {
  // The envelope is in degrees and the point in metres of UTM zone 32N, so their raw numbers lie
  // far apart.
  const auto around_vaduz = MakeEnvelope({9.5, 47.1, 9.6, 47.2}, SpatialReference::Wgs84());
  EXPECT_TRUE(Contains(*around_vaduz, *MakePoint({539500, 5221000}, SpatialReference::FromCode(32632))));
}

TEST(PreparedGeometry, AnEnvelopeAnswersAsItsPolygonDoes) {
  RandomGenerator random;
  const PreparedGeometry envelope(*MakeEnvelope({4, 4, 6, 6})), polygon(*Rings({Square(4, 4, 2)}));
  // Small whole coordinates make lines that touch an edge or a corner of the square likely, where
  // the two answers could most easily differ.
  const auto anywhere = [&] { return Vertex{1.0 * random.Integer(0, 10), 1.0 * random.Integer(0, 10)}; };
  for (int round = 0; round < 2000; ++round) {
    const auto line = MakePolyline({anywhere(), anywhere(), anywhere()});
    ASSERT_EQ(envelope.Intersects(*line), polygon.Intersects(*line)) << round;
  }
}

}  // namespace
}  // namespace kovu
