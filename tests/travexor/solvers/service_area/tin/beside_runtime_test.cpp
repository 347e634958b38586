// The TIN polygons of real streets beside those of the runtime path, from the same search.

#include <gtest/gtest.h>

#include "engines/search/sa_generator.h"
#include "platform/geometry/geos_shape.h"
#include "platform/geometry/topology.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/engines/search/travel_mode_view.h"
#include "tests/support/basics/test_data.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

namespace kovu::sa {
namespace {

using namespace test;

// Zero wherever the shapes touch or one covers the other, so a point inside a polygon is at
// distance 0.
double ShapeDistance(const Geometry& a, const Geometry& b) {
  double distance = 0;
  GEOSDistance_r(geos::Context(), geos::From(a).get(), geos::From(b).get(), &distance);
  return distance;
}

/// Judged by GEOS on the rings as they are: the platform's conversion to GEOS repairs them first.
bool Valid(const Geometry& polygon) {
  GeosCheck geos;
  return geos.Valid(polygon);
}

// One search per origin feeds both polygon makers: the generator draws the cells from its parts,
// and the builder draws the TIN from the records of those same parts. A difference between the two
// shapes therefore comes from the drawing and not from the routing.
TEST(TinPolygonsBesideTheRuntime, HoldWhatLiesUnderTheBreakAndNotWhatLiesOverItInLiechtenstein) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const TravelModeSettings& mode = *streets->schema().FindTravelMode(L"Driving Time");
  const rz::tn::View view = ViewOf(*streets.network(), mode);
  const int32_t impedance = streets->schema().Attribute(mode.impedance_attribute).id;
  const std::vector<RealPlace> places = streets.Places();
  const std::vector<rz::Search_location> locations = LocationsOf(view, places);
  const Graph& graph = view.graph();
  Envelope extent;
  for (const JunctionPoint& p : graph.junction_point) extent.Add(Vertex{p.x, p.y});
  // The longer side of the extent over 400: a side of 20,000 gives 50, the number that the next
  // test passes outright.
  const rz::Sa_index index(graph, std::max(extent.Width(), extent.Height()) / 400);
  const rz::Sa_generator generator(graph, index, -1, 0);
  const std::vector<double> breaks{3, 6};
  rz::Sa_search search(view, impedance);
  for (size_t origin = 0; origin < std::min<size_t>(places.size(), 3); ++origin) {
    SCOPED_TRACE(testing::Message() << "from " << ToUtf8(places[origin].name));
    // The search runs to 6 * 1.2 = 7.2, past the last break. Without that there would be no
    // records starting beyond 6.5, and the strict check on `over` below would compare 0 with 0 and
    // fail.
    const auto parts = search.run({&locations[origin], 1}, ImpedanceUnits{breaks.back() * 1.2});
    FacilityPolygonResult cells;
    cells.breaks = breaks;
    generator.generate_facility(parts, false, false, cells);

    TinPolygonSettings settings;
    // 2 divided by the XY units: twice the resolution.
    settings.min_piece_length = 2 * streets->GetSpatialReference()->XYResolution();
    settings.cost_factor = 1.2;
    // The key is 0 whichever place is the origin, as each search is given a single location.
    settings.facility_breaks[0] = breaks;
    TinPolygonBuilder builder(settings);
    PolygonEntries polygons;
    std::vector<int32_t> failed;
    const auto records = generator.records_of(parts);
    ASSERT_EQ(builder.Generate(records, polygons, failed), TinPolygonOutcome::kBuilt);
    ASSERT_EQ(polygons.size(), breaks.size());
    for (const PolygonEntry& entry : polygons) {
      // Matched by the break and not by the position in the list: an entry up to 3 takes the first
      // cell polygon, the other the second.
      const size_t b = entry.to_break == breaks[0] ? 0 : 1;
      ASSERT_TRUE(cells.polygons[b]);
      const Geometry& cell = *cells.polygons[b];
      // The share of the cells' area that the TIN misses, from 0 when it covers them all to 1 when
      // they are apart. Ground that only the TIN covers does not show here; the comparison of
      // areas at the end bounds it.
      const double outside = Difference(cell, *entry.polygon)->Area() / cell.Area();
      // Places reached well under the break are inside, those reached well over it mostly outside.
      int under = 0, under_inside = 0, over = 0, over_inside = 0;
      for (const ServiceAreaLineRecord& record : records) {
        const bool inside = Contains(*entry.polygon, *MakePoint({record.to_x, record.to_y}));
        // For the break at 3, a record counts as under if it ends before 2.5 and as over if it
        // starts after 3.5. Those between count as neither, since the outline may pass on either
        // side of them. Both kinds are judged by the point at their far end.
        if (record.to_cost < entry.to_break - 0.5) ++under, under_inside += inside;
        if (record.from_cost > entry.to_break + 0.5) ++over, over_inside += inside;
      }
      std::printf(
          "from %s to %g: TIN %.3g m2, cells %.3g m2; cells outside the TIN %.3f; inside: %d of %d under, %d of %d "
          "over\n",
          ToUtf8(places[origin].name).c_str(), entry.to_break, entry.polygon->Area(), cell.Area(), outside,
          under_inside, under, over_inside, over);
      EXPECT_TRUE(Valid(*entry.polygon));
      EXPECT_EQ(under_inside, under);
      EXPECT_LT(over_inside, 0.2 * over);
      EXPECT_LT(outside, 0.1);
      // The TIN fills the ground between roads that the cells leave out: larger, but not out of all measure.
      EXPECT_LT(entry.polygon->Area(), 3 * cell.Area());
    }
  }
}

TEST(TinPolygonsBesideTheRuntime, SplitAndMergedPolygonsOfSeveralFacilitiesInLiechtenstein) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const TravelModeSettings& mode = *streets->schema().FindTravelMode(L"Driving Time");
  const rz::tn::View view = ViewOf(*streets.network(), mode);
  const int32_t impedance = streets->schema().Attribute(mode.impedance_attribute).id;
  const std::vector<RealPlace> places = streets.Places();
  // The search below takes three locations straight from the array's start, with no check of its
  // length, so the test has to stop here when there are fewer.
  ASSERT_GE(places.size(), 3u);
  const std::vector<rz::Search_location> locations = LocationsOf(view, places);
  const rz::Sa_index index(view.graph(), 50);
  const rz::Sa_generator generator(view.graph(), index, -1, 0);
  rz::Sa_search search(view, impedance);
  const std::vector<double> breaks{2, 4};
  const auto records = generator.records_of(search.run({locations.data(), 3}, ImpedanceUnits{breaks.back() * 1.2}));
  for (const TinPolygonMode polygon_mode : {TinPolygonMode::kNonOverlapping, TinPolygonMode::kMerged}) {
    SCOPED_TRACE(static_cast<int>(polygon_mode));
    TinPolygonSettings settings;
    settings.mode = polygon_mode;
    settings.min_piece_length = 2 * streets->GetSpatialReference()->XYResolution();
    settings.cost_factor = 1.2;
    // The entries under -1 are those of no single facility, which the last loop holds against all
    // three places.
    for (int32_t facility : {-1, 0, 1, 2}) settings.facility_breaks[facility] = breaks;
    TinPolygonBuilder builder(settings);
    PolygonEntries polygons;
    std::vector<int32_t> failed;
    ASSERT_EQ(builder.Generate(records, polygons, failed), TinPolygonOutcome::kBuilt);
    EXPECT_TRUE(failed.empty());
    // Two breaks give 2 polygons when merged, and 3 facilities * 2 breaks = 6 otherwise.
    EXPECT_EQ(polygons.size(), polygon_mode == TinPolygonMode::kMerged ? 2u : 6u);
    for (size_t i = 0; i < polygons.size(); ++i) {
      EXPECT_TRUE(Valid(*polygons[i].polygon));
      for (size_t j = i + 1; j < polygons.size(); ++j) {
        // Only polygons of different facilities have to keep apart; those of one facility differ
        // by break and are not compared.
        if (polygons[i].facility == polygons[j].facility) continue;
        const double shared = Intersection(*polygons[i].polygon, *polygons[j].polygon, Dimension::kAreas)->Area();
        // Relative to the first polygon's size, which leaves room for rounding along a common
        // border: under 1 for an area of 1,000,000.
        EXPECT_LT(shared, 1e-6 * polygons[i].polygon->Area());
      }
    }
    // Every facility lies in its own polygons, or in the merged ones.
    for (const PolygonEntry& entry : polygons) {
      for (size_t f = 0; f < 3; ++f) {
        if (entry.facility != -1 && entry.facility != static_cast<int32_t>(f)) continue;
        // A place inside its polygon is at 0; one outside still passes within 50 of the edge.
        EXPECT_LT(ShapeDistance(*entry.polygon, *places[f].point), 50) << f;
      }
    }
  }
}

}  // namespace
}  // namespace kovu::sa
