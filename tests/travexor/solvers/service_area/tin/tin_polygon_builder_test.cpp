#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>

#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/tin/grid_search.h"
#include "travexor/solvers/service_area/tin/vertex_thinning.h"

namespace kovu::sa {
namespace {

TinPolygonSettings Settings(TinPolygonMode mode, std::vector<double> breaks, std::vector<int32_t> facilities = {0}) {
  TinPolygonSettings settings;
  settings.mode = mode;
  settings.min_piece_length = 0.002;
  settings.cost_factor = 1.2;
  for (int32_t facility : facilities) settings.facility_breaks[facility] = breaks;
  settings.facility_breaks[-1] = breaks;
  return settings;
}

/// Judged by GEOS on the rings as they are: the platform's conversion to GEOS repairs them first.
bool Valid(const Geometry& polygon) {
  test::GeosCheck geos;
  return geos.Valid(polygon);
}

bool Inside(const Geometry& polygon, double x, double y) { return Contains(polygon, *MakePoint({x, y})); }

/// The grid search out to the largest whole cutoff that gives at most `count` pieces (4 x cutoff^2), with as many of
/// its farthest streets cut in halves as make up the rest. Every street is a local one, of rank 3.
std::vector<ServiceAreaLineRecord> GridOfPieces(size_t count, int& cutoff) {
  cutoff = static_cast<int>(std::sqrt(count / 4.0));
  std::vector<ServiceAreaLineRecord> records = GridSearch(0, {0, 0}, cutoff, cutoff);
  const size_t whole = records.size();
  for (size_t i = whole - (count - whole); i < whole; ++i) {
    ServiceAreaLineRecord& first = records[i];
    ServiceAreaLineRecord second = first;
    first.to_source_position = second.from_source_position =
        (first.from_source_position + first.to_source_position) / 2;
    first.to_cost = second.from_cost = (first.from_cost + first.to_cost) / 2;
    first.to_x = second.from_x = (first.from_x + first.to_x) / 2;
    first.to_y = second.from_y = (first.from_y + first.to_y) / 2;
    first.length = second.length = first.length / 2;
    records.push_back(second);
  }
  for (ServiceAreaLineRecord& record : records) record.hierarchy_rank = 3;
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.from_cost < b.from_cost; });
  return records;
}

/// The whole street that a record lies on, from position 0 to 1.
Ref<Geometry> StreetOf(const ServiceAreaLineRecord& record) {
  const Vertex from{record.from_x, record.from_y}, to{record.to_x, record.to_y};
  const double span = record.to_source_position - record.from_source_position;
  return MakePolyline({Interpolate(from, to, -record.from_source_position / span),
                       Interpolate(from, to, (1 - record.from_source_position) / span)});
}

int ConstrainedEdgeCount(const Tin& tin) {
  int count = 0;
  for (Tin::EdgeId edge = 0; edge < 3 * tin.TriangleCount(); ++edge) {
    const Tin::EdgeId twin = tin.Twin(edge);
    if (tin.IsConstrained(edge) && (twin == Tin::kNone || edge < twin)) ++count;
  }
  return count;
}

PolygonEntries Build(TinPolygonBuilder& builder, std::vector<ServiceAreaLineRecord> records,
                     std::vector<int32_t>* failed = nullptr) {
  PolygonEntries polygons;
  std::vector<int32_t> failures;
  EXPECT_EQ(builder.Generate(std::move(records), polygons, failures), TinPolygonOutcome::kBuilt);
  if (failed) *failed = failures;
  return polygons;
}

