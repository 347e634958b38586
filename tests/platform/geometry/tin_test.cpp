#include "platform/geometry/tin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>

#include "platform/framework/random_generator.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/geos_shape.h"
#include "platform/geometry/predicates.h"
#include "platform/geometry/ring.h"
#include "platform/geometry/topology.h"

namespace kovu {
namespace {

using Triangle = std::array<std::pair<double, double>, 3>;

Triangle Sorted(Triangle triangle) {
  std::sort(triangle.begin(), triangle.end());
  return triangle;
}

std::set<Triangle> DataTriangles(const Tin& tin) {
  std::set<Triangle> triangles;
  for (Tin::TriangleId t = 0; t < tin.TriangleCount(); ++t) {
    if (!tin.IsDataTriangle(t)) continue;
    Triangle triangle;
    for (int i = 0; i < 3; ++i) triangle[i] = {tin.Node(tin.Corner(t, i)).x, tin.Node(tin.Corner(t, i)).y};
    triangles.insert(Sorted(triangle));
  }
  return triangles;
}

std::set<Triangle> GeosDelaunay(const std::vector<Vertex>& points) {
  const auto context = geos::Context();
  std::vector<GEOSGeometry*> members;
  for (const Vertex& point : points) members.push_back(GEOSGeom_createPointFromXY_r(context, point.x, point.y));
  const geos::Shape cloud = geos::Own(
      GEOSGeom_createCollection_r(context, GEOS_MULTIPOINT, members.data(), static_cast<unsigned>(members.size())));
  const geos::Shape triangulation = geos::Own(GEOSDelaunayTriangulation_r(context, cloud.get(), 0, 0));
  std::set<Triangle> triangles;
  for (int i = 0; i < GEOSGetNumGeometries_r(context, triangulation.get()); ++i) {
    const GEOSGeometry* ring = GEOSGetExteriorRing_r(context, GEOSGetGeometryN_r(context, triangulation.get(), i));
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, ring);
    Triangle triangle;
    for (unsigned k = 0; k < 3; ++k) {
      GEOSCoordSeq_getXY_r(context, sequence, k, &triangle[k].first, &triangle[k].second);
    }
    triangles.insert(Sorted(triangle));
  }
  return triangles;
}

std::set<std::pair<double, double>> HullCorners(const std::vector<Vertex>& points) {
  const auto context = geos::Context();
  const geos::Shape hull = geos::Own(GEOSConvexHull_r(context, geos::From(*MakeMultipoint(points)).get()));
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, GEOSGetExteriorRing_r(context, hull.get()));
  unsigned size = 0;
  GEOSCoordSeq_getSize_r(context, sequence, &size);
  std::set<std::pair<double, double>> corners;
  for (unsigned k = 0; k < size; ++k) {
    std::pair<double, double> corner;
    GEOSCoordSeq_getXY_r(context, sequence, k, &corner.first, &corner.second);
    corners.insert(corner);
  }
  return corners;
}

std::vector<Vertex> RandomPoints(RandomGenerator& random, int count, double size) {
  std::vector<Vertex> points;
  for (int i = 0; i < count; ++i)
    points.push_back({random.Uniform() * size, random.Uniform() * size, random.Uniform()});
  return points;
}

Tin::NodeId NodeAt(const Tin& tin, const Vertex& position) {
  for (Tin::NodeId node = 0; node < tin.NodeCount(); ++node) {
    if (SameXY(tin.Node(node), position)) return node;
  }
  return Tin::kNone;
}

double DistanceToSegment(const Vertex& p, const Vertex& a, const Vertex& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return Distance(p, {a.x + t * dx, a.y + t * dy});
}

