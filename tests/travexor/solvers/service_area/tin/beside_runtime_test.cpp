// The TIN polygons of real streets beside those of the runtime path, from the same search.

#include <gtest/gtest.h>

#include "engines/search/sa_generator.h"
#include "platform/geometry/geos_shape.h"
#include "platform/geometry/topology.h"
#include "tests/engines/search/travel_mode_view.h"
#include "tests/support/basics/test_data.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

namespace kovu::sa {
namespace {

using namespace test;

bool Valid(const Geometry& polygon) { return GEOSisValid_r(geos::Context(), geos::From(polygon).get()) == 1; }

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
  const rz::Sa_index index(graph, std::max(extent.Width(), extent.Height()) / 400);
  const rz::Sa_generator generator(graph, index, -1, 0);
  const std::vector<double> breaks{3, 6};
  rz::Sa_search search(view, impedance);
  for (size_t origin = 0; origin < std::min<size_t>(places.size(), 3); ++origin) {
    SCOPED_TRACE(testing::Message() << "from " << ToUtf8(places[origin].name));
    const auto parts = search.run({&locations[origin], 1}, breaks.back() * 1.2);
    FacilityPolygonResult cells;
    cells.breaks = breaks;
    generator.generate_facility(parts, false, false, cells);

    TinPolygonSettings settings;
    // 2 divided by the XY units: twice the resolution.
    settings.min_piece_length = 2 * streets->GetSpatialReference()->XYResolution();
    settings.cost_factor = 1.2;
    settings.facility_breaks[0] = breaks;
    TinPolygonBuilder builder(settings);
    PolygonEntries polygons;
    std::vector<int32_t> failed;
    const auto records = generator.records_of(parts);
    ASSERT_EQ(builder.Generate(records, polygons, failed), TinPolygonOutcome::kBuilt);
    ASSERT_EQ(polygons.size(), breaks.size());
    for (const PolygonEntry& entry : polygons) {
      const size_t b = entry.to_break == breaks[0] ? 0 : 1;
      ASSERT_TRUE(cells.polygons[b]);
      const Geometry& cell = *cells.polygons[b];
      const double outside = Difference(cell, *entry.polygon)->Area() / cell.Area();
      // Places reached well under the break are inside, those reached well over it mostly outside.
      int under = 0, under_inside = 0, over = 0, over_inside = 0;
      for (const ServiceAreaLineRecord& record : records) {
        const bool inside = Contains(*entry.polygon, *MakePoint({record.to_x, record.to_y}));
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

}  // namespace
}  // namespace kovu::sa