TEST(TinPolygonBuilder, GivesTheDiamondOfAUniformGrid) {
  for (const TinPolygonMode mode :
       {TinPolygonMode::kOverlapping, TinPolygonMode::kNonOverlapping, TinPolygonMode::kMerged}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TinPolygonBuilder builder(Settings(mode, {5}));
    const PolygonEntries polygons = Build(builder, GridSearch(0, {100, 200}, 9, 6));
    ASSERT_EQ(polygons.size(), 1u);
    const Geometry& diamond = *polygons[0].polygon;
    EXPECT_TRUE(Valid(diamond));
    EXPECT_EQ(polygons[0].to_break, 5);
    EXPECT_EQ(polygons[0].facility, mode == TinPolygonMode::kMerged ? -1 : 0);
    // Junctions well under the break are inside, those well over it outside; the area is 2 x 5^2 within a block.
    for (int x = -8; x <= 8; ++x) {
      for (int y = -8; y <= 8; ++y) {
        const int cost = std::abs(x) + std::abs(y);
        if (cost == 5) continue;
        EXPECT_EQ(Inside(diamond, 100 + x, 200 + y), cost <= 4) << x << " " << y;
      }
    }
    EXPECT_NEAR(diamond.Area(), 50, 2 * 5 * std::sqrt(2.0));
  }
}

TEST(TinPolygonBuilder, DisksNestAndRingsAddUpToTheDisk) {
  TinPolygonBuilder disks(Settings(TinPolygonMode::kOverlapping, {2, 4, 6}));
  const PolygonEntries nested = Build(disks, GridSearch(0, {0, 0}, 10, 7.2));
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_EQ(nested[0].to_break, 6);
  EXPECT_EQ(nested[2].to_break, 2);
  for (size_t k = 0; k + 1 < nested.size(); ++k) {
    EXPECT_TRUE(Valid(*nested[k].polygon));
    EXPECT_LT(Difference(*nested[k + 1].polygon, *nested[k].polygon)->Area(), 0.02 * nested[k + 1].polygon->Area());
  }
  auto settings = Settings(TinPolygonMode::kOverlapping, {2, 4, 6});
  settings.rings = true;
  TinPolygonBuilder rings(settings);
  const PolygonEntries split = Build(rings, GridSearch(0, {0, 0}, 10, 7.2));
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[0].from_break, 4);
  EXPECT_EQ(split[1].from_break, 2);
  EXPECT_EQ(split[2].from_break, 0);
  double sum = 0;
  for (const PolygonEntry& entry : split) {
    EXPECT_TRUE(Valid(*entry.polygon));
    sum += entry.polygon->Area();
  }
  EXPECT_NEAR(sum, nested[0].polygon->Area(), 0.02 * sum);
}

TEST(TinPolygonBuilder, KeepsASmallBreakThatGeneralizingWouldWipeOut) {
  // Blocks of 1 give a tolerance of half a block, and the first break reaches a fifth of a block along each street.
  for (const TinPolygonMode mode : {TinPolygonMode::kOverlapping, TinPolygonMode::kNonOverlapping}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TinPolygonBuilder builder(Settings(mode, {0.2, 3}));
    const PolygonEntries polygons = Build(builder, GridSearch(0, {0, 0}, 5, 3.6));
    ASSERT_EQ(polygons.size(), 2u);
    const PolygonEntry& small = polygons[1];
    EXPECT_EQ(small.to_break, 0.2);
    EXPECT_TRUE(Valid(*small.polygon));
    EXPECT_TRUE(Inside(*small.polygon, 0.05, 0.05));
    EXPECT_FALSE(Inside(*small.polygon, 0.5, 0));
    EXPECT_TRUE(Contains(*polygons[0].polygon, *small.polygon));
  }
}

