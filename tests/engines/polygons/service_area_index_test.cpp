#include "engines/polygons/service_area_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engines/polygons/cell_polygon_builder.h"
#include "tests/engines/polygons/geos_check.h"

namespace kovu {
namespace {

constexpr double kBlock = 100;  // metres between junctions
const IndexGrids kGrids{-10050, -10050, 25, 5};

/// The rows of the features, under their object IDs.
IndexTable RowsOf(const std::vector<IndexedFeature>& features) {
  IndexTable table;
  for (const IndexedFeature& feature : features) {
    if (std::optional<IndexRow> row = MakeIndexRow(feature, kGrids)) table.Restore(row->source_oid, std::move(*row));
  }
  return table;
}

TEST(RasterizeLine, FollowsTheLineCellByCell) {
  const CellGrid grid{0, 0, 1};
  // From the middle of one cell to the middle of the cell ten columns east: eleven cells, one long run.
  const std::vector<Vertex> east{{0.5, 0.5}, {10.5, 0.5}};
  const auto cells = RasterizeLine(east, grid);
  ASSERT_EQ(cells.size(), 11u);
  EXPECT_EQ(cells.back(), (ChainCell{10, 0}));
  EXPECT_EQ(EncodeCellChain(cells), (std::vector<uint8_t>{0, 0, 211, 10}));
  // Through the exact corner of four cells: the cell beside the first comes between.
  const std::vector<Vertex> corner{{0.5, 0.5}, {1.5, 1.5}};
  EXPECT_EQ(RasterizeLine(corner, grid), (std::vector<ChainCell>{{0, 0}, {1, 0}, {1, 1}}));
  // A slanted line gives a 4-connected chain.
  const std::vector<Vertex> slant{{0.2, 0.3}, {7.9, 3.1}, {2.2, 9.7}};
  const auto chain = RasterizeLine(slant, grid);
  for (size_t i = 1; i < chain.size(); ++i) {
    const int64_t dc = int64_t{chain[i].first} - chain[i - 1].first,
                  dr = int64_t{chain[i].second} - chain[i - 1].second;
    EXPECT_EQ(std::abs(dc) + std::abs(dr), 1) << i;
  }
  EXPECT_EQ(DecodeCellChain(EncodeCellChain(chain)), chain);
  EXPECT_FALSE(MakeIndexRow({1, {{3, 3}}}, kGrids)) << "a single vertex writes no row";
}

/// Whether each cell of `cells` is one of `others` or beside one, across a corner too.
bool EachNearOneOf(const std::vector<ChainCell>& cells, const std::vector<ChainCell>& others) {
  return std::ranges::all_of(cells, [&](const ChainCell& cell) {
    return std::ranges::any_of(others, [&](const ChainCell& other) {
      return std::abs(int64_t{cell.first} - other.first) <= 1 && std::abs(int64_t{cell.second} - other.second) <= 1;
    });
  });
}

// A stored chain drawn again in a frame that narrows the map east runs cell by cell as the street does there: within a
// cell of the street's own cells in the frame, and they of it, whatever the street's heading and the frame's scale.
TEST(ChainInFrame, FollowsTheStreetAsItRunsInTheFrame) {
  const CellGrid grid = kGrids.Coarse();
  for (const double scale : {0.5, 0.68, 0.9}) {
    const GroundFrame frame(scale);
    CellGrid frame_grid = grid;
    frame_grid.origin_x = frame.X(grid.origin_x);
    for (double degrees = 0; degrees < 360; degrees += 7.5) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << degrees << " degrees");
      const double radians = degrees * std::numbers::pi / 180;
      // Bent halfway, so that the chain turns.
      std::vector<Vertex> street{{3.3, 7.1}, {3.3 + 200 * std::cos(radians), 7.1 + 200 * std::sin(radians)}};
      street.push_back({street[1].x + 150 * std::sin(radians), street[1].y - 150 * std::cos(radians)});
      const std::vector<ChainCell> chain = ChainInFrame(RasterizeLine(street, grid), grid, frame, frame_grid);
      frame.In(street);
      const std::vector<ChainCell> own = RasterizeLine(street, frame_grid);
      for (size_t i = 1; i < chain.size(); ++i) {
        const int64_t dc = int64_t{chain[i].first} - chain[i - 1].first,
                      dr = int64_t{chain[i].second} - chain[i - 1].second;
        ASSERT_EQ(std::abs(dc) + std::abs(dr), 1) << i;
      }
      EXPECT_TRUE(EachNearOneOf(own, chain));
      EXPECT_TRUE(EachNearOneOf(chain, own));
    }
    const std::vector<ChainCell> one{{400, 400}};
    EXPECT_EQ(ChainInFrame(one, grid, frame, frame_grid).size(), 1u) << "a chain of one cell stays one";
  }
}

