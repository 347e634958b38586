// Polygons of the runtime path: the search's parts drawn on the index's raster.

#include <random>

#include "engines/search/sa_generator.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/rules_on_network.h"

namespace kovu::rz {
namespace {

using namespace test;

// A random town with default rules, its barriers and the view that searches run on. The seed fixes
// the town and also the places drawn from it later, as both come from the same generator.
struct Town {
  explicit Town(int seed) : random(seed), network(RandomStreetMap(random)) {
    const MapRules rules;
    AttributeValues values = *network->SharedValues();
    values.SetParameterValues(ParameterValues(rules));
    std::vector<int32_t> restrictions;
    for (const std::wstring& name : RestrictionNames(rules)) restrictions.push_back(network.AttributeId(name));
    // The view is built last and in place, since it takes the parameter values, restrictions and
    // barriers prepared above.
    view.emplace(values, tn::Backtrack_policy(3), restrictions, std::make_shared<Barriers>(BarriersOn(network, rules)));
    impedance = network.AttributeId(ImpedanceName(rules));
  }
  // A place at a node becomes a junction, any other a fraction along its edge. The side of the
  // street is not set, whatever the place says of it.
  Search_location Place(const MapPlace& place) const {
    if (place.node >= 0) return {{.junction = network.JunctionOf(place.node).index()}};
    const Edge edge = network.EdgeOf(place);
    return {.position = {.edge = {edge.arc(), edge.FractionAt(place.position)}}};
  }
  // The longer side of the box around the junctions. The tests divide it by 150 for the raster: a
  // town of 3000 by 1500 gives 20.
  double Extent() const {
    Envelope extent;
    for (const JunctionPoint& p : view->graph().junction_point) extent.Add(Vertex{p.x, p.y});
    return std::max(extent.Width(), extent.Height());
  }