/// Whether constrained edges lead from a to b through nodes that lie on the segment between them.
bool ConstrainedPath(const Tin& tin, const Vertex& a, const Vertex& b) {
  const double tolerance = 1e-9 * (1 + Distance(a, b));
  const Tin::NodeId from = NodeAt(tin, a), to = NodeAt(tin, b);
  if (from == Tin::kNone || to == Tin::kNone) return false;
  std::multimap<Tin::NodeId, Tin::NodeId> constrained;
  for (Tin::EdgeId edge = 0; edge < 3 * tin.TriangleCount(); ++edge) {
    if (tin.IsConstrained(edge)) constrained.emplace(tin.Origin(edge), tin.Destination(edge));
  }
  std::set<Tin::NodeId> seen{from};
  std::vector<Tin::NodeId> stack{from};
  while (!stack.empty()) {
    const Tin::NodeId node = stack.back();
    stack.pop_back();
    if (node == to) return true;
    const auto [first, last] = constrained.equal_range(node);
    for (auto it = first; it != last; ++it) {
      if (DistanceToSegment(tin.Node(it->second), a, b) <= tolerance && seen.insert(it->second).second) {
        stack.push_back(it->second);
      }
    }
  }
  return false;
}

TEST(Predicates, AgreeWithExactIntegerArithmetic) {
  RandomGenerator random(7);
  int plain_wrong = 0;
  // Points near the line y = x, a few ulps apart, where the plain formula often gets the sign wrong. Scaled by
  // 2^53 they are integers, so 128 bits hold the exact answer.
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      const Vertex a{0.5 + std::ldexp(i, -53), 0.5 + std::ldexp(j, -53)}, b{12, 12}, c{24, 24};
      const auto scaled = [](double value) { return static_cast<__int128>(std::ldexp(value, 53)); };
      const __int128 exact = (scaled(a.x) - scaled(c.x)) * (scaled(b.y) - scaled(c.y)) -
                             (scaled(a.y) - scaled(c.y)) * (scaled(b.x) - scaled(c.x));
      const int sign = (exact > 0) - (exact < 0);
      const double answer = Orient2d(a, b, c);
      ASSERT_EQ((answer > 0) - (answer < 0), sign) << i << " " << j;
      const double plain = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
      plain_wrong += ((plain > 0) - (plain < 0)) != sign;
    }
  }
  EXPECT_GT(plain_wrong, 0) << "the cases were too easy to tell anything";

  // Points near one circle, on a lattice fine enough that the plain in-circle test errs.
  for (int i = 0; i < 20000; ++i) {
    std::array<int64_t, 8> xy;
    for (int k = 0; k < 4; ++k) {
      const double angle = random.Uniform() * 2 * std::numbers::pi;
      xy[2 * k] = std::llround(std::cos(angle) * (1 << 22)) + (1 << 23);
      xy[2 * k + 1] = std::llround(std::sin(angle) * (1 << 22)) + (1 << 23);
    }
    std::array<Vertex, 4> p;
    for (int k = 0; k < 4; ++k) p[k] = {std::ldexp(double(xy[2 * k]), 30), std::ldexp(double(xy[2 * k + 1]), 30)};
    if (!(Orient2d(p[0], p[1], p[2]) > 0)) std::swap(p[1], p[2]), std::swap(xy[2], xy[4]), std::swap(xy[3], xy[5]);
    if (!(Orient2d(p[0], p[1], p[2]) > 0)) continue;
    __int128 m[3][3];
    for (int k = 0; k < 3; ++k) {
      const __int128 dx = xy[2 * k] - xy[6], dy = xy[2 * k + 1] - xy[7];
      m[k][0] = dx, m[k][1] = dy, m[k][2] = dx * dx + dy * dy;
    }
    const __int128 det = m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]) +
                         m[1][2] * (m[2][0] * m[0][1] - m[2][1] * m[0][0]) +
                         m[2][2] * (m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    const double answer = InCircle(p[0], p[1], p[2], p[3]);
    ASSERT_EQ((answer > 0) - (answer < 0), (det > 0) - (det < 0)) << i;
  }
}