/// Streets every `kBlock` metres, junctions (i, j) for |i|, |j| <= n, each block a feature from its west or south
/// end. One facility at (0, 0): a junction's cost is its city-block distance, growing along every block.
struct Town {
  int n = 10;
  std::vector<IndexedFeature> features;
  std::vector<ServiceAreaLineRecord> records;

  explicit Town(double limit) {
    int32_t oid = 0;
    for (int i = -n; i <= n; ++i) {
      for (int j = -n; j <= n; ++j) {
        for (const auto& [vi, vj] : {std::pair{i + 1, j}, std::pair{i, j + 1}}) {
          if (vi > n || vj > n) continue;
          const Vertex a{i * kBlock, j * kBlock}, b{vi * kBlock, vj * kBlock};
          features.push_back({++oid, {a, b}});
          const double ca = (std::abs(i) + std::abs(j)) * kBlock, cb = (std::abs(vi) + std::abs(vj)) * kBlock;
          const bool forward = ca < cb;
          const double start = std::min(ca, cb);
          if (start >= limit) continue;
          const double reach = std::min(1.0, (limit - start) / kBlock);
          const Vertex& from = forward ? a : b;
          const Vertex& toward = forward ? b : a;
          ServiceAreaLineRecord record;
          record.from_cost = start;
          record.to_cost = start + reach * kBlock;
          record.from_x = from.x, record.from_y = from.y;
          record.to_x = from.x + reach * (toward.x - from.x), record.to_y = from.y + reach * (toward.y - from.y);
          record.from_source_position = forward ? 0 : 1;
          record.to_source_position = forward ? reach : 1 - reach;
          record.facility_id = record.sequence = 1;
          record.source_id = 2;
          record.source_oid = static_cast<uint32_t>(oid);
          records.push_back(record);
        }
      }
    }
  }
};

TEST(IndexedEdgeCells, MakesTheSamePolygonsAsTheStreetsThemselves) {
  const std::vector<double> breaks{250, 480, 730};
  const Town town(breaks.back());
  const IndexTable table = RowsOf(town.features);
  test::GeosCheck geos;
  for (const auto resolution : {IndexedEdgeCells::Resolution::kCoarse, IndexedEdgeCells::Resolution::kFine}) {
    const IndexedEdgeCells indexed({{2u, &table}}, kGrids, resolution);
    ASSERT_GT(indexed.FeatureCells(2, town.records.front().source_oid).size(), 1u) << "read from the table";
    for (const bool detailed : {false, true}) {
      FacilityPolygonResult with, without;
      with.breaks = without.breaks = breaks;
      auto records = town.records;
      CellPolygonBuilder({.grid = indexed.Grid(), .trim_distance = 30, .edge_cells = &indexed})
          .GenerateOverlapping(records, false, detailed, with);
      records = town.records;
      CellPolygonBuilder({.grid = indexed.Grid(), .trim_distance = 30})
          .GenerateOverlapping(records, false, detailed, without);
      ASSERT_EQ(with.polygons.size(), breaks.size());
      ASSERT_EQ(without.polygons.size(), breaks.size());
      for (size_t b = 0; b < breaks.size(); ++b) {
        ASSERT_TRUE(with.polygons[b] && without.polygons[b]);
        EXPECT_TRUE(geos.Valid(*with.polygons[b])) << geos.Reason();
        const double area = geos.Area(*without.polygons[b]);
        EXPECT_GT(area, 0);
        EXPECT_NEAR(geos.Area(*with.polygons[b]), area, 1e-9 * area) << b;
        EXPECT_NEAR(geos.SharedArea(*with.polygons[b], *without.polygons[b]), area, 1e-9 * area) << b;
      }
    }
  }
}