  // Must stay ahead of the network: members are initialized in the order of their declaration, and
  // the network is drawn from this generator.
  std::mt19937 random;
  TestNetwork network;
  std::optional<tn::View> view;
  int32_t impedance = 0;
};

TEST(ServiceAreaPolygons, ReachedJunctionsLieInNestedValidPolygons) {
  for (int seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE(seed);
    Town town(seed);
    const Graph& graph = town.view->graph();
    const Sa_index index(graph, town.Extent() / 150);
    const MapPlace place = RandomPlace(town.random, town.network.map());
    const std::vector<Search_location> facility{town.Place(place)};
    Sa_search search(*town.view, town.impedance);
    // The search goes as far as the largest break, 3, so that one set of parts serves all three
    // breaks and both levels of detail.
    const std::vector<ServiceAreaEdge> parts = search.run(facility, ImpedanceUnits{3}, {});
    for (const bool detailed : {false, true}) {
      const Sa_generator generator(graph, index, detailed ? 3 * index.cell_size() : -1, 0);
      FacilityPolygonResult result;
      result.breaks = {1, 2, 3};
      generator.generate_facility(parts, false, detailed, result);
      test::GeosCheck geos;
      for (size_t b = 0; b < result.polygons.size(); ++b) {
        if (!result.polygons[b]) continue;
        EXPECT_TRUE(geos.Valid(*result.polygons[b])) << geos.Reason();
        if (b > 0 && result.polygons[b - 1]) {
          // Nesting is checked loosely, as each polygon is drawn on a raster: less than 2 percent
          // of the smaller one may stick out. Of an area of 500, that is less than 10.
          EXPECT_LT(geos.AreaOutside(*result.polygons[b - 1], *result.polygons[b]),
                    0.02 * geos.Area(*result.polygons[b - 1]));
        }
        // Every part within the break, well inside it, has its ends in the polygon or a cell and a half from it.
        for (const ServiceAreaLineRecord& record : generator.records_of(parts)) {
          // At break 2 only the records that end at a cost of 1.8 or less are checked. Those
          // nearer the break lie where the outline itself runs.
          if (record.to_cost > result.breaks[b] - 0.2) continue;
          for (const Vertex& end : {Vertex{record.from_x, record.from_y}, Vertex{record.to_x, record.to_y}}) {
            EXPECT_LE(geos.Distance(*result.polygons[b], end.x, end.y), 1.5 * index.cell_size());
          }
        }
      }
    }
  }
}

TEST(ServiceAreaPolygons, DetailedOnesLeaveOutTheAreasClosedToTravel) {
  for (int seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(seed);
    Town town(seed);
    const Graph& graph = town.view->graph();
    const Sa_index index(graph, town.Extent() / 150);
    const std::vector<Search_location> facility{town.Place(RandomPlace(town.random, town.network.map()))};
    const std::vector<ServiceAreaEdge> parts =
        Sa_search(*town.view, town.impedance).run(facility, ImpedanceUnits{3}, {});
    Sa_generator generator(graph, index, 3 * index.cell_size(), 0);
    const std::vector<ServiceAreaLineRecord> records = generator.records_of(parts);
    // Without records there is no starting place to put the closed area around.
    if (records.empty()) continue;
    // Around the place where the facility's search sets out, which every polygon holds.
    const double x = records.front().from_x, y = records.front().from_y, r = 2 * index.cell_size();
    // A square of four cells a side around that place, its first corner repeated at the end to
    // close the ring.
    const Ref<Geometry> area =
        MakePolygon({{x - r, y - r}, {x - r, y + r}, {x + r, y + r}, {x + r, y - r}, {x - r, y - r}});
    // The parts were searched without this barrier and still run through the area, so it is the
    // generator alone that has to keep the polygons out of it. It must be added before they are
    // generated.
    generator.add_polygon_barrier(area);
    FacilityPolygonResult result;
    result.breaks = {1, 2, 3};
    generator.generate_facility(parts, false, true, result);
    test::GeosCheck geos;
    for (const Ref<Geometry>& polygon : result.polygons) {
      if (!polygon || polygon->IsEmpty()) continue;
      EXPECT_TRUE(geos.Valid(*polygon)) << geos.Reason();
      // The tolerance grows with the square, whose area is 4 r * r, so it stays at a
      // four-millionth of that area whatever the size of the town.
      EXPECT_LT(geos.SharedArea(*polygon, *area), 1e-6 * r * r);
    }
  }
}

TEST(ServiceAreaPolygons, FacilitiesThatShareNoAreaAndAMergeCloseToTheirUnion) {
  for (int seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    Town town(seed);
    const Graph& graph = town.view->graph();
    const Sa_index index(graph, town.Extent() / 150);
    std::vector<Search_location> facilities;
    for (int i = 0; i < 3; ++i) facilities.push_back(town.Place(RandomPlace(town.random, town.network.map())));
    Sa_search search(*town.view, town.impedance);
    const std::vector<ServiceAreaEdge> parts = search.run(facilities, ImpedanceUnits{2}, {});
    const Sa_generator generator(graph, index, -1, 0);
    // The merge has a single entry, under the key -1. Its breaks are set beforehand, as are those
    // of each facility in the next line, because the generator reads from the results which breaks
    // to draw.
    FacilityPolygonResults separate, merged{{-1, {.breaks = {1, 2}}}};
    for (uint32_t f = 0; f < facilities.size(); ++f) separate[static_cast<int32_t>(f)].breaks = {1, 2};
    generator.generate_non_overlapping(parts, false, separate);
    generator.generate_merged(parts, false, false, merged);
    test::GeosCheck geos;
    for (auto a = separate.begin(); a != separate.end(); ++a) {
      for (const Ref<Geometry>& polygon : a->second.polygons) {
        if (polygon) {
          EXPECT_TRUE(geos.Valid(*polygon)) << geos.Reason();
        }
      }
      // Starting after a takes each pair once and never sets a facility against itself. Only
      // polygons of the same break are compared.
      for (auto b = std::next(a); b != separate.end(); ++b) {
        for (size_t i = 0; i < std::min(a->second.polygons.size(), b->second.polygons.size()); ++i) {
          if (a->second.polygons[i] && b->second.polygons[i]) {
            EXPECT_LT(geos.SharedArea(*a->second.polygons[i], *b->second.polygons[i]), 1e-6);
          }
        }
      }
    }
    // The merge covers what each facility reaches by itself.
    std::vector<FacilityPolygonResult> each(facilities.size());
    // These pointers own nothing: the polygons are held by the results in each, which has its full
    // size from the start and must outlive them.
    std::vector<const Geometry*> alone;
    for (size_t f = 0; f < facilities.size(); ++f) {
      each[f].breaks = {1, 2};
      generator.generate_facility(search.run({&facilities[f], 1}, ImpedanceUnits{2}, {}), false, false, each[f]);
      // The last polygon belongs to the largest break, 2. A facility without one adds nothing to
      // the union.
      if (!each[f].polygons.empty() && each[f].polygons.back()) alone.push_back(each[f].polygons.back().get());
    }
    const FacilityPolygonResult& all = merged.begin()->second;
    ASSERT_FALSE(all.polygons.empty());
    if (!alone.empty() && all.polygons.back()) {
      EXPECT_TRUE(geos.Valid(*all.polygons.back())) << geos.Reason();
      const double expected = geos.UnionArea(alone);
      // The union counts ground shared by facilities once, as the merge should. With a union of
      // 50, the merge may measure from 45 to 55.
      EXPECT_NEAR(geos.Area(*all.polygons.back()), expected, 0.1 * expected);
    }
  }
}

/// The smallest cell of a network in degrees whose junctions lie at `longitudes`, on a parallel near the equator, for a
/// trim too small to matter.
double SmallestCell(std::span<const double> longitudes, double full_turn, GroundFrame frame = {}) {
  std::vector<JunctionPoint> points;
  // The latitudes are 0, 1e-5, 2e-5 and so on, so the points differ while the height stays far
  // below the width, and the longitudes decide the cell.
  for (const double x : longitudes) points.push_back({x, points.size() * 1e-5});
  GraphArrays arrays;
  arrays.junction_point = points;
  return Sa_index::cell_size_for_trim(Graph(arrays), 1e-9, 1, frame, full_turn);
}

// A network on both sides of the antimeridian gets cells of a thousandth of the band of longitudes that holds it, not
// of the map from west to east. Any other keeps those of its own extent, to the last bit.
TEST(ServiceAreaCells, InDegreesFollowTheBandOfLongitudesAcrossTheAntimeridian) {
  struct Case {
    std::vector<double> longitudes;
    double band;
  };
  // The band is the narrowest that holds the points, across the antimeridian if need be: 179.99 to
  // -179.99 is 0.02 wide. In the third case -180 and 180 are the same meridian, which leaves half
  // a turn to 0.
  const Case cases[] = {
      {{179.9, 180, -180, -179.9}, 0.2},
      {{179.99, -179.99, 179.995}, 0.02},
      {{-180, 0, 180}, 180},
      {{170, 180}, 10},
      {{-180, -170}, 10},
      {{-60, 60}, 120},
  };
  for (const Case& network : cases) {
    SCOPED_TRACE(testing::Message() << network.longitudes.front() << " .. " << network.longitudes.back());
    EXPECT_NEAR(SmallestCell(network.longitudes, 360), network.band / 1000, 1e-12);
    // In grads a whole turn has 400.
    std::vector<double> grads;
    for (const double x : network.longitudes) grads.push_back(x * 10 / 9);
    // Ten ninths of the band, over a thousand, is the band over 900: 10 degrees are 11.11 grads
    // and give cells of 0.01111.
    EXPECT_NEAR(SmallestCell(grads, 400), network.band / 900, 1e-12);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 1000; ++round) {
    std::uniform_real_distribution<double> place(-180, 80);
    const double west = place(random);
    // West is below 80 and the width at most 100, so the pair does not pass 180, and its direct
    // span is less than half a turn. The way across the antimeridian is thus never the shorter
    // one.
    const double longitudes[] = {west, west + std::uniform_real_distribution<double>(1, 100)(random)};
    const GroundFrame frame(std::uniform_real_distribution<double>(0.3, 1)(random));
    // A turn of 0 gives the cell without any wrapping. The comparison is exact, so even a rounding
    // difference from shifting the longitudes would fail it.
    EXPECT_EQ(SmallestCell(longitudes, 360, frame), SmallestCell(longitudes, 0, frame));
  }
}

}  // namespace
}  // namespace kovu::rz