TEST(Tin, TriangulatesPointsAsGeosDoes) {
  RandomGenerator random(11);
  for (int round = 0; round < 4; ++round) {
    auto points = RandomPoints(random, 400, 1000);
    // A lattice adds cocircular quadruples, where the triangulation is not unique; only their count is compared.
    std::vector<Vertex> grid;
    for (int x = 0; x < 5; ++x) {
      for (int y = 0; y < 5; ++y) {
        grid.push_back({2000.0 + x, 2000.0 + y, 0});
      }
    }
    Tin tin({0, 0, 1000, 1000});
    if (round % 2 == 0) {
      tin.AddPoints(points);
    } else {
      for (const Vertex& point : points) tin.AddPoint(point);
    }
    ASSERT_EQ(tin.Verify(), "");
    EXPECT_EQ(tin.DataNodeCount(), 400);
    // GEOS leaves out the flattest triangles along the hull, which lie between hull nodes; all else is the same.
    const auto ours = DataTriangles(tin), theirs = GeosDelaunay(points);
    std::vector<Triangle> only_ours, only_theirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(only_ours));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(only_theirs));
    EXPECT_TRUE(only_theirs.empty());
    EXPECT_LE(only_ours.size(), 2u);
    const auto hull = HullCorners(points);
    for (const Triangle& triangle : only_ours) {
      EXPECT_GE(hull.count(triangle[0]) + hull.count(triangle[1]) + hull.count(triangle[2]), 2u);
    }
    tin.AddPoints(grid);
    ASSERT_EQ(tin.Verify(), "");
    points.insert(points.end(), grid.begin(), grid.end());
    EXPECT_EQ(DataTriangles(tin).size(), GeosDelaunay(points).size());
  }
}

TEST(Tin, AcceptsPointsFarOutsideItsEnvelope) {
  Tin tin({0, 0, 1, 1});
  tin.AddLine(std::vector<Vertex>{{0.2, 0.2, 1}, {0.8, 0.8, 2}});
  tin.AddPoint({0.9, 0.1, 3});
  tin.AddPoint({1e7, -3e6, 4});
  tin.AddPoint({-5e9, 2e9, 5});
  ASSERT_EQ(tin.Verify(), "");
  EXPECT_EQ(tin.DataNodeCount(), 5);
  EXPECT_TRUE(ConstrainedPath(tin, {0.2, 0.2}, {0.8, 0.8}));
  EXPECT_EQ(tin.HeightAt({1e7, -3e6}), 4);
  for (Tin::NodeId node = 0; node < Tin::kOuterNodeCount; ++node) EXPECT_TRUE(std::isnan(tin.Node(node).z));
}

TEST(Tin, RefusesPointsTooFarForItsExactTests) {
  // Beyond about 1e73 the in-circle tests of the outer nodes overflowed and the flips never ended.
  for (const Envelope& extent : {Envelope{0, 0, 1, 1}, Envelope{0, 0, 1e75, 1e75}}) {
    Tin tin(extent);
    tin.AddLine(std::vector<Vertex>{{0.2, 0.2, 1}, {0.8, 0.8, 2}});
    tin.AddPoint({0.9, 0.1, 3});
    EXPECT_THROW(tin.AddPoint({1e75, 9, 4}), std::invalid_argument);
    EXPECT_THROW(tin.AddLine(std::vector<Vertex>{{0, 0, 1}, {-1e300, 1e300, 2}}), std::invalid_argument);
    tin.AddPoint({Tin::kLargestCoordinate, -Tin::kLargestCoordinate, 5});
    ASSERT_EQ(tin.Verify(), "");
    EXPECT_EQ(tin.DataNodeCount(), 5);
    EXPECT_TRUE(ConstrainedPath(tin, {0.2, 0.2}, {0.8, 0.8}));
  }
}

TEST(Tin, KeepsRandomCrossingTouchingAndOverlappingLines) {
  RandomGenerator random(5);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Tin tin({0, 0, 100, 100});
    std::vector<std::pair<Vertex, Vertex>> lines;
    const auto coordinate = [&] { return round % 2 ? random.Integer(0, 10) * 10.0 : random.Uniform() * 100; };
    for (int i = 0; i < 40; ++i) {
      Vertex a{coordinate(), coordinate(), random.Uniform()}, b{coordinate(), coordinate(), random.Uniform()};
      if (i % 5 == 0 && !lines.empty()) {
        // Along an earlier line: overlapping it, or touching it at a point inside.
        const auto& [p, q] = lines[random.Integer(0, static_cast<int>(lines.size()) - 1)];
        a = Interpolate(p, q, 0.25 + 0.25 * random.Integer(0, 1));
        b = i % 10 == 0 ? Interpolate(p, q, 1.5) : Vertex{b.x, b.y, b.z};
      }
      tin.AddLine(std::vector<Vertex>{a, b});
      lines.emplace_back(a, b);
      if (i % 8 == 0) tin.AddPoints(RandomPoints(random, 10, 100));
    }
    ASSERT_EQ(tin.Verify(), "");
    for (const auto& [a, b] : lines) {
      if (SameXY(a, b)) continue;
      EXPECT_TRUE(ConstrainedPath(tin, a, b)) << a.x << " " << a.y << " " << b.x << " " << b.y;
    }
  }
}