TEST(TinPolygonBuilder, SplitPolygonsOfNeighboursDoNotOverlap) {
  // One search from both facilities, six blocks apart: each street belongs to the one that reaches it first.
  const auto records = GridSearch(0, {0, 0}, 12, 7, 6);
  TinPolygonBuilder builder(Settings(TinPolygonMode::kNonOverlapping, {3, 6}, {0, 1}));
  std::vector<int32_t> failed;
  const PolygonEntries polygons = Build(builder, records, &failed);
  EXPECT_TRUE(failed.empty());
  ASSERT_EQ(polygons.size(), 4u);
  for (size_t i = 0; i < polygons.size(); ++i) {
    EXPECT_TRUE(Valid(*polygons[i].polygon));
    for (size_t j = i + 1; j < polygons.size(); ++j) {
      if (polygons[i].facility == polygons[j].facility) continue;
      EXPECT_LT(Intersection(*polygons[i].polygon, *polygons[j].polygon, Dimension::kAreas)->Area(), 1e-6);
    }
  }
  // Each facility keeps the ground next to it.
  for (const PolygonEntry& entry : polygons) {
    if (entry.to_break != 3) continue;
    EXPECT_TRUE(Inside(*entry.polygon, entry.facility == 0 ? 0.5 : 5.5, 0.5));
  }
}

TEST(TinPolygonBuilder, PolygonsOnAMapInDegreesAreValidThere) {
  // Blocks of 100 m at 41.27 degrees north, in the ground frame of a map in degrees: the rings and the splits between
  // neighbours are cut where outlines run along each other, and must be valid in the map's coordinates, where the
  // polygons come out, not only in the frame's.
  const double east_scale = std::cos(41.27 * std::numbers::pi / 180);
  constexpr double kBlock = 100 / 111320.0;
  const double x0 = -73.5 * east_scale, y0 = 41.27;
  std::vector<ServiceAreaLineRecord> in_frame = GridSearch(0, {0, 0}, 12, 7, 6);
  for (ServiceAreaLineRecord& record : in_frame) {
    record.from_x = x0 + record.from_x * kBlock, record.to_x = x0 + record.to_x * kBlock;
    record.from_y = y0 + record.from_y * kBlock, record.to_y = y0 + record.to_y * kBlock;
    record.length *= kBlock;
  }
  for (const TinPolygonMode mode :
       {TinPolygonMode::kOverlapping, TinPolygonMode::kNonOverlapping, TinPolygonMode::kMerged}) {
    for (const bool rings : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << (rings ? " rings" : " disks"));
      std::vector<ServiceAreaLineRecord> records = in_frame;
      if (mode == TinPolygonMode::kOverlapping)
        std::erase_if(records, [](const auto& r) { return r.facility_id != 0; });
      TinPolygonSettings settings = Settings(mode, {3, 6}, {0, 1});
      settings.frame = GroundFrame(east_scale);
      settings.min_piece_length *= kBlock;
      settings.rings = rings;
      TinPolygonBuilder builder(settings);
      const PolygonEntries polygons = Build(builder, records);
      ASSERT_FALSE(polygons.empty());
      for (const PolygonEntry& entry : polygons) {
        test::GeosCheck geos;
        EXPECT_TRUE(geos.Valid(*entry.polygon)) << entry.facility << " " << entry.to_break << ": " << geos.Reason();
        // On the map, round its facility: the vertices went back from the frame once.
        if (entry.facility >= 0 && entry.from_break == 0) {
          const double x = -73.5 + (entry.facility == 0 ? 0.5 : 5.5) * kBlock / east_scale;
          EXPECT_TRUE(Inside(*entry.polygon, x, y0 + 0.5 * kBlock)) << entry.facility << " " << entry.to_break;
        }
      }
    }
  }
}

TEST(TinPolygonBuilder, WallsOffTheStreetsOfANeighbourWithinTheExtentOfTheSurface) {
  // Facility 0's streets reach x = 3, where facility 1's begin; its surface spans half as far again on each side.
  const auto records = GridSearch(0, {0, 0}, 12, 7, 6);
  TinPolygonBuilder builder(Settings(TinPolygonMode::kNonOverlapping, {3, 6}, {0, 1}));
  Build(builder, records);
  const FacilityEdgeSummary own = SummarizeFacilities(records, 0.002).at(0);
  ASSERT_NEAR(own.max_x, 3, 1e-9);
  Tin tin = builder.CreateTin(own);
  builder.LoadEdgesAsLines(tin, records, own, 0);
  // The neighbour's street from (5, 0) to (6, 0), well beyond facility 0's own ground, stands above its costs.
  EXPECT_NEAR(tin.HeightAt({5.5, 0}), own.largest_cost * 1.025, 1e-9);
}

