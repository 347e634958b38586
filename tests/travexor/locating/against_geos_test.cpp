// Locating on random streets, checked against searches through all features with GEOS.

#include <random>

#include "platform/framework/files.h"
#include "platform/geometry/geos_shape.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/random_streets.h"
#include "tests/travexor/locating/test_analysis.h"
#include "travexor/locating/location_ranges.h"

namespace kovu::test {
namespace {

using geos::Context;

struct GeosStreet {
  int64_t oid;
  geos::Shape line;
};

// The order of this list matters: among equally near streets, the nearest-street test expects the
// first one.
std::vector<GeosStreet> StreetsOf(const TestNetwork& town) {
  std::vector<GeosStreet> streets;
  for (const Row& row : town->SourceTable(1)->Search()) streets.push_back({row.Id(), geos::From(*row.Shape())});
  return streets;
}

double DistanceBetween(const geos::Shape& a, const geos::Shape& b) {
  double distance = 0;
  GEOSDistance_r(Context(), a.get(), b.get(), &distance);
  return distance;
}

double LengthOf(const geos::Shape& shape) {
  double length = 0;
  GEOSLength_r(Context(), shape.get(), &length);
  return length;
}

geos::Shape PointOn(const geos::Shape& line, double fraction) {
  // SideByGeos steps past the ends of a line, and GEOS measures a negative length back from the
  // far end. Without the clamp, a fraction of -1e-6 would give a point near the end of the line,
  // not its start.
  return geos::Own(GEOSInterpolateNormalized_r(Context(), line.get(), std::clamp(fraction, 0.0, 1.0)));
}

Vertex VertexOf(const geos::Shape& point) {
  Vertex vertex;
  GEOSGeomGetX_r(Context(), point.get(), &vertex.x);
  GEOSGeomGetY_r(Context(), point.get(), &vertex.y);
  return vertex;
}

/// By the turn from a little before the foot of the point, through a little after it, to the point.
SideOfEdge SideByGeos(const geos::Shape& line, double fraction, const Vertex& point) {
  const Vertex a = VertexOf(PointOn(line, fraction - 1e-6));
  const Vertex b = VertexOf(PointOn(line, fraction + 1e-6));
  // This is the sign of the cross product of b - a and point - a. With a at (0, 0), b at (1, 0)
  // and the point at (0.5, -1), it compares -1 < 0, which is right. A point exactly on the line
  // compares equal and counts as left.
  return (b.x - a.x) * (point.y - a.y) < (b.y - a.y) * (point.x - a.x) ? SideOfEdge::kRight : SideOfEdge::kLeft;
}

Vertex RandomVertex(std::mt19937& random, const Envelope& within) {
  // The parts of a braced list are evaluated in order, so x is drawn before y and the seed alone
  // decides the sequence of points.
  return {std::uniform_real_distribution(within.xmin, within.xmax)(random),
          std::uniform_real_distribution(within.ymin, within.ymax)(random)};
}

TEST(LocatingAgainstGeos, PointsLandOnTheNearestStreet) {
  std::mt19937 random(1);
  const TemporaryFolder folder;
  for (int map = 0; map < 6; ++map) {
    const TestNetwork town(RandomStreetMap(random),
                           map == 0 ? CreateWorkspace(PathText(folder.path() / "town.lms")) : nullptr);
    const TestAnalysis analysis(town.network());
    const std::vector<GeosStreet> streets = StreetsOf(town);
    const Envelope area = town->Extent().Scaled(1.5);
    for (int i = 0; i < 700; ++i) {
      const Ref<Geometry> point = MakePoint(RandomVertex(random, area), town->GetSpatialReference());
      const geos::Shape probe = geos::From(*point);
      // Streets that meet at the nearest junction are equally near, and the first of them wins.
      const GeosStreet* nearest = &streets.front();
      for (const GeosStreet& street : streets) {
        // A later street takes over only if it is nearer by more than 1e-8, so rounding does not
        // break a tie. With distances 5, 4.999999999 and 4, the second is passed over and the
        // third is taken.
        if (DistanceBetween(street.line, probe) < DistanceBetween(nearest->line, probe) - 1e-8) nearest = &street;
      }
      const double fraction = GEOSProjectNormalized_r(Context(), nearest->line.get(), probe.get());

      const LocateResult found = analysis.Locate(point);
      const NetworkLocation location = LocationValueOf(found.location);
      ASSERT_NEAR(found.distance, DistanceBetween(nearest->line, probe), 1e-6);
      ASSERT_EQ(location.source_oid, nearest->oid) << map << " " << i;
      ASSERT_NEAR(location.position, fraction, 1e-8);
      ASSERT_EQ(location.side, SideByGeos(nearest->line, fraction, point->Position())) << map << " " << i;
    }
  }
}

/// The places that the ranges of one direction cover, by street.
std::map<int64_t, std::vector<Ref<Geometry>>> CoveredLines(const TestNetwork& town, const RZLocationRanges& ranges,
                                                           EdgeDirection direction) {
  std::map<int64_t, std::vector<Ref<Geometry>>> lines;
  for (const auto* list : {&ranges.FullEdges(), &ranges.PartialEdges()}) {
    for (const RZLocationRanges::EdgeRange& range : *list) {
      if (range.direction != direction) continue;
      const Edge edge = town->EdgeById(range.edge, direction);
      const Ref<Geometry> street = town->SourceTable(1)->GetRow(edge.ObjectId())->Shape();
      // The ends of a range are positions on its edge, so PositionAt turns both into positions on
      // the street before its curve is cut.
      lines[edge.ObjectId()].push_back(street->SubCurve(edge.PositionAt(range.from), edge.PositionAt(range.to)));
    }
  }
  return lines;
}

void ExpectSamePlaces(const geos::Shape& expected, const std::vector<Ref<Geometry>>& pieces) {
  // A failure here leaves this helper but not the test that calls it, so the remaining streets are
  // still compared.
  ASSERT_EQ(geos::Answer(GEOSisEmpty_r(Context(), expected.get())), pieces.empty());
  double length = 0;
  for (const Ref<Geometry>& piece : pieces) {
    // The samples below show that each piece lies on an expected place, but not that the pieces
    // cover them all. The summed length finds a piece that is missing or given twice.
    length += piece->Length();
    for (const double fraction : {0.0, 0.5, 1.0})
      EXPECT_LT(DistanceBetween(expected, geos::From(*piece->PointAt(fraction))), 0.002);
  }
  EXPECT_NEAR(length, LengthOf(expected), 0.005);

  // A crossing at a single point has no length, so its loss would pass the sum above. That is why
  // each point gathered here must lie within 0.002 of some piece.
  const auto crossings = Make<Geometry>(GeometryType::kMultipoint);
  geos::AppendTo(expected.get(), *crossings);
  for (const Vertex& crossing : crossings->Vertices()) {
    EXPECT_TRUE(std::ranges::any_of(
        pieces, [&](const auto& piece) { return NearestPoint(piece->Curve(), crossing).distance < 0.002; }));
  }
}

TEST(LocatingAgainstGeos, BarrierRangesAreTheIntersection) {
  std::mt19937 random(2);
  for (int map = 0; map < 8; ++map) {
    const TestNetwork town(RandomStreetMap(random));
    const TestAnalysis analysis(town.network());
    const std::vector<GeosStreet> streets = StreetsOf(town);
    const Envelope area = town->Extent().Scaled(1.2);
    for (int i = 0; i < 20; ++i) {
      const std::vector corners{RandomVertex(random, area), RandomVertex(random, area), RandomVertex(random, area)};
      // Even numbers give a triangle and odd ones a line of two segments.
      const Ref<Geometry> barrier = i % 2 ? MakePolyline(corners, town->GetSpatialReference())
                                          : MakePolygon(corners, town->GetSpatialReference());
      const auto ranges = Require<RZLocationRanges>(Get(analysis.locator, &IRZLocator::LocateRanges, barrier));
      // Both directions are held to the same intersection, since a barrier covers a street
      // whichever way it is travelled.
      for (const EdgeDirection direction : {EdgeDirection::kAlong, EdgeDirection::kAgainst}) {
        auto covered = CoveredLines(town, *ranges, direction);
        for (const GeosStreet& street : streets) {
          SCOPED_TRACE(testing::Message() << "map " << map << ", barrier " << i << ", street " << street.oid);
          // For a street without ranges, operator[] adds an empty list, which then has to match an
          // empty intersection.
          ExpectSamePlaces(geos::Own(GEOSIntersection_r(Context(), street.line.get(), geos::From(*barrier).get())),
                           covered[street.oid]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