TEST(IndexedEdgeCells, TakesThePartOfTheStoredChainThatARecordCovers) {
  const IndexTable table = RowsOf({{4, {{0, 0}, {100, 0}, {100, 100}}}});
  const IndexedEdgeCells indexed({{1u, &table}}, kGrids, IndexedEdgeCells::Resolution::kCoarse);
  ASSERT_EQ(indexed.FeatureCells(1, 4).size(), 9u);
  const CellWindow window(indexed.Grid(), Envelope{0, 0, 100, 100}, 4);
  ServiceAreaLineRecord record;
  record.source_id = 1, record.source_oid = 4;
  // Toward the feature's start, from the bend to a quarter along.
  record.from_source_position = 0.5, record.to_source_position = 0.125;
  record.from_x = 100, record.from_y = 0, record.to_x = 25, record.to_y = 0;
  std::vector<int64_t> cells;
  indexed.PartCells(record, window, cells);
  std::vector<int64_t> expected;
  for (const double x : {100.0, 75.0, 50.0, 25.0}) expected.push_back(window.LocalAt(x, 0));
  EXPECT_EQ(cells, expected);
}

// Damaged bytes that still decode can start anywhere on the grid, or be cut short. A chain that strays from its row's
// envelope by more than the envelope's larger side (110 m here) and a cell, or falls short of one of its sides by
// more than two cells, is not its feature's: it gives no cells, and a part of the feature is drawn from its ends, as
// without an index, in a window round them.
TEST(ReadStoredChain, RefusesAChainThatDoesNotFitItsRowsEnvelope) {
  const IndexedFeature street{4, {{0, 0}, {100, 0}, {100, 100}}};
  const IndexRow row = *MakeIndexRow(street, kGrids);
  const CellGrid grid = kGrids.Coarse();
  const std::vector<ChainCell> chain = RasterizeLine(street.line, grid);
  const auto moved = [&](int64_t columns, int64_t rows) {
    std::vector<ChainCell> cells = chain;
    for (ChainCell& cell : cells) {
      cell = {static_cast<uint32_t>(cell.first + columns), static_cast<uint32_t>(cell.second + rows)};
    }
    return EncodeCellChain(cells);
  };
  const auto extended = [&](int columns, int rows) {
    std::vector<ChainCell> cells = chain;
    for (int step = 1; step <= std::max(columns, rows); ++step) {
      cells.emplace_back(chain.back().first + std::min(step, columns), chain.back().second + std::min(step, rows));
    }
    return EncodeCellChain(cells);
  };
  const std::vector<ChainCell> east(chain.begin(), chain.begin() + 5);
  ASSERT_EQ(east.back(), chain[4]);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    Envelope shape;
    bool kept;
  } cases[] = {
      {"as stored", row.coarse, row.shape, true},
      {"a cell east", moved(1, 0), row.shape, true},
      {"running on 100 m east", extended(4, 0), row.shape, true},
      {"started at the grid's origin", moved(-int64_t{chain[0].first}, -int64_t{chain[0].second}), row.shape, false},
      {"a street's length south", moved(0, -4), row.shape, false},
      {"running on 150 m north", extended(0, 6), row.shape, false},
      {"cut short after the street's first leg", EncodeCellChain(east), row.shape, false},
      {"cut inside its first cell", {0x80}, row.shape, false},
      {"in a row without a shape", row.coarse, Envelope(), false},
  };
  for (const auto& c : cases) {
    const std::vector<ChainCell> read = ReadStoredChain(c.bytes, grid, c.shape);
    EXPECT_EQ(read, c.kept ? DecodeCellChain(c.bytes) : std::vector<ChainCell>()) << c.name;
  }

  IndexTable table;
  IndexRow damaged = row;
  damaged.coarse = moved(-int64_t{chain[0].first}, -int64_t{chain[0].second});
  table.Restore(street.oid, damaged);
  const IndexedEdgeCells indexed({{1u, &table}}, kGrids, IndexedEdgeCells::Resolution::kCoarse);
  EXPECT_TRUE(indexed.FeatureCells(1, 4).empty());
  ServiceAreaLineRecord record;
  record.source_id = 1, record.source_oid = 4;
  record.from_source_position = 0, record.to_source_position = 0.5;
  record.from_x = 0, record.from_y = 0, record.to_x = 100, record.to_y = 0;
  const Envelope extent = indexed.PartExtent(record);
  EXPECT_EQ(extent.xmin, 0);
  EXPECT_EQ(extent.xmax, 100);
  EXPECT_EQ(extent.Height(), 0);
}