TEST(TinPolygonBuilder, SaysOnceThatNoEdgesWereTraversed) {
  auto records = GridSearch(0, {0, 0}, 2, 1);
  for (auto& record : records) record.to_source_position = record.from_source_position;
  TinPolygonBuilder builder(Settings(TinPolygonMode::kOverlapping, {5}));
  PolygonEntries polygons;
  std::vector<int32_t> failed;
  EXPECT_EQ(builder.Generate(records, polygons, failed), TinPolygonOutcome::kNoEdgesTraversed);
  EXPECT_EQ(builder.Generate(records, polygons, failed), TinPolygonOutcome::kNoRecords);
  auto settings = Settings(TinPolygonMode::kOverlapping, {5});
  settings.excluded_sources = {1};
  TinPolygonBuilder excluding(settings);
  EXPECT_EQ(excluding.Generate(GridSearch(0, {0, 0}, 2, 1), polygons, failed), TinPolygonOutcome::kNoEdgesTraversed);
  EXPECT_TRUE(polygons.empty());
  // Two facilities in one overlapping call are refused.
  auto two = GridSearch(0, {0, 0}, 2, 2);
  auto second = GridSearch(1, {9, 0}, 2, 2);
  two.insert(two.end(), second.begin(), second.end());
  TinPolygonBuilder overlapping(Settings(TinPolygonMode::kOverlapping, {5}, {0, 1}));
  EXPECT_THROW(overlapping.Generate(two, polygons, failed), HrException);
}

TEST(TinPolygonBuilder, SplitsRecordsAtBreaks) {
  ServiceAreaLineRecord record;
  record.from_cost = 1;
  record.to_cost = 9;
  record.to_source_position = 1;
  record.to_x = 8;
  record.length = 8;
  std::vector<ServiceAreaLineRecord> records{record};
  TinPolygonBuilder::SplitRecordsAtBreaks(records, {2, 4, 6, 20});
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].to_cost, 2);
  EXPECT_DOUBLE_EQ(records[0].to_x, 1);
  // The rest starts 1% of the piece beyond the break.
  EXPECT_EQ(records[1].from_cost, 2);
  EXPECT_DOUBLE_EQ(records[1].from_x, 8 * (0.125 + 0.01));
  EXPECT_EQ(records[3].to_cost, 9);
  // A piece that starts at a break, or passes none, is left whole.
  records = {record};
  records[0].from_cost = 2;
  records[0].to_cost = 3.5;
  TinPolygonBuilder::SplitRecordsAtBreaks(records, {2, 4});
  EXPECT_EQ(records.size(), 1u);
}

TEST(TinPolygonBuilder, SwitchesAtTheSizesOfItsRecordLists) {
  auto settings = Settings(TinPolygonMode::kOverlapping, {5});
  int fetched = 0;
  settings.source_shape = [&](uint32_t, uint32_t) {
    ++fetched;
    return Ref<Geometry>();
  };
  TinPolygonBuilder builder(settings);
  for (const size_t count : {64u, 65u}) {
    std::vector<ServiceAreaLineRecord> records(count);
    EXPECT_EQ(builder.PrepareEdgeGeometry(records), count == 64);
    EXPECT_EQ(records.back().shape_fetched, count == 64 ? 1 : 0);
  }
  // 2048 pieces are all significant; of 2049, a high-rank piece far beyond the last break is not.
  FacilityEdgeSummary summary;
  std::vector<ServiceAreaLineRecord> records(100);
  records[80].from_cost = 50;
  records[80].to_cost = 51;
  records[80].hierarchy_rank = 5;
  for (const int32_t pieces : {2048, 2049}) {
    summary.piece_count = pieces;
    EXPECT_EQ(builder.IsSignificantPiece(summary, records, 80, {5, 10}), pieces == 2048);
    EXPECT_TRUE(builder.IsSignificantPiece(summary, records, 63, {5, 10}));
  }
  // Shapes that are missing fall back to straight pieces, so the polygon is still there.
  TinPolygonBuilder shaped(settings);
  const PolygonEntries polygons = Build(shaped, GridSearch(0, {0, 0}, 3, 3));
  EXPECT_GT(fetched, 0);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_TRUE(Inside(*polygons[0].polygon, 0.5, 0.5));
}

