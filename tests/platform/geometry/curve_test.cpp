/*
 * Checks nearest points, points at a fraction, cuts, simplification, offsets, densifying, measures
 * and arcs on polylines. The tests on random lines turn each shape into well-known binary, let
 * GEOS read it and compare the two answers; the fixture owns the GEOS context and the shapes made
 * in it until the test ends. The other tests use small shapes whose answers can be worked out by
 * hand. Fractions are shares of the total length of the parts, in which the gaps between parts
 * count for nothing.
 */
#include "platform/geometry/curve.h"

#include <geos_c.h>
#include <gmock/gmock.h>

#include "platform/framework/random_generator.h"
#include "platform/geometry/arc.h"
#include "platform/geometry/wkb.h"
#include "tests/platform/geometry/shapes.h"

namespace kovu {
namespace {

using testing::ElementsAre;

/// Compares with GEOS, which gets the shapes as well-known binary.
class CurveAgainstGeos : public testing::Test {
 protected:
  // The shapes go first, since destroying one still needs the context that GEOS_finish_r frees.
  ~CurveAgainstGeos() override {
    for (GEOSGeometry* shape : owned_) GEOSGeom_destroy_r(geos_, shape);
    GEOS_finish_r(geos_);
  }

  // Takes over a shape that GEOS hands to its caller and returns the same pointer, so that a call
  // can be wrapped in place. A shape kept twice would be destroyed twice.
  GEOSGeometry* Keep(GEOSGeometry* shape) { return owned_.emplace_back(shape); }

  GEOSGeometry* ToGeos(const Geometry& shape) {
    const std::vector<uint8_t> wkb = ToWkb(shape);
    return Keep(GEOSGeomFromWKB_buf_r(geos_, wkb.data(), wkb.size()));
  }

  // Near 5e6 neighbouring doubles lie about 1e-9 apart, which leaves room for the tolerances of
  // 1e-6 below.
  Vertex RandomPoint() { return {500000 + 1000 * random_.Uniform(), 5e6 + 1000 * random_.Uniform()}; }

  Ref<Geometry> RandomLine(int parts) {
    auto line = Make<Geometry>(GeometryType::kPolyline);
    for (int i = 0; i < parts; ++i) {
      for (Vertex& vertex : line->NewPart(random_.Integer(2, 12))) vertex = RandomPoint();
    }
    return line;
  }

  // GEOS answers 1 for equal, 0 for different and 2 for an error, so comparing with 1 fails on an
  // error as well.
  void ExpectSame(const Geometry& ours, const GEOSGeometry* theirs) {
    EXPECT_EQ(GEOSEqualsExact_r(geos_, ToGeos(ours), theirs, 1e-6), 1);
  }