TEST(Tin, KeepsLinesAlongALatticeThatOverlapEverywhere) {
  RandomGenerator random(9);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Tin tin({0, 0, 20, 20});
    std::vector<std::pair<Vertex, Vertex>> lines;
    for (int i = 0; i < 60; ++i) {
      // Along the rows, the columns and both diagonals, so that lines run over one another and through nodes.
      static constexpr int kSteps[][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
      const auto& step = kSteps[random.Integer(0, 3)];
      const int x = random.Integer(0, 20), y = random.Integer(0, 20), length = random.Integer(0, 12);
      const Vertex a{double(x), double(y), random.Uniform()};
      const Vertex b{double(x + step[0] * length), double(y + step[1] * length), random.Uniform()};
      tin.AddLine(std::vector<Vertex>{a, b});
      lines.emplace_back(a, b);
    }
    ASSERT_EQ(tin.Verify(), "");
    for (const auto& [a, b] : lines) {
      if (SameXY(a, b)) continue;
      EXPECT_TRUE(ConstrainedPath(tin, a, b));
    }
    for (const Tin::Contour& contour : tin.Contours(0.5))
      EXPECT_TRUE(SameXY(contour.ring.front(), contour.ring.back()));
  }
  // Points on one line make no data triangle; a node keeps its height all the same.
  Tin line({0, 0, 10, 10});
  for (int i = 0; i < 50; ++i) line.AddPoint({i * 0.5, i * 0.25, 1.0 * i});
  ASSERT_EQ(line.Verify(), "");
  EXPECT_EQ(DataTriangles(line).size(), 0u);
  EXPECT_TRUE(line.Contours(10).empty());
  EXPECT_EQ(line.HeightAt({5, 2.5}), 10);
  EXPECT_TRUE(std::isnan(line.HeightAt({5, 3})));
}

TEST(Tin, SettlesDirtyInputByTheLowerHeight) {
  Tin tin({0, 0, 10, 10});
  tin.AddPoints(std::vector<Vertex>{{0, 0, 9}, {10, 0, 9}, {10, 10, 9}, {0, 10, 9}});
  // A repeated node with another height keeps the lower one, whichever comes first.
  tin.AddPoint({5, 5, 4});
  tin.AddPoint({5, 5, 6});
  tin.AddPoint({5, 5, 3});
  EXPECT_EQ(tin.HeightAt({5, 5}), 3);
  // A line through that node: the line is split there and its height there, 1.5, is lower.
  tin.AddLine(std::vector<Vertex>{{4, 4, 1}, {6, 6, 2}});
  EXPECT_EQ(tin.HeightAt({5, 5}), 1.5);
  EXPECT_TRUE(ConstrainedPath(tin, {4, 4}, {5, 5}) && ConstrainedPath(tin, {5, 5}, {6, 6}));
  // Crossing lines meet at a new node at the lower of their heights there.
  tin.AddLine(std::vector<Vertex>{{1, 2, 8}, {3, 2, 8}});
  tin.AddLine(std::vector<Vertex>{{2, 1, 2}, {2, 3, 4}});
  EXPECT_EQ(tin.HeightAt({2, 2}), 3);
  EXPECT_TRUE(ConstrainedPath(tin, {1, 2}, {3, 2}) && ConstrainedPath(tin, {2, 1}, {2, 3}));
  // A collinear overlap, and a line of no length, which is a point.
  tin.AddLine(std::vector<Vertex>{{1.5, 2, 9}, {3.5, 2, 9}});
  EXPECT_TRUE(ConstrainedPath(tin, {1, 2}, {3.5, 2}));
  const int nodes = tin.DataNodeCount();
  tin.AddLine(std::vector<Vertex>{{8, 8, 5}, {8, 8, 5}});
  EXPECT_EQ(tin.DataNodeCount(), nodes + 1);
  EXPECT_EQ(tin.HeightAt({8, 8}), 5);
  ASSERT_EQ(tin.Verify(), "");
  // A point on a constrained edge splits it, and both halves stay constrained.
  tin.AddPoint({3.25, 2, 0});
  EXPECT_TRUE(ConstrainedPath(tin, {3, 2}, {3.25, 2}) && ConstrainedPath(tin, {3.25, 2}, {3.5, 2}));
  EXPECT_EQ(tin.HeightAt({3.25, 2}), 0);
  ASSERT_EQ(tin.Verify(), "");
}