TEST(TinPolygonBuilder, LoadsRecordListsOnEachSideOfItsSwitches) {
  // Up to 64 records every piece goes in along the shape of its street, beyond that as a straight line. In mode 0, up
  // to 2,048 pieces every piece goes in as a line; beyond that, far pieces that shape no contour go in as mass points
  // only. The extra piece on the far side of a switch cuts a street in two, so the ground is the same.
  struct Switch {
    TinPolygonMode mode;
    size_t last;  ///< The largest list on the near side.
    bool shapes;  ///< The switch between shaped and straight pieces, else between lines and mass points.
  };
  for (const Switch& at : {Switch{TinPolygonMode::kOverlapping, 64, true},
                           {TinPolygonMode::kNonOverlapping, 64, true},
                           {TinPolygonMode::kMerged, 64, true},
                           {TinPolygonMode::kOverlapping, 2048, false}}) {
    Ref<Geometry> near_side;
    for (const size_t count : {at.last, at.last + 1}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(at.mode) << ", " << count << " pieces");
      const bool near = count == at.last;
      int cutoff = 0;
      const std::vector<ServiceAreaLineRecord> records = GridOfPieces(count, cutoff);
      ASSERT_EQ(records.size(), count);
      auto settings = Settings(at.mode, {static_cast<double>(cutoff)});
      size_t shaped = 0;
      settings.source_shape = [&](uint32_t, uint32_t oid) {
        ++shaped;
        const auto record =
            std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.source_oid == oid; });
        return StreetOf(*record);
      };
      TinPolygonBuilder builder(settings);
      const PolygonEntries polygons = Build(builder, records);
      EXPECT_EQ(shaped, at.shapes && near ? count : 0);

      if (at.mode == TinPolygonMode::kOverlapping) {
        // Every end is a node either way; only the pieces that stay lines are constrained.
        const FacilityEdgeSummary summary = SummarizeFacilities(records, settings.min_piece_length).at(0);
        Tin tin = builder.CreateTin(summary);
        builder.LoadEdgesAsPoints(tin, records, summary, {static_cast<double>(cutoff)});
        std::set<std::pair<double, double>> ends;
        for (const ServiceAreaLineRecord& record : records) {
          ends.emplace(record.from_x, record.from_y);
          ends.emplace(record.to_x, record.to_y);
        }
        EXPECT_EQ(static_cast<size_t>(tin.DataNodeCount()), ends.size());
        const auto lines = static_cast<size_t>(ConstrainedEdgeCount(tin));
        if (count <= 2048) {
          EXPECT_EQ(lines, count);
        } else {
          // Beyond the first 64, pieces starting below 0.6 of the break shape no contour.
          EXPECT_LT(lines, count * 3 / 4);
          EXPECT_GT(lines, count / 2);
        }
      }

      ASSERT_EQ(polygons.size(), 1u);
      const Geometry& polygon = *polygons[0].polygon;
      EXPECT_TRUE(Valid(polygon));
      for (int x = -cutoff - 1; x <= cutoff + 1; ++x) {
        for (int y = -cutoff - 1; y <= cutoff + 1; ++y) {
          const int cost = std::abs(x) + std::abs(y);
          if (cost == cutoff) continue;
          EXPECT_EQ(Inside(polygon, x, y), cost < cutoff) << x << " " << y;
        }
      }
      if (near) {
        near_side = polygons[0].polygon;
        continue;
      }
      const double change = Difference(polygon, *near_side)->Area() + Difference(*near_side, polygon)->Area();
      EXPECT_LT(change, 0.005 * near_side->Area());
    }
  }
}