// Where a street runs straight, the engine's end points lie on it, and a part found by its position ends in the cell
// of its end point, whatever the street's heading and wherever the point falls in its cell.
TEST(IndexedEdgeCells, EndsAPartOnAStraightStreetInTheCellOfItsEndPointWhenFoundByPosition) {
  const CellGrid grid = kGrids.Coarse();
  const CellWindow window(grid, Envelope{-100, -100, 500, 500}, 4);
  for (double degrees = 0; degrees < 90; degrees += 7.5) {
    const double radians = degrees * std::numbers::pi / 180;
    const Vertex start{3.3, 7.1}, end{start.x + 400 * std::cos(radians), start.y + 400 * std::sin(radians)};
    const std::vector<ChainCell> chain = RasterizeLine(std::vector{start, end}, grid);
    const IndexedEdgeCells indexed([&](uint32_t, uint32_t) { return chain; }, grid,
                                   IndexedEdgeCells::Ends::kByPosition);
    for (int percent = 1; percent < 100; ++percent) {
      SCOPED_TRACE(testing::Message() << degrees << " degrees, " << percent << " %");
      ServiceAreaLineRecord record;
      record.source_id = 1, record.source_oid = 4;
      record.from_source_position = 0, record.to_source_position = percent / 100.0;
      record.from_x = start.x, record.from_y = start.y;
      record.to_x = start.x + (end.x - start.x) * percent / 100,
      record.to_y = start.y + (end.y - start.y) * percent / 100;
      std::vector<int64_t> cells;
      indexed.PartCells(record, window, cells);
      ASSERT_FALSE(cells.empty());
      EXPECT_EQ(cells.back(), window.LocalAt(record.to_x, record.to_y));
    }
  }
}

// A road that climbs in switchbacks five cells wide, row after row. Where a part's end is found by its position along
// the chain, the chain's turns back do not shorten the way to it.
TEST(IndexedEdgeCells, FindsAPartsEndOnASwitchbackByItsPosition) {
  const CellGrid grid = kGrids.Coarse();
  std::vector<ChainCell> chain;
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 5; ++k) {
      const int column = row % 2 == 0 ? k : 4 - k;
      chain.emplace_back(grid.Column((column + 0.5) * grid.cell_size), grid.Row((row + 0.5) * grid.cell_size));
    }
  }
  const IndexedEdgeCells indexed([&](uint32_t, uint32_t) { return chain; }, grid, IndexedEdgeCells::Ends::kByPosition);
  const CellWindow window(grid, Envelope{0, 0, 125, 100}, 4);
  ServiceAreaLineRecord record;
  record.source_id = 1, record.source_oid = 4;
  // Twelve and a bit steps of the chain's nineteen.
  record.from_source_position = 0, record.to_source_position = 0.64;
  std::vector<int64_t> cells;
  indexed.PartCells(record, window, cells);
  ASSERT_EQ(cells.size(), 13u);
  EXPECT_EQ(cells.back(), window.Local(chain[12].first, chain[12].second));
}