TEST(Tin, AnswersQueriesBetweenInserts) {
  RandomGenerator random(3);
  // A plane: every height inside the data equals it, up to rounding.
  const auto plane = [](double x, double y) { return 2 * x - 3 * y + 7; };
  Tin tin({0, 0, 50, 50});
  std::vector<Vertex> points;
  for (int i = 0; i < 300; ++i) {
    const double x = random.Uniform() * 50, y = random.Uniform() * 50;
    points.push_back({x, y, plane(x, y)});
  }
  tin.AddPoints(points);
  for (int i = 0; i < 200; ++i) {
    const Vertex probe{random.Uniform() * 50, random.Uniform() * 50};
    const double height = tin.HeightAt(probe);
    const Tin::TriangleId triangle = tin.TriangleAt(probe);
    if (triangle == Tin::kNone) {
      EXPECT_TRUE(std::isnan(height));
      continue;
    }
    EXPECT_NEAR(height, plane(probe.x, probe.y), 1e-9);
    for (int k = 0; k < 3; ++k) {
      const Vertex& a = tin.Node(tin.Corner(triangle, k));
      const Vertex& b = tin.Node(tin.Corner(triangle, (k + 1) % 3));
      EXPECT_GE(Orient2d(a, b, probe), 0);
    }
  }
  EXPECT_EQ(tin.TriangleAt({60, 60}), Tin::kNone);
  EXPECT_TRUE(std::isnan(tin.HeightAt({-1, 25})));
  EXPECT_EQ(tin.HeightAt(points[17]), points[17].z);

  // The outline is the convex hull of the points.
  const auto context = geos::Context();
  auto cloud = MakeMultipoint(points);
  const geos::Shape hull = geos::Own(GEOSConvexHull_r(context, geos::From(*cloud).get()));
  double hull_area = 0;
  GEOSArea_r(context, hull.get(), &hull_area);
  const auto outline = tin.Outline();
  EXPECT_NEAR(outline->Area(), hull_area, 1e-9 * hull_area);
  ASSERT_EQ(tin.OutlineRings().size(), 1u);
  EXPECT_LT(SignedArea(tin.OutlineRings()[0]), 0) << "counter-clockwise";

  // Edges in an envelope, against every edge tested by GEOS.
  const Envelope box{20, 10, 24, 30};
  const auto found = tin.EdgesIn(box);
  std::set<std::pair<Tin::NodeId, Tin::NodeId>> expected, got;
  const auto rectangle = MakeEnvelope(box);
  for (Tin::EdgeId edge = 0; edge < 3 * tin.TriangleCount(); ++edge) {
    const auto from = tin.Origin(edge), to = tin.Destination(edge);
    if (Tin::IsOuter(from) || Tin::IsOuter(to)) continue;
    if (Intersects(*rectangle, *MakePolyline({tin.Node(from), tin.Node(to)}))) {
      expected.emplace(std::min(from, to), std::max(from, to));
    }
  }
  for (Tin::EdgeId edge : found) {
    got.emplace(std::min(tin.Origin(edge), tin.Destination(edge)), std::max(tin.Origin(edge), tin.Destination(edge)));
  }
  EXPECT_EQ(got.size(), found.size()) << "each edge once";
  EXPECT_EQ(got, expected);
}