TEST(TinPolygonBuilder, LoadsTrueShapesWithHeightsAlongThem) {
  // Each street's source feature runs from its record's from end to its to end, with a vertex halfway: loaded
  // along that shape, the polygon is the one that the straight pieces give.
  const auto records = GridSearch(0, {0, 0}, 3, 3);
  std::map<uint32_t, Ref<Geometry>> shapes;
  for (const ServiceAreaLineRecord& record : records) {
    const Vertex from{record.from_x, record.from_y}, to{record.to_x, record.to_y};
    shapes[record.source_oid] = MakePolyline({from, Interpolate(from, to, 0.5), to});
  }
  auto settings = Settings(TinPolygonMode::kOverlapping, {2});
  settings.source_shape = [&](uint32_t, uint32_t oid) { return shapes.at(oid); };
  TinPolygonBuilder shaped(settings);
  TinPolygonBuilder straight(Settings(TinPolygonMode::kOverlapping, {2}));
  std::vector<ServiceAreaLineRecord> marked = records;
  ASSERT_TRUE(shaped.PrepareEdgeGeometry(marked));
  const PolygonEntries along = Build(shaped, records);
  const PolygonEntries chords = Build(straight, records);
  ASSERT_EQ(along.size(), 1u);
  ASSERT_EQ(chords.size(), 1u);
  EXPECT_NEAR(along[0].polygon->Area(), chords[0].polygon->Area(), 0.05 * chords[0].polygon->Area());
  EXPECT_TRUE(Inside(*along[0].polygon, 0.5, 0.5));
}

TEST(VertexThinning, LeavesSmallPolygonsAndKeepsTheEnds) {
  const ThinningFrame frame{0.01, false};
  const auto circle = [](int corners) {
    std::vector<Vertex> ring;
    for (int k = 0; k < corners; ++k) {
      ring.push_back({std::cos(2 * M_PI * k / corners) * 10, std::sin(2 * M_PI * k / corners) * 10});
    }
    ring.push_back(ring.front());
    return MakePolygon(ring);
  };
  const auto small = circle(18);
  ASSERT_EQ(small->VertexCount(), 19u);
  EXPECT_EQ(ThinVerticesByAngle(small, 5, frame), small);
  const auto large = circle(40);
  EXPECT_EQ(ThinVerticesByAngle(large, frame.min_piece_length, frame), large);
  const auto thinned = ThinVerticesByAngle(large, 4, frame);
  EXPECT_NE(thinned, large);
  EXPECT_LT(thinned->VertexCount(), large->VertexCount());
  EXPECT_TRUE(SameXY(thinned->Vertices().front(), thinned->Vertices().back()));
  // A spike goes.
  std::vector<Vertex> spiked(large->Vertices().begin(), large->Vertices().end());
  spiked.insert(spiked.begin() + 10, {spiked[10].x * 3, spiked[10].y * 3});
  const auto unspiked = ThinVerticesByAngle(MakePolygon(spiked), 0.02, frame);
  for (const Vertex& vertex : unspiked->Vertices()) EXPECT_LE(std::hypot(vertex.x, vertex.y), 10.0001);
  // In degrees, distances are metres on the sphere: a degree of longitude at the equator is about 111 km.
  EXPECT_NEAR(GreatCircleDistance({0, 0}, {1, 0}), 111319.5, 1);
}

}  // namespace
}  // namespace kovu::sa
