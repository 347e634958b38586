#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engines/polygons/cell_polygon_builder.h"
#include "engines/polygons/service_area_index.h"
#include "tests/engines/polygons/geos_check.h"

namespace kovu {
namespace {

// Cells of one map unit; the origin lies far off, as an index puts it.
const CellGrid kGrid{-1000, -1000, 1};

/// Unreached network in the given cells, beside the reached ranges' own.
class NetworkAt : public EdgeCells {
 public:
  explicit NetworkAt(std::vector<Vertex> cells) : cells_(std::move(cells)) {}
  void NetworkCells(const CellWindow& window, CellSet& cells) const override {
    for (const Vertex& at : cells_) {
      if (const int64_t local = window.LocalAt(at.x, at.y); local >= 0) cells.Add(local);
    }
  }

 private:
  std::vector<Vertex> cells_;
};

ServiceAreaLineRecord RangeInCell(double x, double y, uint32_t oid) {
  ServiceAreaLineRecord record;
  record.from_x = x - 0.3, record.from_y = y;
  record.to_x = x + 0.3, record.to_y = y;
  record.from_cost = 0, record.to_cost = 1;
  record.to_source_position = 1;
  record.facility_id = record.sequence = 1;
  record.source_id = 1;
  record.source_oid = oid;
  return record;
}

double NearestOf(const std::vector<Vertex>& places, const Vertex& v) {
  double nearest = 1e300;
  for (const Vertex& p : places) nearest = std::min(nearest, std::hypot(v.x - p.x, v.y - p.y));
  return nearest;
}

/// The detailed polygon of the records' one break, 10: the facility's own, or that of all facilities merged.
Ref<Geometry> DetailedPolygon(std::vector<ServiceAreaLineRecord> records, const EdgeCells& network, double trim,
                              bool merged) {
  CellPolygonBuilder builder({.grid = kGrid, .trim_distance = trim, .edge_cells = &network});
  EXPECT_EQ(builder.TrimCells(), static_cast<uint32_t>(trim));
  FacilityPolygonResult result{.facility = 1, .breaks = {10}};
  if (merged) {
    FacilityPolygonResults results{{1, result}};
    builder.GenerateMergedDetailed(records, false, results);
    if (results.empty()) return nullptr;
    result = results.begin()->second;
  } else {
    builder.GenerateOverlapping(records, false, true, result);
  }
  return result.polygons.empty() ? nullptr : result.polygons.front();
}

// The unreached network's wavefront meets cells at five diagonal steps (7.07105 cells) just after the reached side's
// five diagonal steps (7.0710 cells). Those two fronts must stay apart: were they taken for one, the unreached side's
// cells would join the polygon, and it would reach far beyond the trim distance from anything reached.
TEST(DetailedPolygonTrim, NeverReachesFurtherThanTheTrimFromTheReachedCells) {
  constexpr double kTrim = 10;  // cells
  const std::vector<Vertex> reached{{0.5, 0.5}, {40.5, 0.5}};
  const NetworkAt network({{12.5, 0.5}});
  for (const bool merged : {false, true}) {
    const std::vector<ServiceAreaLineRecord> records{RangeInCell(0.5, 0.5, 1), RangeInCell(40.5, 0.5, 2)};
    const Ref<Geometry> detailed = DetailedPolygon(records, network, kTrim, merged);
    ASSERT_TRUE(detailed);
    const Geometry& polygon = *detailed;
    EXPECT_GT(polygon.PartCount(), 0u);
    for (const Vertex& v : polygon.Vertices()) {
      // A cell within the trim has its far corner at most the trim and a cell's diagonal away.
      EXPECT_LE(NearestOf(reached, v), kTrim + 1.5) << (merged ? "merged " : "") << v.x << " " << v.y;
    }
  }
}

// Unreached network up to twice the trim away still stops the polygon: a cell nearer it than the reached cells is not
// the polygon's, whether the polygon is a facility's own or all facilities' merged.
TEST(DetailedPolygonTrim, StopsWhereUnreachedNetworkWithinTwiceTheTrimIsNearer) {
  constexpr double kTrim = 10;  // cells
  const NetworkAt network({{15.5, 0.5}});
  for (const bool merged : {false, true}) {
    SCOPED_TRACE(merged ? "merged" : "overlapping");
    const std::vector<ServiceAreaLineRecord> records{RangeInCell(0.5, 0.5, 1)};
    const Ref<Geometry> detailed = DetailedPolygon(records, network, kTrim, merged);
    ASSERT_TRUE(detailed);
    test::GeosCheck geos;
    const Geometry& polygon = *detailed;
    // Eight cells east lie seven from the unreached street; as far west nothing stops the trim.
    EXPECT_TRUE(geos.Contains(polygon, -7.5, 0.5));
    EXPECT_TRUE(geos.Contains(polygon, 5.5, 0.5));
    EXPECT_FALSE(geos.Contains(polygon, 8.5, 0.5));
  }
}

// A facility whose reachable streets are short, where unreached network fills every cell around them, still has a
// polygon: the cells of its streets, whose outline is too small to be generalized by the usual 1.333 cells.
TEST(DetailedPolygonTrim, KeepsThePolygonOfStreetsThatTheUnreachedNetworkHemsIn) {
  constexpr double kTrim = 3;  // cells
  struct Case {
    const char* name;
    std::vector<ServiceAreaLineRecord> records;
    double area;
  };
  ServiceAreaLineRecord across_two = RangeInCell(0.5, 0.5, 1);
  across_two.to_x = 1.7;
  const std::vector<Case> cases{{"one cell", {RangeInCell(0.5, 0.5, 1)}, 1}, {"two cells", {across_two}, 2}};
  std::vector<Vertex> around;
  for (double x = -1.5; x <= 3.5; ++x) {
    for (double y = -1.5; y <= 2.5; ++y) around.push_back({x, y});
  }
  const NetworkAt network(around);
  for (const Case& c : cases) {
    for (const bool merged : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (merged ? ", merged" : ", overlapping"));
      const Ref<Geometry> detailed = DetailedPolygon(c.records, network, kTrim, merged);
      if (!detailed) {
        ADD_FAILURE() << "no polygon";
        continue;
      }
      test::GeosCheck geos;
      EXPECT_TRUE(geos.Valid(*detailed)) << geos.Reason();
      EXPECT_TRUE(geos.Contains(*detailed, 0.5, 0.5));
      EXPECT_NEAR(geos.Area(*detailed), c.area, 1e-9);
    }
  }
}

// The kept outline of a first break's cell or two is remembered as kept, so the next break's outline runs along the
// same corners: the first polygon lies inside the second, and the rings between the breaks add up to the second.
TEST(DetailedPolygonTrim, AKeptSmallOutlineSharesItsCornersWithTheNextBreak) {
  std::vector<Vertex> around;
  for (double x = -2.5; x <= 5.5; ++x) {
    for (double y = -2.5; y <= 4.5; ++y) around.push_back({x, y});
  }
  const NetworkAt network(around);
  // Two facilities one cell apart, each reaching a cell by the first break and a cell or two more by the second.
  std::vector<ServiceAreaLineRecord> records;
  for (const auto& [x, y, facility, cost] : {std::tuple{0.5, 0.5, 1u, 10.0},
                                             {1.5, 0.5, 1u, 20.0},
                                             {2.5, 0.5, 1u, 20.0},
                                             {0.5, 1.5, 2u, 10.0},
                                             {1.5, 1.5, 2u, 20.0}}) {
    ServiceAreaLineRecord record = RangeInCell(x, y, static_cast<uint32_t>(records.size() + 1));
    record.facility_id = record.sequence = facility;
    record.from_cost = cost - 0.5, record.to_cost = cost;
    records.push_back(record);
  }
  for (const bool merged : {false, true}) {
    SCOPED_TRACE(merged ? "merged" : "overlapping");
    std::vector<FacilityPolygonResult> results;  // disks, then rings
    for (const bool rings : {false, true}) {
      CellPolygonBuilder builder({.grid = kGrid, .trim_distance = 3, .edge_cells = &network});
      FacilityPolygonResult result{.facility = 1, .breaks = {10, 20}};
      std::vector<ServiceAreaLineRecord> copy = records;
      if (merged) {
        FacilityPolygonResults all{{1, result}, {2, result}};
        builder.GenerateMergedDetailed(copy, rings, all);
        ASSERT_FALSE(all.empty());
        result = all.begin()->second;
      } else {
        copy.erase(std::remove_if(copy.begin(), copy.end(), [](const auto& r) { return r.facility_id != 1; }),
                   copy.end());
        builder.GenerateOverlapping(copy, rings, true, result);
      }
      ASSERT_EQ(result.polygons.size(), 2u);
      ASSERT_TRUE(result.polygons[0] && result.polygons[1]);
      results.push_back(result);
    }
    test::GeosCheck geos;
    const Geometry &inner = *results[0].polygons[0], &outer = *results[0].polygons[1];
    const Geometry& ring = *results[1].polygons[1];
    for (const Geometry* polygon : {&inner, &outer, &ring}) EXPECT_TRUE(geos.Valid(*polygon)) << geos.Reason();
    EXPECT_NEAR(geos.Area(inner), merged ? 2 : 1, 1e-9);
    EXPECT_LT(geos.AreaOutside(inner, outer), 1e-9);
    EXPECT_LT(geos.SharedArea(inner, ring), 1e-9);
    EXPECT_NEAR(geos.Area(ring), geos.Area(outer) - geos.Area(inner), 1e-9);
  }
}

// A reached street whose stored cells run far from its ends, 60 cells east and back: its polygon follows them, in
// every mode.
TEST(PolygonWindows, HoldTheStoredCellsOfAReachedStreetWhereverTheyRun) {
  std::vector<ChainCell> chain;
  for (uint32_t column = 0; column <= 60; ++column) chain.emplace_back(1000 + column, 1000);
  for (uint32_t column = 61; column-- > 0;) chain.emplace_back(1000 + column, 1001);
  const IndexedEdgeCells stored([&](uint32_t, uint32_t) { return chain; }, kGrid);
  ServiceAreaLineRecord street = RangeInCell(0.5, 0.5, 1);
  street.to_x = 0.5, street.to_y = 1.5;
  enum Mode { kOverlappingDetailed, kMergedDetailed, kOverlappingSimplified, kMergedSimplified, kNonOverlapping };
  test::GeosCheck geos;
  for (const Mode mode :
       {kOverlappingDetailed, kMergedDetailed, kOverlappingSimplified, kMergedSimplified, kNonOverlapping}) {
    SCOPED_TRACE(mode);
    std::vector<ServiceAreaLineRecord> records{street};
    CellPolygonBuilder builder({.grid = kGrid, .trim_distance = 3, .edge_cells = &stored});
    FacilityPolygonResults results{{1, {.facility = 1, .breaks = {10}}}};
    FacilityPolygonResult& result = results.begin()->second;
    if (mode == kOverlappingDetailed || mode == kOverlappingSimplified) {
      builder.GenerateOverlapping(records, false, mode == kOverlappingDetailed, result);
    } else if (mode == kMergedDetailed) {
      builder.GenerateMergedDetailed(records, false, results);
    } else if (mode == kMergedSimplified) {
      builder.GenerateMergedSimplified(records, false, results);
    } else {
      builder.GenerateNonOverlapping(records, false, results);
    }
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(result.polygons.size(), 1u);
    ASSERT_TRUE(result.polygons[0]);
    const Geometry& polygon = *result.polygons[0];
    EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
    for (const double x : {0.5, 30.5, 60.5}) EXPECT_TRUE(geos.Contains(polygon, x, 1.0)) << x;
    EXPECT_FALSE(geos.Contains(polygon, 66.5, 1.0));
  }
}

}  // namespace
}  // namespace kovu