TEST(Tin, ContoursOfAConeAreClosedCircles) {
  // A cone of height = distance from its apex, sampled on rings and rays; its contours are circles about the apex.
  Tin tin({-100, -100, 100, 100});
  std::vector<Vertex> points{{0, 0, 0}};
  for (int ring = 1; ring <= 20; ++ring) {
    const double radius = 5.0 * ring;
    for (int k = 0; k < 72; ++k) {
      const double angle = 2 * std::numbers::pi * k / 72 + ring * 0.01;
      points.push_back({radius * std::cos(angle), radius * std::sin(angle), radius});
    }
  }
  tin.AddPoints(points);
  for (const double level : {12.3, 37.0 / 3, 50.0, 99.9}) {
    SCOPED_TRACE(level);
    const auto contours = tin.Contours(level);
    ASSERT_EQ(contours.size(), 1u);
    const auto& ring = contours[0].ring;
    EXPECT_EQ(std::memcmp(&contours[0].value, &level, sizeof level), 0);
    ASSERT_GT(ring.size(), 60u);
    EXPECT_TRUE(SameXY(ring.front(), ring.back()));
    for (const Vertex& vertex : ring) {
      EXPECT_EQ(vertex.z, level);
      EXPECT_NEAR(std::hypot(vertex.x, vertex.y), level, level * 0.01);
    }
    EXPECT_LT(SignedArea(ring), 0) << "counter-clockwise about the low ground";
    EXPECT_NEAR(tin.ContourPolygon(level)->Area(), std::numbers::pi * level * level, 0.02 * level * level);
    EXPECT_TRUE(GEOSisValid_r(geos::Context(), geos::From(*tin.ContourPolygon(level)).get()));
  }
  // Above the data, the contour is the outline; below it there is none.
  EXPECT_NEAR(tin.ContourPolygon(1000)->Area(), tin.Outline()->Area(), 1e-9);
  EXPECT_TRUE(tin.Contours(-1).empty());
  // A node exactly at the level is inside: the ring at radius 50 lies on the contour.
  const auto polygon = tin.ContourPolygon(50);
  EXPECT_TRUE(Intersects(*polygon, *MakePoint(points[1 + 9 * 72])));
  // So is ground that lies flat at the level: a square with a pit beside a square all at the level.
  Tin flat({0, 0, 20, 10});
  flat.AddPoints(
      std::vector<Vertex>{{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {0, 10, 1}, {10, 10, 1}, {20, 10, 1}, {5, 5, 0}});
  EXPECT_NEAR(flat.ContourPolygon(1)->Area(), 200, 1e-9);
}

TEST(Tin, ContoursGiveOneLinePerLoop) {
  // Two pits and a ridge: at a low level two loops, at a high one a single loop with a hole around a peak.
  Tin tin({0, 0, 30, 10});
  std::vector<Vertex> points;
  for (int x = 0; x <= 30; ++x) {
    for (int y = 0; y <= 10; ++y) {
      const double pit = std::min(std::hypot(x - 5, y - 5), std::hypot(x - 25, y - 5));
      const double peak = std::max(0.0, 8 - 2 * std::hypot(x - 15, y - 5));
      points.push_back({double(x), double(y), pit + peak});
    }
  }
  tin.AddPoints(points);
  EXPECT_EQ(tin.Contours(3).size(), 2u);
  const auto high = tin.Contours(12);
  ASSERT_EQ(high.size(), 2u);
  const double area_sum = SignedArea(high[0].ring) + SignedArea(high[1].ring);
  EXPECT_TRUE((SignedArea(high[0].ring) > 0) != (SignedArea(high[1].ring) > 0)) << "an outer ring and a hole";
  EXPECT_NEAR(-area_sum, tin.ContourPolygon(12)->Area(), 1e-9);
}

/// The area of the data at or below the level, triangle by triangle.
double AreaAtOrBelow(const Tin& tin, double level) {
  double area = 0;
  for (Tin::TriangleId t = 0; t < tin.TriangleCount(); ++t) {
    if (!tin.IsDataTriangle(t)) continue;
    std::vector<Vertex> piece;
    for (int i = 0; i < 3; ++i) {
      const Vertex& a = tin.Node(tin.Corner(t, i));
      const Vertex& b = tin.Node(tin.Corner(t, (i + 1) % 3));
      if (a.z <= level) piece.push_back(a);
      if ((a.z <= level) != (b.z <= level)) {
        const double s = (level - a.z) / (b.z - a.z);
        piece.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)});
      }
    }
    if (piece.size() >= 3) {
      piece.push_back(piece.front());
      area += std::abs(SignedArea(piece));
    }
  }
  return area;
}