// Chains read ahead on several threads are those that the passes over the parts would read one by one, and a chain
// kept already is not read again.
TEST(IndexedEdgeCells, ReadsAheadTheChainsThatThePartsWouldRead) {
  const CellGrid grid = kGrids.Coarse();
  constexpr uint32_t kFeatures = 2000;
  const auto chain_of = [&](uint32_t oid) {
    const double angle = oid * 0.37, length = 50 + oid % 17 * 40.0;
    const Vertex start{oid % 40 * 30.0, oid / 40 * 30.0};
    return RasterizeLine(
        std::vector{start, Vertex{start.x + length * std::cos(angle), start.y + length * std::sin(angle)},
                    Vertex{start.x, start.y + length}},
        grid);
  };
  std::atomic<int> own_reads = 0, reads_ahead = 0;
  const IndexedEdgeCells lazy([&](uint32_t, uint32_t oid) { return chain_of(oid); }, grid,
                              IndexedEdgeCells::Ends::kByPosition);
  const IndexedEdgeCells ahead(
      [&](uint32_t, uint32_t oid) {
        ++own_reads;
        return chain_of(oid);
      },
      grid, IndexedEdgeCells::Ends::kByPosition);
  ASSERT_FALSE(ahead.FeatureCells(1, 7).empty());
  std::vector<IndexedEdgeCells::FeatureKey> features;
  for (uint32_t oid = 0; oid < kFeatures; ++oid) features.emplace_back(1, oid);
  // A feature asked for twice is read once.
  for (uint32_t oid = 0; oid < kFeatures; oid += 3) features.emplace_back(1, oid);
  std::atomic<int> checks = 0;
  ahead.ReadAhead(
      features, 3,
      [&](uint32_t, uint32_t oid) {
        ++reads_ahead;
        return chain_of(oid);
      },
      [&] { ++checks; });
  EXPECT_EQ(reads_ahead, static_cast<int>(kFeatures) - 1) << "feature 7 was kept, and each other read once";
  EXPECT_GE(checks, static_cast<int>(kFeatures / 256));
  const CellWindow window(grid, Envelope{-2000, -2000, 3000, 3000}, 4);
  for (uint32_t oid = 0; oid < kFeatures; ++oid) {
    ServiceAreaLineRecord record;
    record.source_id = 1, record.source_oid = oid;
    record.from_source_position = oid % 5 * 0.1, record.to_source_position = 1 - oid % 3 * 0.2;
    const std::vector<ChainCell>& chain = lazy.FeatureCells(1, oid);
    record.from_x = grid.origin_x + chain.front().first * grid.cell_size, record.from_y = 0;
    record.to_x = grid.origin_x + chain.back().first * grid.cell_size, record.to_y = 0;
    std::vector<int64_t> lazy_cells, ahead_cells;
    lazy.PartCells(record, window, lazy_cells);
    ahead.PartCells(record, window, ahead_cells);
    ASSERT_EQ(ahead_cells, lazy_cells) << oid;
    const Envelope lazy_extent = lazy.PartExtent(record), ahead_extent = ahead.PartExtent(record);
    ASSERT_TRUE(ahead_extent.xmin == lazy_extent.xmin && ahead_extent.xmax == lazy_extent.xmax &&
                ahead_extent.ymin == lazy_extent.ymin && ahead_extent.ymax == lazy_extent.ymax)
        << oid;
  }
  EXPECT_EQ(own_reads, 1);
}

// A read that fails, or a cancel, while chains are read ahead fails the read-ahead once all its threads have stopped,
// and keeps none of the chains read with it: the object's own reader gives them as the passes come to them.
TEST(IndexedEdgeCells, ReadingAheadKeepsNoChainWhereAReadFails) {
  const CellGrid grid = kGrids.Coarse();
  const auto chain_of = [&](uint32_t oid) {
    return RasterizeLine(std::vector{Vertex{oid * 30.0, 0}, Vertex{oid * 30.0 + 200, 100}}, grid);
  };
  std::atomic<int> own_reads = 0;
  const IndexedEdgeCells cells(
      [&](uint32_t, uint32_t oid) {
        ++own_reads;
        return chain_of(oid);
      },
      grid, IndexedEdgeCells::Ends::kByPosition);
  std::vector<IndexedEdgeCells::FeatureKey> features;
  for (uint32_t oid = 0; oid < 3000; ++oid) features.emplace_back(1, oid);
  for (const size_t helpers : {1, 3}) {
    EXPECT_THROW(cells.ReadAhead(features, helpers,
                                 [&](uint32_t, uint32_t oid) {
                                   if (oid == 1234) throw std::runtime_error("The row cannot be read.");
                                   return chain_of(oid);
                                 }),
                 std::runtime_error)
        << helpers;
    // A cancel, as the check throws it, between the blocks of chains.
    std::atomic<int> checks = 0;
    EXPECT_THROW(cells.ReadAhead(
                     features, helpers, [&](uint32_t, uint32_t oid) { return chain_of(oid); },
                     [&] {
                       if (++checks == 4) throw std::runtime_error("Cancelled.");
                     }),
                 std::runtime_error)
        << helpers;
  }
  EXPECT_EQ(cells.FeatureCells(1, 5), chain_of(5));
  EXPECT_EQ(own_reads, 1);
}

}  // namespace
}  // namespace kovu