  GEOSContextHandle_t geos_ = GEOS_init_r();
  std::vector<GEOSGeometry*> owned_;
  RandomGenerator random_;
};

TEST_F(CurveAgainstGeos, MeasuresAndSearchesRandomLines) {
  for (int round = 0; round < 500; ++round) {
    const Ref<Geometry> line = RandomLine(1 + round % 3);
    const GEOSGeometry* theirs = ToGeos(*line);
    const Vertex point = RandomPoint();
    const GEOSGeometry* their_point = ToGeos(*MakePoint(point));
    double length = 0, distance = 0;
    GEOSLength_r(geos_, theirs, &length);
    GEOSDistance_r(geos_, theirs, their_point, &distance);
    const CurveHit hit = NearestPoint(line->Curve(), point);
    EXPECT_NEAR(line->Length(), length, 1e-6);
    EXPECT_NEAR(hit.distance, distance, 1e-6);
    // The distance could be right beside a wrong point, so the point is measured by itself.
    EXPECT_NEAR(Distance(hit.point, point), distance, 1e-6);
    EXPECT_NEAR(hit.fraction, GEOSProjectNormalized_r(geos_, theirs, their_point), 1e-9);
    const double fraction = random_.Uniform();
    ExpectSame(*line->PointAt(fraction), Keep(GEOSInterpolateNormalized_r(geos_, theirs, fraction)));
  }
}

TEST_F(CurveAgainstGeos, CutsRandomLines) {
  for (int round = 0; round < 500; ++round) {
    const Ref<Geometry> line = RandomLine(1 + round % 3);
    const GEOSGeometry* theirs = ToGeos(*line);
    // `from` may be the larger of the two: the stretch then runs backwards, with share 0 still at
    // `from` and share 1 at `to`.
    const double from = random_.Uniform(), to = random_.Uniform();
    const Ref<Geometry> stretch = line->SubCurve(from, to);
    EXPECT_NEAR(stretch->Length(), std::abs(to - from) * line->Length(), 1e-6);
    for (const double share : {0.0, random_.Uniform(), 1.0}) {
      ExpectSame(*stretch->PointAt(share),
                 Keep(GEOSInterpolateNormalized_r(geos_, theirs, std::lerp(from, to, share))));
    }
  }
}

TEST_F(CurveAgainstGeos, GeneralizesRandomLines) {
  for (int round = 0; round < 200; ++round) {
    const Ref<Geometry> line = RandomLine(1);
    const GEOSGeometry* theirs = Keep(GEOSSimplify_r(geos_, ToGeos(*line), 250));
    line->Generalize(250);
    ExpectSame(*line, theirs);
  }
}

TEST(Curve, KnowsTheSideAlsoBeyondASharpCorner) {
  // The repeated vertices make segments without a direction. Nearest to (12, 1) is the corner (10,
  // 0): the segment arriving there has the point on its left, the one leaving has it on its right,
  // and outside the bend the answer is right.
  const Path hairpin = {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {0, 1}};
  const std::pair<Vertex, bool> cases[] = {
      {{5, -1}, true}, {{2, 0.1}, false}, {{5, 0}, false}, {{10, 0}, false},
      {{12, 1}, true}, {{12, -1}, true},  {{5, 3}, true},  {{-1, -1}, true},
  };
  for (const auto& [point, right] : cases) {
    EXPECT_EQ(NearestPoint(hairpin, point).right_side, right) << point.x << " " << point.y;
  }
}

TEST(Curve, TellsTheLevelsOfARampApartIn3D) {
  // In plan the ramp is 4 + 0 + 4 = 8 long and (1, 0) lies on both levels, so the first one wins
  // with 1/8. In 3D it is 10 long, and the upper level is met after 4 + 2 + 3 = 9.
  const Path ramp = {{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}};
  EXPECT_DOUBLE_EQ(NearestPoint(ramp, {1, 0, 2}).fraction, 1.0 / 8);
  const CurveHit hit = NearestPoint(ramp, {1, 0, 1.5}, Metric::k3D);
  EXPECT_DOUBLE_EQ(hit.fraction, 0.9);
  EXPECT_DOUBLE_EQ(hit.distance, 0.5);
  EXPECT_EQ(PointAt(ramp, 0.5, Metric::k3D), (Vertex{4, 0, 1}));
  EXPECT_EQ(PartsOf(*MakePolyline(ramp)->SubCurve(0.25, 0.75)),
            (std::vector<Path>{{{2, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}}}));
}

TEST(Curve, CutsAtVerticesAndGapsWithoutStrayPieces) {
  // The parts are 2 + 2 = 4 long. Fraction 0.5 is both the end of the first and the start of the
  // second, and a cut there must not leave a lone point of the other part. A fraction of 2 counts
  // as 1.
  const auto line = ShapeOf(GeometryType::kPolyline, {{{0, 0}, {1, 0}, {2, 0}}, {{5, 0}, {7, 0}}});
  EXPECT_EQ(PartsOf(*line->SubCurve(0.25, 0.5)), (std::vector<Path>{{{1, 0}, {2, 0}}}));
  EXPECT_EQ(PartsOf(*line->SubCurve(0.5, 2)), (std::vector<Path>{{{5, 0}, {7, 0}}}));
  // Going from 3 back to 0 reverses the order of the parts as well as the vertices in each.
  EXPECT_EQ(PartsOf(*line->SubCurveByLength(3, 0)), (std::vector<Path>{{{6, 0}, {5, 0}}, {{2, 0}, {1, 0}, {0, 0}}}));
  EXPECT_EQ(PartsOf(*line->SubCurve(0.75, 0.75)), (std::vector<Path>{{{6, 0}, {6, 0}}}));
}

// The end of one part and the start of the next lie at one fraction; the least fraction past it names the start.
TEST(Curve, TellsTheEndOfAPartFromTheStartOfTheNext) {
  for (const double first : {1.0, 0.1, 3.0, 7.7, 1e5 / 3}) {
    for (const double second : {2.0, 0.3, 1e-3, 123.456}) {
      const auto line = ShapeOf(GeometryType::kPolyline, {{{0, 0}, {first, 0}}, {{first + 5, 0}, {first + 5, second}}});
      const CurveHit end = NearestPoint(line->Curve(), {first, 0});
      const CurveHit start = NearestPoint(line->Curve(), {first + 5, -1});
      EXPECT_FALSE(end.starts_part);
      EXPECT_TRUE(start.starts_part);
      EXPECT_FALSE(NearestPoint(line->Curve(), {-1, 0}).starts_part);
      // Both must be the very same double, because the next double above it is what selects the
      // second part; a tolerance would hide a mismatch.
      ASSERT_EQ(start.fraction, end.fraction) << first << " " << second;
      const double past = std::nextafter(start.fraction, 1.0);
      EXPECT_EQ(PointAt(line->Curve(), end.fraction), (Vertex{first, 0})) << first << " " << second;
      EXPECT_LT(Distance(PointAt(line->Curve(), past), {first + 5, 0}), 1e-12 * (first + second))
          << first << " " << second;
      EXPECT_EQ(TangentAt(line->Curve(), end.fraction).dx, 1);
      EXPECT_EQ(TangentAt(line->Curve(), past).dy, 1);
    }
  }
}

TEST(Curve, InterpolatesHeightsAndMeasures) {
  // The line is 3 + 1 = 4 long, so each unit adds 2 to the measure. Fraction 0.875 is 3.5 along:
  // half way from height 40 down to 0, at measure 107.
  const auto line = MakePolyline({{0, 0, 10}, {0, 3, 40}, {1, 3, 0}});
  line->SetMeasures(100, 108);
  EXPECT_THAT(line->SubCurve(0.875, 0.375)->Copy()->Vertices(),
              ElementsAre(Vertex{0.5, 3, 20, 107}, Vertex{0, 3, 40, 106}, Vertex{0, 1.5, 25, 103}));

  // x = 2 lies a quarter of the way from measure 10 to 50, hence 20. The ends, with a known
  // measure on one side only, take that one.
  const auto sparse = MakePolyline({{0, 0}, {.x = 1, .m = 10}, {2, 0}, {.x = 5, .m = 50}, {6, 0}});
  sparse->InterpolateMeasures();
  std::vector<double> measures;
  for (const Vertex& vertex : sparse->Vertices()) measures.push_back(vertex.m);
  EXPECT_THAT(measures, ElementsAre(10, 10, 20, 50, 50));
}

TEST(Curve, ALineOfNoLengthSurvives) {
  // With a length of 0 there is nothing to divide by and no direction to offset in, so the line
  // must keep both vertices and the offset point stays where it is.
  const auto line = MakePolyline({{3, 4}, {3, 4}});
  line->SetMeasures(1, 2);
  const Ref<Geometry> original = line->Copy();
  line->Generalize(10);
  line->Densify(1);
  EXPECT_TRUE(FromWkb(ToWkb(*line->SubCurve(0, 1)))->Equals(*original));
  EXPECT_EQ(line->ToPoint().m, 2);
  EXPECT_EQ(line->SubCurve(0.2, 0.7)->VertexCount(), 2u);
  EXPECT_EQ(NearestPoint(line->Curve(), {0, 0}).distance, 5);
  EXPECT_EQ(NearestPoint(line->Curve(), {0, 0}).fraction, 0);
  EXPECT_TRUE(SameXY(OffsetPointAt(line->Curve(), 0.5, 1), {3, 4}));
}

TEST(Curve, OffsetsToTheRightAndDensifiesEvenly) {
  // Fraction 0.5 is 4 along the 8, at (0, 4) heading north, where 2 to the right is (2, 4); a
  // negative offset goes left. Densify cuts the 6 into three pieces of 2, the fewest that stay
  // within 2.5.
  const auto line = MakePolyline({{0, 0}, {0, 6}, {2, 6}});
  EXPECT_EQ(OffsetPointAt(line->Curve(), 0.5, 2), (Vertex{2, 4}));
  EXPECT_EQ(OffsetPointAt(line->Curve(), 1, -2), (Vertex{2, 8}));
  line->Densify(2.5);
  EXPECT_EQ(PartsOf(*line), (std::vector<Path>{{{0, 0}, {0, 2}, {0, 4}, {0, 6}, {2, 6}}}));
}

TEST(Arc, PassesItsMiddlePointOnEitherSide) {
  // The path already holds the start of the arc. A half circle of radius 2 is 2 pi long on either
  // side, so the length alone would not tell a wrong side; the middle point does.
  for (const double side : {1.0, -1.0}) {
    Path path = {{-2, 0}};
    AppendArcThrough({0, 2 * side}, {2, 0}, path);
    EXPECT_NEAR(Length(path), 2 * std::numbers::pi, 0.01);
    EXPECT_LT(NearestPoint(path, {0, 2 * side}).distance, 0.01);
  }
  EXPECT_FALSE(CircularArc::Through({0, 0}, {1, 1}, {2, 2}));
  EXPECT_NEAR(MakeCircle({5, 5}, 10)->Area(), 100 * std::numbers::pi, 0.3);
}

}  // namespace
}  // namespace kovu