TEST(Tin, ContoursKeepTheirLoopsWhereALineEndsWithinRoundingOfAnother) {
  // Streets of a service area at the junction where one, cut at the break of 6, ends a hair beside another that runs
  // on: the triangle between them is a sliver, and the level crosses its long edge at the very place of the cut.
  const Vertex cut{541096.35220993252, 5227603.1810514294, 6};
  const Vertex from{541095.93590447982, 5227602.0546126012, 5.9966235350004764};
  const Vertex to{541100.08154527762, 5227613.2718828339, 6.0302469501224216};
  const std::vector<Vertex> around{{541177.50229057798, 5227552.0549972877, 5.8742689501224223},
                                   {541059.09259178943, 5227637.2594753103, 6},
                                   {541059.21412011981, 5227637.3917854019, 6},
                                   {541060.96499999997, 5227639.2980000004, 5.9834434501224205},
                                   {541055.36529790517, 5227633.2015030337, 6},
                                   {541055.18314790516, 5227633.0031930339, 6},
                                   {541042.75, 5227619.4670000002, 6.0372994501224202},
                                   {541048.81216696464, 5227626.0669908356, 6.0909034501224202},
                                   {541103.49428607547, 5227622.506073066, 6},
                                   {541058.451, 5227500.6279999996, 5.6926004501224226}};
  for (const bool points_last : {false, true}) {
    for (const bool cut_first : {false, true}) {
      SCOPED_TRACE(testing::Message() << "points last " << points_last << ", cut first " << cut_first);
      Tin tin({541000, 5227450, 541200, 5227700});
      if (!points_last) tin.AddPoints(around);
      tin.AddLine(std::vector<Vertex>{from, cut_first ? cut : to});
      tin.AddLine(std::vector<Vertex>{from, cut_first ? to : cut});
      if (points_last) tin.AddPoints(around);
      ASSERT_EQ(tin.Verify(), "");
      const Ref<Geometry> polygon = tin.ContourPolygon(6);
      EXPECT_NEAR(polygon->Area(), AreaAtOrBelow(tin, 6), 1e-6);
      EXPECT_TRUE(GEOSisValid_r(geos::Context(), geos::From(*polygon).get()));
    }
  }
}

TEST(Tin, ContoursLoseNoGroundWhereStreetsAreCutAtTheirBreaks) {
  // Streets among ground points, each crossing a break also cut at it, the cut a hair beside the street: slivers,
  // crossings on nodes and crossings ulps apart, where a contour's loops meet at places with several ways on.
  const double levels[] = {2, 3.5, 5, 6, 7.25};
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    RandomGenerator random(seed);
    const double x0 = 541000, y0 = 5227000;
    Tin tin({x0, y0, x0 + 1000, y0 + 1000});
    std::vector<Vertex> points;
    for (int i = 0; i < 30 + static_cast<int>(seed % 50); ++i) {
      points.push_back({x0 + random.Uniform() * 1000, y0 + random.Uniform() * 1000, random.Integer(0, 39) / 4.0});
    }
    tin.AddPoints(points);
    for (int i = 0; i < 60; ++i) {
      const Vertex& a = points[random.Integer(0, static_cast<int32_t>(points.size()) - 1)];
      const double angle = random.Uniform() * 2 * std::numbers::pi, length = 5 + random.Uniform() * 200;
      const Vertex b{a.x + length * std::cos(angle), a.y + length * std::sin(angle),
                     a.z + length / 40 * (0.5 + random.Uniform())};
      const double level = levels[random.Integer(0, 4)];
      if (a.z < level && b.z > level) {
        const double t = (level - a.z) / (b.z - a.z);
        const Vertex cut{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level};
        tin.AddLine(std::vector<Vertex>{a, cut});
      }
      tin.AddLine(std::vector<Vertex>{a, b});
    }
    for (const double level : levels) {
      double area = 0;
      for (const Tin::Contour& contour : tin.Contours(level)) area -= SignedArea(contour.ring);
      const double expected = AreaAtOrBelow(tin, level);
      EXPECT_NEAR(area, expected, 1e-6 * expected) << "seed " << seed << ", level " << level;
    }
  }
}

}  // namespace
}  // namespace kovu
