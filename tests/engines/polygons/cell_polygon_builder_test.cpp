#include "engines/polygons/cell_polygon_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

#include "engines/polygons/service_area_index.h"
#include "tests/engines/polygons/geos_check.h"

namespace kovu {
namespace {

constexpr double kSpacing = 100;  // metres between junctions, one cell
// The grid's origin lies far off, as a service-area index puts it; junctions sit in the middle of their cells.
const CellGrid kGrid{-50 - 1000 * kSpacing, -50 - 1000 * kSpacing, kSpacing};

struct Facility {
  uint32_t id;
  int i, j;
};

/// A square town of streets every `kSpacing` metres, junctions (i, j) for |i|, |j| <= n. Its service area is worked
/// out by hand: on a uniform grid the cost of a junction is the least city-block distance to a facility, and along a
/// street the two ends' costs meet where they are equal.
struct UniformGrid {
  int n = 12;

  double Cost(const std::vector<Facility>& facilities, int i, int j, uint32_t* nearest = nullptr) const {
    double best = 1e300;
    for (const Facility& f : facilities) {
      const double cost = (std::abs(i - f.i) + std::abs(j - f.j)) * kSpacing;
      if (cost < best) {
        best = cost;
        if (nearest) *nearest = f.id;
      }
    }
    return best;
  }

  std::vector<ServiceAreaLineRecord> Records(const std::vector<Facility>& facilities, double limit) const {
    std::vector<ServiceAreaLineRecord> records;
    uint32_t oid = 0;
    auto half = [&](int ui, int uj, int vi, int vj, double cu, uint32_t facility, double to) {
      const double end = std::min(to, (limit - cu) / kSpacing);
      if (end <= 0) return;
      ServiceAreaLineRecord record;
      record.from_cost = cu;
      record.to_cost = cu + end * kSpacing;
      record.from_x = ui * kSpacing, record.from_y = uj * kSpacing;
      record.to_x = (ui + end * (vi - ui)) * kSpacing, record.to_y = (uj + end * (vj - uj)) * kSpacing;
      record.to_source_position = end;
      record.facility_id = record.sequence = facility;
      record.source_id = 1;
      record.source_oid = oid;
      records.push_back(record);
    };
    for (int i = -n; i <= n; ++i) {
      for (int j = -n; j <= n; ++j) {
        for (const auto& [vi, vj] : {std::pair{i + 1, j}, std::pair{i, j + 1}}) {
          if (vi > n || vj > n) continue;
          ++oid;
          uint32_t fu = 0, fv = 0;
          const double cu = Cost(facilities, i, j, &fu), cv = Cost(facilities, vi, vj, &fv);
          const double meet = std::clamp((cv - cu + kSpacing) / (2 * kSpacing), 0.0, 1.0);
          half(i, j, vi, vj, cu, fu, meet);
          half(vi, vj, i, j, cv, fv, 1 - meet);
        }
      }
    }
    return records;
  }
};

const std::vector<double> kBreaks{300, 600, 900};

FacilityPolygonResult Overlapping(const std::vector<ServiceAreaLineRecord>& given, bool rings, bool detailed,
                                  double trim = -1) {
  std::vector<ServiceAreaLineRecord> records = given;
  CellPolygonBuilder builder({.grid = kGrid, .trim_distance = trim});
  FacilityPolygonResult result;
  result.breaks = kBreaks;
  builder.GenerateOverlapping(records, rings, detailed, result);
  return result;
}

TEST(CellPolygonBuilder, OnAUniformGridMakesTheDiamondWithinOneCell) {
  const UniformGrid town;
  const std::vector<Facility> one{{7, 0, 0}};
  const FacilityPolygonResult result = Overlapping(town.Records(one, kBreaks.back()), false, false);
  ASSERT_EQ(result.polygons.size(), 3u);
  EXPECT_EQ(result.facility, 7);
  EXPECT_EQ(result.polygon_breaks, kBreaks);
  test::GeosCheck geos;
  for (size_t b = 0; b < kBreaks.size(); ++b) {
    const double radius = kBreaks[b];
    ASSERT_TRUE(result.polygons[b]);
    const Geometry& polygon = *result.polygons[b];
    EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
    for (const Vertex& v : polygon.Vertices()) {
      EXPECT_LE(std::abs(std::abs(v.x) + std::abs(v.y) - radius) / std::sqrt(2.0), kSpacing) << v.x << " " << v.y;
    }
    for (int i = -town.n; i <= town.n; ++i) {
      for (int j = -town.n; j <= town.n; ++j) {
        const double cost = town.Cost(one, i, j);
        if (cost <= radius - 2 * kSpacing) {
          EXPECT_TRUE(geos.Contains(polygon, i * kSpacing, j * kSpacing));
        }
        if (cost >= radius + 2 * kSpacing) {
          EXPECT_FALSE(geos.Contains(polygon, i * kSpacing, j * kSpacing));
        }
      }
    }
    const double diamond = 2 * radius * radius;
    EXPECT_NEAR(geos.Area(polygon), diamond, 4 * radius * kSpacing);
    if (b > 0) {
      EXPECT_LT(geos.AreaOutside(*result.polygons[b - 1], polygon), 1e-6 * diamond) << "disks nest";
    }
  }
}

TEST(CellPolygonBuilder, RingsAreDisjointAndAddUpToTheDisk) {
  const UniformGrid town;
  const auto records = town.Records({{1, 1, -2}}, kBreaks.back());
  for (const bool detailed : {false, true}) {
    const FacilityPolygonResult disks = Overlapping(records, false, detailed, 150);
    const FacilityPolygonResult rings = Overlapping(records, true, detailed, 150);
    ASSERT_EQ(rings.polygons.size(), 3u);
    test::GeosCheck geos;
    double sum = 0;
    for (size_t b = 0; b < rings.polygons.size(); ++b) {
      ASSERT_TRUE(rings.polygons[b]);
      EXPECT_TRUE(geos.Valid(*rings.polygons[b])) << geos.Reason();
      sum += geos.Area(*rings.polygons[b]);
      for (size_t c = 0; c < b; ++c) EXPECT_LT(geos.SharedArea(*rings.polygons[b], *rings.polygons[c]), 1e-6);
    }
    EXPECT_NEAR(sum, geos.Area(*disks.polygons.back()), 1e-6 * sum);
  }
}

TEST(CellPolygonBuilder, TrimReachesBeyondTheNetworkAndDetailHoldsTheSimplified) {
  const UniformGrid town;
  const auto records = town.Records({{1, 0, 0}}, kBreaks.back());
  const FacilityPolygonResult plain = Overlapping(records, false, false);
  const FacilityPolygonResult trimmed = Overlapping(records, false, false, 2 * kSpacing);
  const FacilityPolygonResult detailed = Overlapping(records, false, true, 2 * kSpacing);
  test::GeosCheck geos;
  for (size_t b = 0; b < kBreaks.size(); ++b) {
    ASSERT_TRUE(trimmed.polygons[b] && detailed.polygons[b]);
    EXPECT_TRUE(geos.Valid(*trimmed.polygons[b])) << geos.Reason();
    EXPECT_TRUE(geos.Valid(*detailed.polygons[b])) << geos.Reason();
    EXPECT_GT(geos.Area(*trimmed.polygons[b]), geos.Area(*plain.polygons[b]) + kBreaks[b] * kSpacing);
    EXPECT_LT(geos.AreaOutside(*plain.polygons[b], *detailed.polygons[b]), 0.05 * geos.Area(*plain.polygons[b]));
  }
}

TEST(CellPolygonBuilder, NonOverlappingPolygonsShareNoArea) {
  const UniformGrid town;
  const std::vector<Facility> two{{1, -4, 0}, {2, 4, 1}};
  for (const double trim : {-1.0, 150.0}) {
    std::vector<ServiceAreaLineRecord> records = town.Records(two, kBreaks.back());
    FacilityPolygonResults results;
    for (const Facility& f : two) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    CellPolygonBuilder builder({.grid = kGrid, .trim_distance = trim});
    builder.GenerateNonOverlapping(records, false, results);
    test::GeosCheck geos;
    for (size_t b = 0; b < kBreaks.size(); ++b) {
      const Ref<Geometry>& west = results[1].polygons.at(b);
      const Ref<Geometry>& east = results[2].polygons.at(b);
      ASSERT_TRUE(west && east);
      EXPECT_TRUE(geos.Valid(*west)) << geos.Reason();
      EXPECT_TRUE(geos.Valid(*east)) << geos.Reason();
      EXPECT_LT(geos.SharedArea(*west, *east), 1e-6) << "break " << kBreaks[b] << " trim " << trim;
      for (const Facility& f : two) {
        for (int i = -town.n; i <= town.n; ++i) {
          for (int j = -town.n; j <= town.n; ++j) {
            uint32_t nearest = 0;
            const double cost = town.Cost(two, i, j, &nearest);
            const double other = town.Cost({two[f.id == 1 ? 1 : 0]}, i, j);
            if (nearest == f.id && cost <= kBreaks[b] - 2 * kSpacing && other > cost + 2 * kSpacing) {
              EXPECT_TRUE(geos.Contains(*results[static_cast<int32_t>(f.id)].polygons[b], i * kSpacing, j * kSpacing))
                  << f.id << " at " << i << "," << j;
            }
          }
        }
      }
    }
  }
}

/// The vertices of every polygon of every facility, in order.
std::map<int32_t, std::vector<std::vector<std::pair<double, double>>>> VerticesOf(
    const FacilityPolygonResults& results) {
  std::map<int32_t, std::vector<std::vector<std::pair<double, double>>>> vertices;
  for (const auto& [facility, result] : results) {
    for (const Ref<Geometry>& polygon : result.polygons) {
      std::vector<std::pair<double, double>>& points = vertices[facility].emplace_back();
      if (polygon) {
        for (const Vertex& v : polygon->Vertices()) points.emplace_back(v.x, v.y);
      }
    }
  }
  return vertices;
}

// Facilities at random junctions of a town with a lake, their searches overlapping or each edge to the nearest: the
// cells that they share out are settled, and their polygons traced, taken apart and made rings, the same on one
// thread as on several.
TEST(CellPolygonBuilder, SettlesTheSameOnAnyNumberOfThreads) {
  const UniformGrid town{.n = 16};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any(-town.n, town.n);
  for (int layout = 0; layout < 12; ++layout) {
    std::vector<Facility> facilities;
    const int count = 3 + layout % 8;
    for (int f = 1; f <= count; ++f) facilities.push_back({static_cast<uint32_t>(f), any(random), any(random)});
    const int lake = layout % 3 == 0 ? 0 : 2 + layout % 4;
    std::vector<ServiceAreaLineRecord> records;
    if (layout % 2 == 0) {
      records = town.Records(facilities, kBreaks.back());
    } else {
      for (const Facility& f : facilities)
        std::ranges::copy(town.Records({f}, kBreaks.back()), std::back_inserter(records));
    }
    std::erase_if(records, [&](const ServiceAreaLineRecord& record) {
      const auto wet = [&](double x, double y) {
        return std::abs(x) < lake * kSpacing && std::abs(y) < lake * kSpacing;
      };
      return wet(record.from_x, record.from_y) || wet(record.to_x, record.to_y);
    });
    const double trim = layout % 4 == 1 ? 150.0 : -1.0;
    std::vector<std::map<int32_t, std::vector<std::vector<std::pair<double, double>>>>> runs;
    for (const size_t helpers : {0, 1, 5}) {
      std::vector<ServiceAreaLineRecord> given = records;
      FacilityPolygonResults results;
      for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
      CellPolygonBuilder({.grid = kGrid, .trim_distance = trim, .helper_threads = helpers})
          .GenerateNonOverlapping(given, layout % 3 == 2, results);
      runs.push_back(VerticesOf(results));
    }
    ASSERT_FALSE(runs[0].empty()) << "layout " << layout;
    EXPECT_EQ(runs[1], runs[0]) << "layout " << layout;
    EXPECT_EQ(runs[2], runs[0]) << "layout " << layout;
  }
}

// Each facility also reaches a short street of its own north of the town, and under a wide generalization the
// outline of its first break folds into a line: that outline's vertices are decided once, as when each ring is traced
// in turn, so the break leaves no polygon on any number of threads. Decided a second time, they would keep a sliver.
TEST(CellPolygonBuilder, ARingThatFoldsUnderTheGeneralizationIsDecidedOnce) {
  const UniformGrid town{.n = 16};
  const std::vector<Facility> facilities{{1, 13, -13}, {2, -6, -6}, {3, -7, 0}, {4, -16, 7},
                                         {5, -3, 0},   {6, -14, 5}, {7, 2, -11}};
  std::vector<ServiceAreaLineRecord> records = town.Records(facilities, kBreaks.back());
  for (const Facility& f : facilities) {
    ServiceAreaLineRecord& street = records.emplace_back();
    street.from_cost = 20;
    street.to_cost = 80;
    street.from_x = f.i * kSpacing, street.from_y = (town.n + 6 + f.id % 3) * kSpacing;
    street.to_x = street.from_x + 0.6 * kSpacing, street.to_y = street.from_y;
    street.to_source_position = 1;
    street.facility_id = street.sequence = f.id;
    street.source_id = 2;
    street.source_oid = f.id;
  }
  std::vector<std::map<int32_t, std::vector<std::vector<std::pair<double, double>>>>> runs;
  for (const size_t helpers : {0, 1, 5}) {
    std::vector<ServiceAreaLineRecord> given = records;
    FacilityPolygonResults results;
    for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    CellPolygonBuilder({.grid = kGrid, .generalization = 7 * kSpacing, .helper_threads = helpers})
        .GenerateNonOverlapping(given, false, results);
    runs.push_back(VerticesOf(results));
    const std::vector<std::vector<std::pair<double, double>>>& sixth = runs.back()[6];
    ASSERT_EQ(sixth.size(), kBreaks.size()) << helpers << " helpers";
    EXPECT_TRUE(sixth[0].empty()) << helpers << " helpers";
    EXPECT_FALSE(sixth[1].empty()) << helpers << " helpers";
  }
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
}

/// Tells the reads of edge cells made on the thread that built it from those made elsewhere. Its thread's first read
/// waits, up to half a second, for one elsewhere: where the threads may read, one of them does so while it waits,
/// however late they start; where they may not, the wait is all it costs.
class ReadsElsewhere {
 public:
  /// Without `wait`, no read waits.
  explicit ReadsElsewhere(bool wait = true) : waited_(!wait) {}
  void Read() {
    if (std::this_thread::get_id() != caller_) {
      ++elsewhere_;
      return;
    }
    if (waited_) return;
    waited_ = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (elsewhere_ == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  int Elsewhere() const { return elsewhere_; }

 private:
  const std::thread::id caller_ = std::this_thread::get_id();
  bool waited_;
  std::atomic<int> elsewhere_ = 0;
};

/// Nine facilities on a town of 33 by 33 junctions, every record a feature of its own whose chain runs from its from
/// end to its to end: enough records for their extents to be found on several threads.
std::vector<ServiceAreaLineRecord> OwnFeatureRecords(std::vector<Facility>& facilities) {
  const UniformGrid town{.n = 16};
  for (const int i : {-10, 0, 10}) {
    for (const int j : {-10, 1, 10}) facilities.push_back({static_cast<uint32_t>(facilities.size() + 1), i, j});
  }
  std::vector<ServiceAreaLineRecord> records = town.Records(facilities, kBreaks.back());
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].source_oid = static_cast<uint32_t>(i + 1);
    records[i].from_source_position = 0;
    records[i].to_source_position = 1;
  }
  return records;
}

// Polygons that share no area, drawn from a stored index's chains, which the raster keeps as it first reads them: the
// calling thread reads every chain first, so that the threads that find the parts' extents and mark the facilities'
// cells only look chains up, and the polygons are those of one thread.
TEST(CellPolygonBuilder, MarksFromChainsReadOnTheCallingThreadAlone) {
  std::vector<Facility> facilities;
  const std::vector<ServiceAreaLineRecord> records = OwnFeatureRecords(facilities);
  ASSERT_GT(records.size(), 1500u);
  std::vector<std::map<int32_t, std::vector<std::vector<std::pair<double, double>>>>> runs;
  for (const size_t helpers : {0, 5}) {
    ReadsElsewhere reads(helpers > 0);
    const auto read = [&](uint32_t, uint32_t oid) {
      reads.Read();
      const ServiceAreaLineRecord& record = records[oid - 1];
      const std::vector<Vertex> line{{record.from_x, record.from_y}, {record.to_x, record.to_y}};
      return RasterizeLine(line, kGrid);
    };
    const IndexedEdgeCells cells(read, kGrid, IndexedEdgeCells::Ends::kByPosition);
    std::vector<ServiceAreaLineRecord> given = records;
    FacilityPolygonResults results;
    for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    CellPolygonBuilder({.grid = kGrid, .edge_cells = &cells, .helper_threads = helpers})
        .GenerateNonOverlapping(given, false, results);
    runs.push_back(VerticesOf(results));
    EXPECT_EQ(reads.Elsewhere(), 0) << helpers << " helpers";
  }
  ASSERT_EQ(runs[0].size(), facilities.size());
  EXPECT_EQ(runs[1], runs[0]);
}

// Edge cells that do not say that they may be read on several threads at once, as one that keeps what it reads
// would not, are read on the calling thread alone, however many helpers the builder has.
TEST(CellPolygonBuilder, ReadsEdgeCellsThatDoNotSaySoOnTheCallingThreadAlone) {
  class Counted : public EdgeCells {
   public:
    void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                   std::vector<int64_t>& cells) const override {
      reads.Read();
      EdgeCells::PartCells(record, window, cells);
    }
    Envelope PartExtent(const ServiceAreaLineRecord& record) const override {
      reads.Read();
      return EdgeCells::PartExtent(record);
    }
    mutable ReadsElsewhere reads;
  };
  std::vector<Facility> facilities;
  std::vector<ServiceAreaLineRecord> records = OwnFeatureRecords(facilities);
  const Counted cells;
  FacilityPolygonResults results;
  for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
  CellPolygonBuilder({.grid = kGrid, .edge_cells = &cells, .helper_threads = 5})
      .GenerateNonOverlapping(records, false, results);
  EXPECT_EQ(results.size(), facilities.size());
  EXPECT_EQ(cells.reads.Elsewhere(), 0);
}

// What a read throws while a helper thread marks a facility's cells reaches the caller, once every thread has ended.
TEST(CellPolygonBuilder, AThrowWhileAHelperMarksReachesTheCaller) {
  class ThrowsElsewhere : public EdgeCells {
   public:
    void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                   std::vector<int64_t>& cells) const override {
      reads.Read();
      if (std::this_thread::get_id() != caller) throw std::runtime_error("unreadable");
      EdgeCells::PartCells(record, window, cells);
    }
    bool ReadableAtOnce() const override { return true; }
    mutable ReadsElsewhere reads;
    const std::thread::id caller = std::this_thread::get_id();
  };
  std::vector<Facility> facilities;
  std::vector<ServiceAreaLineRecord> records = OwnFeatureRecords(facilities);
  const ThrowsElsewhere cells;
  FacilityPolygonResults results;
  for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
  bool thrown = false;
  try {
    CellPolygonBuilder({.grid = kGrid, .edge_cells = &cells, .helper_threads = 5})
        .GenerateNonOverlapping(records, false, results);
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "unreadable");
    thrown = true;
  }
  EXPECT_EQ(thrown, cells.reads.Elsewhere() > 0);
}

// A cancel polled on a helper thread stops the run, which then leaves no polygons, and what a poll throws there
// reaches the caller; the calling thread's polls go on. However soon or late the helpers start, the run either heard
// one of them and stopped, or heard none and made every polygon.
TEST(CellPolygonBuilder, AHelperThreadsCancelAndFailureReachTheCaller) {
  const UniformGrid town;
  const std::vector<Facility> facilities{{1, -6, 0}, {2, 6, 1}, {3, 0, 7}, {4, 1, -7}, {5, -6, -6}};
  for (const bool throws : {false, true}) {
    std::vector<ServiceAreaLineRecord> records = town.Records(facilities, kBreaks.back());
    FacilityPolygonResults results;
    for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> helper_polled = false;
    const auto keep_going = [&] {
      if (std::this_thread::get_id() == caller) return true;
      helper_polled = true;
      if (throws) throw std::runtime_error("stopped");
      return false;
    };
    CellPolygonBuilder builder({.grid = kGrid, .keep_going = keep_going, .helper_threads = 3});
    bool threw = false;
    try {
      builder.GenerateNonOverlapping(records, false, results);
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, throws && helper_polled) << throws;
    if (!throws) {
      EXPECT_EQ(results.empty(), helper_polled.load());
    }
    if (!helper_polled) {
      EXPECT_EQ(results.size(), facilities.size()) << throws;
    }
  }
}

// The polygons of a town with a lake in its middle, whose cells the facilities' wavefronts share out, and of the same
// town a hundred cells east under other facility keys, which the facilities of the first settle before.
// Whichever poll a cancel answers, once, on whichever thread, and whether it answers false or throws, polygons that
// share no area leave none, or the throw reaches the caller.
TEST(CellPolygonBuilder, ACancelAtAnyPollLeavesNoPolygons) {
  const UniformGrid town;
  const std::vector<Facility> facilities{{1, -6, 0}, {2, 6, 1}, {3, 0, 7}, {4, 1, -7}, {5, -6, -6}};
  const std::vector<ServiceAreaLineRecord> given = town.Records(facilities, kBreaks.back());
  const auto run = [&](const std::function<bool()>& keep_going, FacilityPolygonResults& results) {
    std::vector<ServiceAreaLineRecord> records = given;
    for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    CellPolygonBuilder({.grid = kGrid, .trim_distance = 150, .keep_going = keep_going, .helper_threads = 3})
        .GenerateNonOverlapping(records, true, results);
  };
  std::atomic<int> polls = 0;
  FacilityPolygonResults whole;
  run([&] { return ++polls > 0; }, whole);
  ASSERT_EQ(whole.size(), facilities.size());
  const int all = polls;
  ASSERT_GT(all, 0);
  for (int stop = 1; stop <= all; ++stop) {
    for (const bool throws : {false, true}) {
      std::atomic<int> count = 0;
      FacilityPolygonResults results;
      bool threw = false;
      try {
        run(
            [&] {
              if (++count != stop) return true;
              if (throws) throw std::runtime_error("stopped");
              return false;
            },
            results);
      } catch (const std::runtime_error&) {
        threw = true;
      }
      EXPECT_EQ(threw, throws) << "poll " << stop;
      if (!throws) {
        EXPECT_TRUE(results.empty()) << "poll " << stop;
      }
    }
  }
}

TEST(CellPolygonBuilder, ASettlementOwesNothingToTheOnesBeforeIt) {
  const UniformGrid town;
  constexpr int kLake = 5;  // Junctions less than this many streets from the middle either way are water.
  constexpr double kEast = 100 * kSpacing;
  constexpr uint32_t kOtherKeys = 10;
  const std::vector<Facility> layout{{1, -4, 0}, {2, 4, 1}};
  std::vector<ServiceAreaLineRecord> records = town.Records(layout, kBreaks.back());
  std::erase_if(records, [](const ServiceAreaLineRecord& record) {
    const auto wet = [](double x, double y) {
      return std::abs(x) < kLake * kSpacing && std::abs(y) < kLake * kSpacing;
    };
    return wet(record.from_x, record.from_y) || wet(record.to_x, record.to_y);
  });
  const size_t west = records.size();
  for (size_t k = 0; k < west; ++k) {
    ServiceAreaLineRecord copy = records[k];
    copy.facility_id += kOtherKeys, copy.sequence += kOtherKeys;
    copy.from_x += kEast, copy.to_x += kEast;
    copy.source_oid += 100000;
    records.push_back(copy);
  }
  FacilityPolygonResults results;
  for (const Facility& f : layout) {
    results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    results[static_cast<int32_t>(f.id + kOtherKeys)].breaks = kBreaks;
  }
  CellPolygonBuilder({.grid = kGrid}).GenerateNonOverlapping(records, false, results);
  test::GeosCheck geos;
  for (const Facility& f : layout) {
    const FacilityPolygonResult& here = results[static_cast<int32_t>(f.id)];
    const FacilityPolygonResult& there = results[static_cast<int32_t>(f.id + kOtherKeys)];
    ASSERT_EQ(here.polygons.size(), kBreaks.size());
    ASSERT_EQ(there.polygons.size(), kBreaks.size());
    for (size_t b = 0; b < kBreaks.size(); ++b) {
      ASSERT_TRUE(here.polygons[b] && there.polygons[b]);
      std::vector<std::pair<double, double>> moved, own;
      for (const Vertex& v : there.polygons[b]->Vertices()) moved.emplace_back(v.x - kEast, v.y);
      for (const Vertex& v : here.polygons[b]->Vertices()) own.emplace_back(v.x, v.y);
      EXPECT_EQ(moved, own) << "facility " << f.id << ", break " << kBreaks[b];
      EXPECT_NEAR(geos.Area(*there.polygons[b]), geos.Area(*here.polygons[b]), 1e-6);
    }
  }
}

// Where the shares of three facilities meet, their polygons keep the corner that they share, whatever the
// simplification of their outlines drops around it.
TEST(CellPolygonBuilder, ThreePolygonsThatMeetKeepTheirCommonCorner) {
  const UniformGrid town;
  const std::vector<Facility> three{{1, -6, -4}, {2, 6, -4}, {3, 0, 6}};
  for (const double trim : {-1.0, 150.0}) {
    SCOPED_TRACE(trim);
    std::vector<ServiceAreaLineRecord> records = town.Records(three, kBreaks.back());
    FacilityPolygonResults results;
    for (const Facility& f : three) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
    CellPolygonBuilder({.grid = kGrid, .trim_distance = trim}).GenerateNonOverlapping(records, false, results);
    std::map<std::pair<double, double>, int> polygons_of_corner;
    for (const Facility& f : three) {
      const std::vector<Ref<Geometry>>& polygons = results[static_cast<int32_t>(f.id)].polygons;
      ASSERT_EQ(polygons.size(), kBreaks.size());
      ASSERT_TRUE(polygons.back());
      std::set<std::pair<double, double>> corners;
      for (const Vertex& v : polygons.back()->Vertices()) corners.insert({v.x, v.y});
      for (const auto& corner : corners) ++polygons_of_corner[corner];
    }
    std::vector<std::pair<double, double>> common;
    for (const auto& [corner, count] : polygons_of_corner) {
      if (count == 3) common.push_back(corner);
    }
    ASSERT_EQ(common.size(), 1u);
    // Within a cell of the junction that is as far from all three by the streets, 8 of them: (0, -2).
    EXPECT_LE(std::abs(common[0].first), kSpacing);
    EXPECT_LE(std::abs(common[0].second + 2 * kSpacing), kSpacing);
  }
}

TEST(CellPolygonBuilder, PolygonsOnAMapInDegreesAreValidThere) {
  // The town at 41.27 degrees north, in degrees: the builder works in the ground frame, whose x is the map's scaled
  // by the cosine of the latitude, and hands its polygons out on the map. Where a facility's outlines, or those of
  // two facilities, run along each other, the rings and the overlaps cut there must be valid in the map's
  // coordinates, not only in the frame's: taken out of the frame after the cut, spikes of no width became crossings.
  const double east_scale = std::cos(41.27 * std::numbers::pi / 180);
  const GroundFrame frame(east_scale);
  constexpr double kDegree = 111320;  // metres north
  const double x0 = -73.5 * east_scale, y0 = 41.27;
  const CellGrid grid{x0 + kGrid.origin_x / kDegree, y0 + kGrid.origin_y / kDegree, kSpacing / kDegree};
  const UniformGrid town;
  const struct {
    std::vector<Facility> facilities;
    double trim;  // metres
  } cases[] = {
      {{{1, -12, 8}}, 150},
      {{{1, -6, 0}, {2, 0, -6}}, -1},
      {{{1, -5, -2}, {2, 1, -5}}, 150},
      {{{1, 9, -1}, {2, 0, 1}}, -1},
  };
  for (const auto& [facilities, trim] : cases) {
    std::vector<ServiceAreaLineRecord> in_frame = town.Records(facilities, kBreaks.back());
    for (ServiceAreaLineRecord& record : in_frame) {
      record.from_x = x0 + record.from_x / kDegree, record.to_x = x0 + record.to_x / kDegree;
      record.from_y = y0 + record.from_y / kDegree, record.to_y = y0 + record.to_y / kDegree;
    }
    const auto generate = [&](bool rings) {
      std::vector<ServiceAreaLineRecord> records = in_frame;
      CellPolygonBuilder builder({.frame = frame, .grid = grid, .trim_distance = trim > 0 ? trim / kDegree : -1});
      FacilityPolygonResults results;
      for (const Facility& f : facilities) results[static_cast<int32_t>(f.id)].breaks = kBreaks;
      if (facilities.size() == 1) {
        builder.GenerateOverlapping(records, rings, false, results[1]);
      } else {
        builder.GenerateNonOverlapping(records, rings, results);
      }
      return results;
    };
    const FacilityPolygonResults rings = generate(true);
    const FacilityPolygonResults disks = generate(false);
    const std::string label = std::to_string(facilities.front().i) + "," + std::to_string(facilities.front().j);
    test::GeosCheck geos;
    std::vector<const Geometry*> all;
    for (const auto& [facility, result] : rings) {
      ASSERT_EQ(result.polygons.size(), kBreaks.size()) << label;
      double sum = 0;
      for (const Ref<Geometry>& ring : result.polygons) {
        ASSERT_TRUE(ring) << label;
        EXPECT_TRUE(geos.Valid(*ring)) << label << " facility " << facility << ": " << geos.Reason();
        sum += geos.Area(*ring);
        all.push_back(ring.get());
      }
      // The rings still cover the disk, on the map: the vertices went back from the frame, not the ground.
      const Geometry& disk = *disks.at(facility).polygons.back();
      EXPECT_NEAR(sum, geos.Area(disk), 1e-9 * sum) << label;
      const Facility& at = *std::find_if(facilities.begin(), facilities.end(),
                                         [&](const Facility& f) { return static_cast<int32_t>(f.id) == facility; });
      EXPECT_TRUE(geos.Contains(disk, -73.5 + at.i * kSpacing / kDegree / east_scale, y0 + at.j * kSpacing / kDegree))
          << label << ": the disk lies on the map round its facility";
    }
    double shared = 0;
    for (size_t a = 0; a < all.size(); ++a) {
      for (size_t b = a + 1; b < all.size(); ++b) shared += geos.SharedArea(*all[a], *all[b]);
    }
    EXPECT_LT(shared, 1e-12 * geos.UnionArea(all)) << label;
  }
}

TEST(CellPolygonBuilder, MergedPolygonsAreCloseToTheUnion) {
  const UniformGrid town;
  const std::vector<Facility> two{{1, -3, 0}, {2, 3, 0}};
  std::vector<ServiceAreaLineRecord> each[2];
  for (const Facility& f : two) each[f.id - 1] = town.Records({f}, kBreaks.back());
  std::vector<ServiceAreaLineRecord> all = each[0];
  all.insert(all.end(), each[1].begin(), each[1].end());
  FacilityPolygonResults simplified{{0, {.breaks = kBreaks}}}, detailed{{0, {.breaks = kBreaks}}};
  std::vector<ServiceAreaLineRecord> copy = all;
  CellPolygonBuilder({.grid = kGrid}).GenerateMergedSimplified(copy, false, simplified);
  copy = all;
  CellPolygonBuilder({.grid = kGrid}).GenerateMergedDetailed(copy, false, detailed);
  test::GeosCheck geos;
  for (size_t b = 0; b < kBreaks.size(); ++b) {
    const FacilityPolygonResult west = Overlapping(each[0], false, false), east = Overlapping(each[1], false, false);
    const double expected = geos.UnionArea({west.polygons[b].get(), east.polygons[b].get()});
    for (const FacilityPolygonResults* merged : {&simplified, &detailed}) {
      const FacilityPolygonResult& result = merged->begin()->second;
      EXPECT_EQ(result.facility, -1);
      ASSERT_TRUE(result.polygons.at(b));
      EXPECT_TRUE(geos.Valid(*result.polygons[b])) << geos.Reason();
      EXPECT_NEAR(geos.Area(*result.polygons[b]), expected, 0.1 * expected);
    }
  }
}

// One piece of the search, with a source left out, holds two facilities whose areas lie far apart: the merged polygon
// of each break has an area round each, that of the facility alone, with the trim and without.
TEST(CellPolygonBuilder, MergedPolygonsKeepEveryAreaOfAGroupOfRecords) {
  const UniformGrid town;
  const std::vector<Facility> two{{1, -6, 0}, {2, 6, 0}};
  const std::vector<double> breaks{200, 400};
  test::GeosCheck geos;
  for (const double trim : {-1.0, kSpacing}) {
    SCOPED_TRACE(trim);
    std::vector<ServiceAreaLineRecord> records;
    double alone = 0;
    for (const Facility& f : two) {
      std::vector<ServiceAreaLineRecord> own = town.Records({f}, breaks.back());
      std::vector<ServiceAreaLineRecord> copy = own;
      FacilityPolygonResult result{.breaks = breaks};
      CellPolygonBuilder({.grid = kGrid, .trim_distance = trim}).GenerateOverlapping(copy, false, false, result);
      ASSERT_EQ(result.polygons.size(), 2u);
      alone += geos.Area(*result.polygons[1]);
      records.insert(records.end(), own.begin(), own.end());
    }
    for (ServiceAreaLineRecord& record : records) record.sequence = 0;
    FacilityPolygonResults merged{{0, {.breaks = breaks}}};
    CellPolygonBuilder({.grid = kGrid, .trim_distance = trim, .excluded_source_ids = {99}})
        .GenerateMergedSimplified(records, false, merged);
    const FacilityPolygonResult& result = merged.begin()->second;
    ASSERT_EQ(result.polygons.size(), 2u);
    for (const Ref<Geometry>& polygon : result.polygons) {
      ASSERT_TRUE(polygon);
      EXPECT_TRUE(geos.Valid(*polygon)) << geos.Reason();
      EXPECT_EQ(polygon->PartCount(), 2u);
      for (const Facility& f : two) EXPECT_TRUE(geos.Contains(*polygon, f.i * kSpacing, f.j * kSpacing)) << f.id;
    }
    EXPECT_NEAR(geos.Area(*result.polygons[1]), alone, 0.1 * alone);
  }
}

// Two groups of streets enclose a square between them. Merged, they make one polygon, in which the square is a hole
// only where a street runs through it that the search reached beyond the break. As two facilities that share no area,
// they split the square between them: the top street's facility, whose front is soon closed in, takes the band along
// it, and the other the rest, and together they leave no seam.
TEST(CellPolygonBuilder, AnEnclosedGapIsAHoleWhereUnreachedNetworkRunsThroughIt) {
  auto street = [](double x0, double y0, double x1, double y1, double from_cost, double to_cost, uint32_t group) {
    ServiceAreaLineRecord record;
    record.from_x = x0, record.from_y = y0, record.to_x = x1, record.to_y = y1;
    record.from_cost = from_cost, record.to_cost = to_cost, record.to_source_position = 1;
    record.sequence = record.facility_id = group;
    record.source_id = 1, record.source_oid = group * 10 + static_cast<uint32_t>(x0 + y0);
    return record;
  };
  constexpr double kSide = 30 * kSpacing;
  const std::vector<ServiceAreaLineRecord> square{street(0, 0, 0, kSide, 0, 5, 1), street(0, 0, kSide, 0, 0, 5, 1),
                                                  street(kSide, 0, kSide, kSide, 0, 5, 1),
                                                  street(0, kSide, kSide, kSide, 0, 5, 2)};
  const ServiceAreaLineRecord unreached = street(kSide / 2, kSide / 3, kSide / 2, 2 * kSide / 3, 20, 30, 3);
  test::GeosCheck geos;
  const double full = (kSide + 3 * kSpacing) * (kSide + 3 * kSpacing);
  for (const bool through : {false, true}) {
    std::vector<ServiceAreaLineRecord> records = square;
    if (through) records.push_back(unreached);
    FacilityPolygonResults merged{{0, {.breaks = {10}}}};
    CellPolygonBuilder({.grid = kGrid, .trim_distance = kSpacing}).GenerateMergedSimplified(records, false, merged);
    const FacilityPolygonResult& result = merged.begin()->second;
    ASSERT_EQ(result.polygons.size(), 1u);
    ASSERT_TRUE(result.polygons[0]);
    EXPECT_TRUE(geos.Valid(*result.polygons[0])) << geos.Reason();
    EXPECT_EQ(geos.Contains(*result.polygons[0], kSide / 4, kSide / 2), !through) << through;
    if (through) {
      EXPECT_LT(geos.Area(*result.polygons[0]), 0.3 * full);
    } else {
      EXPECT_GT(geos.Area(*result.polygons[0]), 0.9 * full);
    }
    if (through) continue;
    records = square;
    FacilityPolygonResults apart{{1, {.breaks = {10}}}, {2, {.breaks = {10}}}};
    CellPolygonBuilder({.grid = kGrid, .trim_distance = kSpacing}).GenerateNonOverlapping(records, false, apart);
    ASSERT_EQ(apart[1].polygons.size(), 1u);
    ASSERT_EQ(apart[2].polygons.size(), 1u);
    const Ref<Geometry>& sides = apart[1].polygons[0];
    const Ref<Geometry>& top = apart[2].polygons[0];
    ASSERT_TRUE(sides && top);
    EXPECT_TRUE(geos.Valid(*sides)) << geos.Reason();
    EXPECT_TRUE(geos.Valid(*top)) << geos.Reason();
    EXPECT_TRUE(geos.Contains(*top, kSide / 2, 0.9 * kSide));
    EXPECT_TRUE(geos.Contains(*sides, kSide / 2, 0.1 * kSide));
    EXPECT_TRUE(geos.Contains(*sides, 0.9 * kSide, kSide / 2));
    EXPECT_LT(geos.SharedArea(*sides, *top), 1e-6);
    EXPECT_GT(geos.UnionArea({sides.get(), top.get()}), 0.9 * full);
    EXPECT_GT(geos.Area(*top), 0.1 * full);
  }
}

// A block well inside the first break is closed off. Detailed polygons leave it out, by one facility and merged;
// simplified ones do not.
TEST(CellPolygonBuilder, DetailedPolygonsLeaveOutThePolygonBarriers) {
  const UniformGrid town;
  const Ref<Geometry> block = MakePolygon({{120, 120}, {120, 180}, {180, 180}, {180, 120}, {120, 120}});
  const Ref<Geometry> far_off = MakePolygon({{5000, 5000}, {5000, 5100}, {5100, 5100}, {5100, 5000}, {5000, 5000}});
  const CellPolygonSettings settings{.grid = kGrid, .polygon_barriers = {block, far_off}};
  test::GeosCheck geos;
  for (const bool detailed : {false, true}) {
    std::vector<ServiceAreaLineRecord> records = town.Records({{1, 0, 0}}, kBreaks.back());
    FacilityPolygonResult alone{.breaks = kBreaks};
    CellPolygonBuilder(settings).GenerateOverlapping(records, false, detailed, alone);
    records = town.Records({{1, 0, 0}}, kBreaks.back());
    FacilityPolygonResults merged{{0, {.breaks = kBreaks}}};
    if (detailed) CellPolygonBuilder(settings).GenerateMergedDetailed(records, false, merged);
    for (const FacilityPolygonResult* result : {&alone, &merged.begin()->second}) {
      if (result->polygons.empty()) continue;
      ASSERT_EQ(result->polygons.size(), kBreaks.size());
      for (const Ref<Geometry>& polygon : result->polygons) {
        ASSERT_TRUE(polygon);
        EXPECT_TRUE(geos.Valid(*polygon)) << geos.Reason();
        if (detailed) {
          EXPECT_NEAR(geos.SharedArea(*polygon, *block), 0, 1e-6);
        } else {
          EXPECT_GT(geos.SharedArea(*polygon, *block), 3000);
        }
      }
    }
  }
}

TEST(CellPolygonBuilder, DetailedPolygonsLeaveOutThePolygonBarriersOnAMapInDegrees) {
  // The barrier is on the map and the records in the ground frame: the detailed polygons leave it out on the map,
  // in rings and in merged polygons alike.
  const double east_scale = std::cos(41.27 * std::numbers::pi / 180);
  constexpr double kDegree = 111320;  // metres north
  const double x0 = -73.5 * east_scale, y0 = 41.27;
  const auto map_x = [&](double metres) { return -73.5 + metres / kDegree / east_scale; };
  const auto map_y = [&](double metres) { return y0 + metres / kDegree; };
  const Ref<Geometry> block = MakePolygon({{map_x(120), map_y(120)},
                                           {map_x(120), map_y(180)},
                                           {map_x(180), map_y(180)},
                                           {map_x(180), map_y(120)},
                                           {map_x(120), map_y(120)}});
  const CellPolygonSettings settings{
      .frame = GroundFrame(east_scale),
      .grid = {x0 + kGrid.origin_x / kDegree, y0 + kGrid.origin_y / kDegree, kSpacing / kDegree},
      .polygon_barriers = {block}};
  const UniformGrid town;
  std::vector<ServiceAreaLineRecord> in_frame = town.Records({{1, 0, 0}}, kBreaks.back());
  for (ServiceAreaLineRecord& record : in_frame) {
    record.from_x = x0 + record.from_x / kDegree, record.to_x = x0 + record.to_x / kDegree;
    record.from_y = y0 + record.from_y / kDegree, record.to_y = y0 + record.to_y / kDegree;
  }
  const double block_area = block->Area();
  for (const bool rings : {false, true}) {
    std::vector<ServiceAreaLineRecord> records = in_frame;
    FacilityPolygonResult alone{.breaks = kBreaks};
    CellPolygonBuilder(settings).GenerateOverlapping(records, rings, true, alone);
    records = in_frame;
    FacilityPolygonResults merged{{0, {.breaks = kBreaks}}};
    CellPolygonBuilder(settings).GenerateMergedDetailed(records, rings, merged);
    for (const FacilityPolygonResult* result : {&alone, &merged.begin()->second}) {
      ASSERT_EQ(result->polygons.size(), kBreaks.size());
      test::GeosCheck geos;
      double sum = 0;
      for (const Ref<Geometry>& polygon : result->polygons) {
        ASSERT_TRUE(polygon);
        EXPECT_TRUE(geos.Valid(*polygon)) << geos.Reason();
        EXPECT_LT(geos.SharedArea(*polygon, *block), 1e-6 * block_area);
        sum += geos.Area(*polygon);
      }
      // The facility's own junction lies on the map beside the barrier, in the innermost polygon.
      EXPECT_TRUE(geos.Contains(*result->polygons.front(), map_x(0), map_y(0)));
      EXPECT_GT(sum, 0);
    }
  }
}

// Each of two facilities reaches a street, a ramp from its far end, and a street beyond: with the ramps' source left
// out, its streets lie apart, in one group of records as the engine's search gives them. Sharing no area, each
// facility's polygons still hold both its streets, as large as its own polygons that may overlap, and its first break,
// which holds only the near street, keeps its polygon.
TEST(CellPolygonBuilder, NonOverlappingPolygonsKeepEveryAreaThatALeftOutSourceParts) {
  constexpr uint32_t kRamps = 2;
  auto range = [](double x0, double y0, double x1, double y1, double from_cost, double to_cost, uint32_t facility,
                  uint32_t source, uint32_t oid) {
    ServiceAreaLineRecord record;
    record.from_x = x0, record.from_y = y0, record.to_x = x1, record.to_y = y1;
    record.from_cost = from_cost, record.to_cost = to_cost, record.to_source_position = 1;
    record.facility_id = record.sequence = facility;
    record.source_id = source, record.source_oid = oid;
    return record;
  };
  constexpr double kLong = 10 * kSpacing;
  // The near street runs north from the facility, the ramp east (or west) from its end, the far street north again.
  auto reach = [&](uint32_t facility, double x, double east) {
    return std::vector<ServiceAreaLineRecord>{
        range(x, 0, x, kLong, 0, 10, facility, 1, facility * 10 + 1),
        range(x, kLong, x + east, kLong, 10, 20, facility, kRamps, facility * 10),
        range(x + east, kLong, x + east, 2 * kLong, 20, 30, facility, 1, facility * 10 + 2)};
  };
  const std::vector<double> breaks{10, 30};
  test::GeosCheck geos;
  {
    const double trim = kSpacing;
    std::vector<ServiceAreaLineRecord> records = reach(1, 0, kLong);
    const std::vector<ServiceAreaLineRecord> east = reach(2, 3 * kLong, -kLong);
    records.insert(records.end(), east.begin(), east.end());
    FacilityPolygonResults apart{{1, {.breaks = breaks}}, {2, {.breaks = breaks}}};
    std::vector<ServiceAreaLineRecord> given = records;
    CellPolygonBuilder({.grid = kGrid, .trim_distance = trim, .excluded_source_ids = {kRamps}})
        .GenerateNonOverlapping(given, false, apart);
    for (const auto& [facility, near_x, far_x] : {std::tuple{1, 0.0, kLong}, std::tuple{2, 3 * kLong, 2 * kLong}}) {
      SCOPED_TRACE(facility);
      std::vector<ServiceAreaLineRecord> own;
      for (const ServiceAreaLineRecord& record : records) {
        if (record.facility_id == static_cast<uint32_t>(facility)) own.push_back(record);
      }
      FacilityPolygonResult alone{.breaks = breaks};
      CellPolygonBuilder({.grid = kGrid, .trim_distance = trim, .excluded_source_ids = {kRamps}})
          .GenerateOverlapping(own, false, false, alone);
      const FacilityPolygonResult& result = apart[facility];
      ASSERT_EQ(result.polygons.size(), 2u);
      ASSERT_EQ(alone.polygons.size(), 2u);
      for (size_t b = 0; b < breaks.size(); ++b) {
        ASSERT_TRUE(HasArea(result.polygons[b])) << "break " << breaks[b];
        EXPECT_TRUE(geos.Valid(*result.polygons[b])) << geos.Reason();
        EXPECT_TRUE(geos.Contains(*result.polygons[b], near_x, kLong / 2)) << "break " << breaks[b];
        const double expected = geos.Area(*alone.polygons[b]);
        EXPECT_NEAR(geos.Area(*result.polygons[b]), expected, 0.1 * expected) << "break " << breaks[b];
      }
      EXPECT_TRUE(geos.Contains(*result.polygons[1], far_x, 1.5 * kLong));
    }
    EXPECT_LT(geos.SharedArea(*apart[1].polygons[1], *apart[2].polygons[1]), 1e-6);
  }
}

// The polygons that share no area of a lone facility, whose ID is 1, and its overlapping ones, of the same records.
struct ApartAndAlone {
  FacilityPolygonResult apart;
  FacilityPolygonResult alone;
};
ApartAndAlone SolveApartAndAlone(const std::vector<ServiceAreaLineRecord>& records, const CellPolygonSettings& settings,
                                 const std::vector<double>& breaks) {
  FacilityPolygonResults apart{{1, {.breaks = breaks}}};
  std::vector<ServiceAreaLineRecord> given = records;
  CellPolygonBuilder(settings).GenerateNonOverlapping(given, false, apart);
  FacilityPolygonResult alone{.breaks = breaks};
  given = records;
  CellPolygonBuilder(settings).GenerateOverlapping(given, false, false, alone);
  return {std::move(apart[1]), std::move(alone)};
}

// Where a left-out source parts a facility's streets, the parts can lie in every way that the cells allow: a ring of
// streets round a park with a street inside it, a street no longer than a cell, and a street that meets the one
// before it only at a corner of their cells. Each facility alone, sharing no area, keeps every part in its polygons,
// as large as its own polygons that may overlap.
TEST(CellPolygonBuilder, NonOverlappingPolygonsKeepEveryShapeOfPartThatALeftOutSourceLeaves) {
  constexpr uint32_t kStreets = 1, kRamps = 2;
  auto range = [](double x0, double y0, double x1, double y1, double from_cost, double to_cost, uint32_t source) {
    ServiceAreaLineRecord record;
    record.from_x = x0, record.from_y = y0, record.to_x = x1, record.to_y = y1;
    record.from_cost = from_cost, record.to_cost = to_cost, record.to_source_position = 1;
    record.facility_id = record.sequence = 1;
    record.source_id = source;
    return record;
  };
  constexpr double c = kSpacing;
  // Every layout starts with the near street, north from the facility to 3 cells, reached by the first break.
  const ServiceAreaLineRecord near = range(0, 0, 0, 3 * c, 0, 10, kStreets);
  struct Layout {
    const char* name;
    std::vector<ServiceAreaLineRecord> beyond;
    std::vector<Vertex> held;  // points that the last polygon holds
  };
  const std::vector<Layout> layouts{
      {"ring round a park, a street inside",
       {range(0, 3 * c, 0, 5 * c, 10, 20, kRamps), range(-5 * c, 5 * c, 5 * c, 5 * c, 20, 30, kStreets),
        range(5 * c, 5 * c, 5 * c, 15 * c, 20, 30, kStreets), range(5 * c, 15 * c, -5 * c, 15 * c, 20, 30, kStreets),
        range(-5 * c, 15 * c, -5 * c, 5 * c, 20, 30, kStreets), range(0, 5 * c, 0, 8 * c, 20, 25, kRamps),
        range(0, 8 * c, 0, 11 * c, 25, 28, kStreets)},
       {{0, 9.5 * c}, {0, 7 * c}, {5 * c, 10 * c}, {0, 15 * c}}},
      {"a street within one cell",
       {range(0, 3 * c, 3 * c, 3 * c, 10, 20, kRamps), range(3 * c, 3 * c, 3.2 * c, 3 * c, 20, 21, kStreets)},
       {{3 * c, 3 * c}}},
      {"streets that meet at a corner",
       {range(0, 3 * c, c, 4 * c, 10, 12, kRamps), range(c, 4 * c, 5 * c, 4 * c, 12, 30, kStreets)},
       {{3 * c, 4 * c}, {5 * c, 4 * c}}},
  };
  const std::vector<double> breaks{10, 30};
  test::GeosCheck geos;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::vector<ServiceAreaLineRecord> records{near};
    records.insert(records.end(), layout.beyond.begin(), layout.beyond.end());
    const CellPolygonSettings settings{.grid = kGrid, .trim_distance = c, .excluded_source_ids = {kRamps}};
    const auto [result, alone] = SolveApartAndAlone(records, settings, breaks);
    ASSERT_EQ(result.polygons.size(), 2u);
    ASSERT_EQ(alone.polygons.size(), 2u);
    for (size_t b = 0; b < breaks.size(); ++b) {
      ASSERT_TRUE(HasArea(result.polygons[b])) << "break " << breaks[b];
      ASSERT_TRUE(HasArea(alone.polygons[b])) << "break " << breaks[b];
      EXPECT_TRUE(geos.Valid(*result.polygons[b])) << geos.Reason();
      EXPECT_TRUE(geos.Contains(*result.polygons[b], 0, 1.5 * c)) << "break " << breaks[b];
      const double expected = geos.Area(*alone.polygons[b]);
      EXPECT_NEAR(geos.Area(*result.polygons[b]), expected, 0.1 * expected) << "break " << breaks[b];
    }
    for (const Vertex& point : layout.held) {
      EXPECT_TRUE(geos.Contains(*result.polygons[1], point.x, point.y)) << point.x << " " << point.y;
    }
  }
}

// A facility alone, its polygons sharing no area with anyone's, reaches as far as its overlapping polygons: a trim of
// several cells grows the whole of it along the sides of a street, not only round its ends and corners.
// Where two facilities' trims reach one cell, the first facility to reach it keeps it, though another reaches it
// nearer later: the lower key's front sets out first and takes the cell (1, 1) diagonally off its street's end, before
// the other's straight step beside its own street gets there. With a trim under two cells nothing else is reached, so
// the other facility's polygon keeps off that cell's side towards the first.
TEST(CellPolygonBuilder, NonOverlappingTrimsLeaveACellToTheFirstFacilityToReachIt) {
  auto street = [](uint32_t facility, double x, double y0, double y1, uint32_t oid) {
    ServiceAreaLineRecord record;
    record.from_x = x, record.from_y = y0, record.to_x = x, record.to_y = y1;
    record.from_cost = 0, record.to_cost = 10, record.to_source_position = 1;
    record.facility_id = record.sequence = facility;
    record.source_id = 1, record.source_oid = oid;
    return record;
  };
  // Facility 1 south from the junction (0, 0), facility 2 north from (2, 1).
  std::vector<ServiceAreaLineRecord> records{street(1, 0, 0, -6 * kSpacing, 1),
                                             street(2, 2 * kSpacing, kSpacing, 7 * kSpacing, 2)};
  const std::vector<double> breaks{10};
  FacilityPolygonResults apart{{1, {.breaks = breaks}}, {2, {.breaks = breaks}}};
  CellPolygonBuilder({.grid = kGrid, .trim_distance = 1.5 * kSpacing}).GenerateNonOverlapping(records, false, apart);
  test::GeosCheck geos;
  for (const uint32_t f : {1u, 2u}) {
    ASSERT_EQ(apart[f].polygons.size(), 1u) << "facility " << f;
    ASSERT_TRUE(HasArea(apart[f].polygons[0])) << "facility " << f;
    EXPECT_TRUE(geos.Valid(*apart[f].polygons[0])) << geos.Reason();
  }
  EXPECT_NEAR(geos.SharedArea(*apart[1].polygons[0], *apart[2].polygons[0]), 0, 1e-6);
  EXPECT_FALSE(geos.Contains(*apart[2].polygons[0], 1.1 * kSpacing, 1.1 * kSpacing));
}

// A lone facility's three streets of ten cells each, reached at 0 to 10, 10 to 20 and 20 to 30: north from the
// facility, east, and north again.
constexpr double kStreet = 10 * kSpacing;
std::vector<ServiceAreaLineRecord> LoneFacilityStreets() {
  auto range = [](double x0, double y0, double x1, double y1, double from_cost, double to_cost, uint32_t oid) {
    ServiceAreaLineRecord record;
    record.from_x = x0, record.from_y = y0, record.to_x = x1, record.to_y = y1;
    record.from_cost = from_cost, record.to_cost = to_cost, record.to_source_position = 1;
    record.facility_id = record.sequence = 1;
    record.source_id = 1, record.source_oid = oid;
    return record;
  };
  return {range(0, 0, 0, kStreet, 0, 10, 1), range(0, kStreet, kStreet, kStreet, 10, 20, 2),
          range(kStreet, kStreet, kStreet, 2 * kStreet, 20, 30, 3)};
}

TEST(CellPolygonBuilder, NonOverlappingPolygonsOfALoneFacilityTakeTheWholeTrim) {
  const std::vector<ServiceAreaLineRecord> records = LoneFacilityStreets();
  const std::vector<double> breaks{10, 30};
  test::GeosCheck geos;
  for (const double trim : {2 * kSpacing, 3 * kSpacing}) {
    SCOPED_TRACE(trim);
    const auto [result, alone] = SolveApartAndAlone(records, {.grid = kGrid, .trim_distance = trim}, breaks);
    ASSERT_EQ(result.polygons.size(), 2u);
    ASSERT_EQ(alone.polygons.size(), 2u);
    for (size_t b = 0; b < breaks.size(); ++b) {
      ASSERT_TRUE(HasArea(result.polygons[b])) << "break " << breaks[b];
      EXPECT_TRUE(geos.Valid(*result.polygons[b])) << geos.Reason();
      const double expected = geos.Area(*alone.polygons[b]);
      EXPECT_NEAR(geos.Area(*result.polygons[b]), expected, 0.01 * expected) << "break " << breaks[b];
      // Beside the middle of the first street, farther out than one cell and within the trim.
      EXPECT_TRUE(geos.Contains(*result.polygons[b], trim - kSpacing / 4, kStreet / 2)) << "break " << breaks[b];
      EXPECT_TRUE(geos.Contains(*result.polygons[b], kSpacing / 4 - trim, kStreet / 2)) << "break " << breaks[b];
    }
  }
}

// A trim of many cells takes the outline far beyond the facility's streets, where its vertices are still told apart,
// so that none is left out because another ring dropped a vertex under the same name: the polygons that share no area
// reach as far on every side as the overlapping ones.
TEST(CellPolygonBuilder, NonOverlappingPolygonsOfALoneFacilityReachAsFarAtALargeTrim) {
  const std::vector<ServiceAreaLineRecord> records = LoneFacilityStreets();
  const std::vector<double> breaks{10, 30};
  const CellPolygonSettings settings{.grid = kGrid, .trim_distance = 60 * kSpacing};
  const auto [result, alone] = SolveApartAndAlone(records, settings, breaks);
  ASSERT_EQ(result.polygons.size(), 2u);
  ASSERT_EQ(alone.polygons.size(), 2u);
  test::GeosCheck geos;
  for (size_t b = 0; b < breaks.size(); ++b) {
    ASSERT_TRUE(HasArea(result.polygons[b])) << "break " << breaks[b];
    ASSERT_TRUE(HasArea(alone.polygons[b])) << "break " << breaks[b];
    EXPECT_TRUE(geos.Valid(*result.polygons[b])) << geos.Reason();
    const Envelope reached = result.polygons[b]->Bounds(), expected = alone.polygons[b]->Bounds();
    EXPECT_NEAR(reached.xmin, expected.xmin, kSpacing) << "break " << breaks[b];
    EXPECT_NEAR(reached.ymin, expected.ymin, kSpacing) << "break " << breaks[b];
    EXPECT_NEAR(reached.xmax, expected.xmax, kSpacing) << "break " << breaks[b];
    EXPECT_NEAR(reached.ymax, expected.ymax, kSpacing) << "break " << breaks[b];
    // South of the facility, far beyond the extent of its streets.
    EXPECT_TRUE(geos.Contains(*result.polygons[b], 0, -50 * kSpacing)) << "break " << breaks[b];
  }
}

// Ranges that the search stopped at a break give up the trim at their ends, which the trim grows back. A facility
// whose ranges all end within the trim of it keeps its polygon, and two facilities whose searches met at the break,
// their cells parted by the shortening, make one merged polygon that holds both.
TEST(CellPolygonBuilder, RangesThatEndAtTheBreakGiveUpTheirEndsButNoArea) {
  const UniformGrid town;
  const CellGrid fine{kGrid.origin_x, kGrid.origin_y, kSpacing / 4};
  constexpr double kTrim = 3 * kSpacing / 4;  // three cells
  test::GeosCheck geos;
  {
    std::vector<ServiceAreaLineRecord> records = town.Records({{1, 0, 0}}, 900);
    CellPolygonBuilder builder({.grid = fine, .trim_distance = kTrim});
    FacilityPolygonResult result{.breaks = {50, 900}};
    builder.GenerateOverlapping(records, false, false, result);
    ASSERT_EQ(result.polygons.size(), 2u);
    ASSERT_TRUE(result.polygons[0] && result.polygons[1]);
    EXPECT_TRUE(geos.Contains(*result.polygons[0], 0, 0));
    EXPECT_LT(geos.Area(*result.polygons[0]), geos.Area(*result.polygons[1]));
  }
  {
    std::vector<ServiceAreaLineRecord> records = town.Records({{1, -1, 0}, {2, 1, 0}}, 900);
    // One piece of the search, which with a source left out is one group of records.
    for (ServiceAreaLineRecord& record : records) record.sequence = 0;
    CellPolygonBuilder builder({.grid = fine, .trim_distance = kTrim, .excluded_source_ids = {99}});
    FacilityPolygonResults results{{0, {.breaks = {100, 900}}}};
    builder.GenerateMergedSimplified(records, false, results);
    const FacilityPolygonResult& result = results.begin()->second;
    ASSERT_EQ(result.polygons.size(), 2u);
    ASSERT_TRUE(result.polygons[0]);
    EXPECT_TRUE(geos.Valid(*result.polygons[0])) << geos.Reason();
    EXPECT_EQ(result.polygons[0]->PartCount(), 1u);
    for (const double x : {-kSpacing, kSpacing}) EXPECT_TRUE(geos.Contains(*result.polygons[0], x, 0)) << x;
  }
}

/// Cells along a line of several vertices for the record of one street, and straight between the ends for the others.
class WindingCells : public EdgeCells {
 public:
  WindingCells(uint32_t oid, std::vector<Vertex> line, const CellGrid& grid)
      : oid_(oid), line_(std::move(line)), grid_(grid) {}

  void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                 std::vector<int64_t>& cells) const override {
    if (record.source_oid != oid_) return EdgeCells::PartCells(record, window, cells);
    cells.clear();
    for (const ChainCell& cell : RasterizeLine(line_, grid_)) cells.push_back(window.Local(cell.first, cell.second));
  }
  Envelope PartExtent(const ServiceAreaLineRecord& record) const override {
    return record.source_oid == oid_ ? Envelope::Of(line_) : EdgeCells::PartExtent(record);
  }

 private:
  uint32_t oid_;
  std::vector<Vertex> line_;
  CellGrid grid_;
};

// A street that the search stopped at the break winds within the trim of where it starts, then runs 400 m east to the
// break: its end gives up the cells within the trim of it, which the trim grows back, so that the polygon still
// reaches the break, and no more of it. Ten short streets at the start make the shortening count.
TEST(CellPolygonBuilder, AWindingRangeThatEndsAtTheBreakGivesUpOnlyTheTrimAtItsEnd) {
  const CellGrid grid{kGrid.origin_x, kGrid.origin_y, 10};
  constexpr double kTrim = 40;  // four cells
  const std::vector<Vertex> winding{{0, 0}, {0, 25}, {10, 25}, {10, 0}, {20, 0}, {20, 25}, {20, 0}, {420, 0}};
  std::vector<ServiceAreaLineRecord> records;
  for (uint32_t oid = 1; oid <= 11; ++oid) {
    ServiceAreaLineRecord record;
    const bool street = oid == 1;
    record.from_cost = 0, record.to_cost = street ? 100 : 5;
    record.to_x = street ? 420 : -20, record.to_y = street ? 0 : -2.0 * oid;
    record.to_source_position = 1;
    record.facility_id = record.sequence = 1;
    record.source_id = 1, record.source_oid = oid;
    records.push_back(record);
  }
  const WindingCells cells(1, winding, grid);
  CellPolygonBuilder builder({.grid = grid, .trim_distance = kTrim, .edge_cells = &cells});
  FacilityPolygonResult result{.breaks = {100}};
  builder.GenerateOverlapping(records, false, false, result);
  ASSERT_EQ(result.polygons.size(), 1u);
  ASSERT_TRUE(result.polygons[0]);
  test::GeosCheck geos;
  EXPECT_TRUE(geos.Contains(*result.polygons[0], 410, 0)) << "a cell short of the break";
  EXPECT_FALSE(geos.Contains(*result.polygons[0], 420 + kTrim, 0)) << "a trim beyond it";
}

/// Five by five junctions 100 m apart, blocks of a minute each but the four streets at the middle junction M, which
/// take four minutes, and a link of a tenth of a minute from K, at the west end of M's row, to O, at its east end. The
/// search sets out from K; along a street the costs of its ends meet where they are equal.
struct SlowMiddle {
  static constexpr double kX = 500150, kY = 5199550;  // the south-west junction

  struct Street {
    Vertex a, b;
    double minutes;
  };

  static Vertex At(int column, int row) { return {kX + 100 * column, kY + 100 * row}; }
  static std::pair<double, double> Key(const Vertex& v) { return {v.x, v.y}; }

  static std::vector<Street> Streets() {
    const Vertex m = At(2, 2);
    std::vector<Street> streets{{At(0, 2), At(4, 2), 0.1}};
    for (int column = 0; column < 5; ++column) {
      for (int row = 0; row < 5; ++row) {
        const Vertex a = At(column, row);
        for (const Vertex& b : {At(column + 1, row), At(column, row + 1)}) {
          if (b.x > At(4, 4).x || b.y > At(4, 4).y) continue;
          const bool slow = Key(a) == Key(m) || Key(b) == Key(m);
          streets.push_back({a, b, slow ? 4.0 : 1.0});
        }
      }
    }
    return streets;
  }

  static std::vector<ServiceAreaLineRecord> Records(double limit) {
    const std::vector<Street> streets = Streets();
    std::map<std::pair<double, double>, double> cost{{Key(At(0, 2)), 0}};
    for (bool changed = true; changed;) {
      changed = false;
      for (const Street& street : streets) {
        for (const auto& [from, to] : {std::pair{street.a, street.b}, std::pair{street.b, street.a}}) {
          const auto known = cost.find(Key(from));
          if (known == cost.end()) continue;
          const double reached = known->second + street.minutes;
          const auto [there, fresh] = cost.emplace(Key(to), reached);
          if (fresh || reached < there->second) there->second = reached, changed = true;
        }
      }
    }
    std::vector<ServiceAreaLineRecord> records;
    uint32_t oid = 0;
    for (const Street& street : streets) {
      ++oid;
      const double cu = cost.at(Key(street.a)), cv = cost.at(Key(street.b));
      const double meet = std::clamp((cv - cu + street.minutes) / (2 * street.minutes), 0.0, 1.0);
      for (const bool forward : {true, false}) {
        const double start = forward ? cu : cv;
        const double reach = std::min(forward ? meet : 1 - meet, (limit - start) / street.minutes);
        if (reach <= 0) continue;
        const Vertex& from = forward ? street.a : street.b;
        const Vertex& to = forward ? street.b : street.a;
        ServiceAreaLineRecord record;
        record.from_x = from.x, record.from_y = from.y;
        record.to_x = from.x + reach * (to.x - from.x), record.to_y = from.y + reach * (to.y - from.y);
        record.from_cost = start, record.to_cost = start + reach * street.minutes;
        record.from_source_position = forward ? 0 : 1, record.to_source_position = forward ? reach : 1 - reach;
        record.source_id = 1, record.source_oid = oid;
        records.push_back(record);
      }
    }
    return records;
  }
};

// The grid lies round the streets, so that junctions and the corners of cells fall on the same lines. Each break's
// polygon holds the one before, and where their borders run together they share their vertices: the band between
// them has no hair-thin part.
TEST(CellPolygonBuilder, ALargerBreakHoldsTheSmallerOnesPolygonWhereverTheGridLies) {
  const std::vector<double> breaks{4, 6};
  constexpr double kTrim = 10;
  const Envelope streets{SlowMiddle::kX, SlowMiddle::kY, SlowMiddle::kX + 400, SlowMiddle::kY + 400};
  test::GeosCheck geos;
  for (const double cell : {10.0 / 3, 2.5, 5.0}) {
    for (const bool merged : {false, true}) {
      for (const bool detailed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell << (merged ? " merged" : " one facility")
                                        << (detailed ? " detailed" : " simplified"));
        // The search runs on by the time that the trim takes.
        std::vector<ServiceAreaLineRecord> records =
            SlowMiddle::Records(breaks.back() + TrimDistanceToMinutes(Meters(kTrim), TrimCrossing::kDriving).value);
        CellPolygonBuilder builder({.grid = CellGrid::Around(streets, cell), .trim_distance = kTrim});
        FacilityPolygonResult result{.breaks = breaks};
        if (merged) {
          FacilityPolygonResults results{{0, result}};
          if (detailed) {
            builder.GenerateMergedDetailed(records, false, results);
          } else {
            builder.GenerateMergedSimplified(records, false, results);
          }
          result = results.begin()->second;
        } else {
          builder.GenerateOverlapping(records, false, detailed, result);
        }
        ASSERT_EQ(result.polygons.size(), 2u);
        ASSERT_TRUE(result.polygons[0] && result.polygons[1]);
        const Geometry& inner = *result.polygons[0];
        EXPECT_TRUE(geos.Valid(*result.polygons[1])) << geos.Reason();
        EXPECT_LT(geos.AreaOutside(inner, *result.polygons[1]), 1e-6 * geos.Area(inner));
        SplitPolygonsAtBreaks(result, 1e-4 * cell);
        const Geometry& band = *result.polygons[1];
        EXPECT_EQ(WithoutSlivers(band, 0.1 * cell)->PartCount(), band.PartCount());
      }
    }
  }
}

TEST(CellPolygonBuilder, CancellingLeavesNoPolygons) {
  const UniformGrid town;
  std::vector<ServiceAreaLineRecord> records = town.Records({{1, 0, 0}, {2, 5, 5}}, kBreaks.back());
  FacilityPolygonResults results{{1, {.breaks = kBreaks}}, {2, {.breaks = kBreaks}}};
  int asked = 0;
  CellPolygonBuilder builder({.grid = kGrid, .keep_going = [&] { return ++asked < 3; }});
  builder.GenerateNonOverlapping(records, false, results);
  EXPECT_TRUE(results.empty());
}

TEST(CellPolygonBuilder, CountsTheTrimInWholeCells) {
  EXPECT_EQ(CellPolygonBuilder({.grid = kGrid}).TrimCells(), 0u);
  EXPECT_EQ(CellPolygonBuilder({.grid = kGrid, .trim_distance = kSpacing}).TrimCells(), 1u);
  EXPECT_EQ(CellPolygonBuilder({.grid = kGrid, .trim_distance = 2.5 * kSpacing}).TrimCells(), 3u);
  EXPECT_DOUBLE_EQ(TrimDistanceToMinutes(Meters(100), TrimCrossing::kDriving).value, 0.25);
  EXPECT_DOUBLE_EQ(TrimDistanceToMinutes(Meters(100), TrimCrossing::kWalking).value, 100 * 1.5 / 1.388 / 60);
}

TEST(CellGrid, LeavesAQuarterOfTheRangeOfCellsBeforeTheData) {
  const CellGrid grid = CellGrid::Around({500, 2000, 1500, 2005}, 10);
  // 100 columns and 0 rows of data: (~100 >> 2) - 2 and (~0 >> 2) - 2 empty cells before them.
  EXPECT_DOUBLE_EQ(grid.origin_x, 500 - 1073741796.0 * 10);
  EXPECT_DOUBLE_EQ(grid.origin_y, 2000 - 1073741821.0 * 10);
  EXPECT_EQ(grid.Column(500), 1073741796u);
  EXPECT_EQ(grid.Column(1500), 1073741896u);
  EXPECT_EQ(grid.Row(1999.5), 1073741820u);
}

TEST(SplitPolygonsAtBreaks, LeavesNoSliverWhereTheDisksRunAlongEachOtherButKeepsAThinBand) {
  // The inner disk's top dips below the outer disk's top by `gap` in its middle. A hair's gap is no area, only
  // vertices that a projection folds onto each other; a centimetre is a band of the ring.
  constexpr double x = 539000, y = 5223000;
  for (const auto& [gap, parts] : {std::pair{1e-9, 1u}, std::pair{0.01, 2u}}) {
    FacilityPolygonResult result;
    result.polygons.push_back(
        MakePolygon({{x, y}, {x, y + 10}, {x + 5, y + 10 - gap}, {x + 10, y + 10}, {x + 10, y}, {x, y}}));
    result.polygons.push_back(MakePolygon({{x, y - 10}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y - 10}, {x, y - 10}}));
    SplitPolygonsAtBreaks(result, 1e-3);
    const Geometry& ring = *result.polygons[1];
    EXPECT_EQ(ring.PartCount(), parts) << gap;
    test::GeosCheck geos;
    EXPECT_TRUE(geos.Valid(ring)) << geos.Reason();
    EXPECT_NEAR(geos.Area(ring), 100 + 5 * gap, 1e-6) << gap;
  }
}

TEST(MergeOverlappingEnvelopes, ReplacesEachGroupThatOverlapsByItsBox) {
  const struct {
    std::vector<Envelope> given, merged;
  } cases[] = {
      {{{5, 5, 6, 6}, {1, 1, 3, 3}, {0, 0, 2, 2}}, {{0, 0, 3, 3}, {5, 5, 6, 6}}},
      {{{0, 0, 1, 1}, {2, 2, 3, 3}}, {{0, 0, 1, 1}, {2, 2, 3, 3}}},
      // The first meets neither of the others, only the box round both; a second pass takes it in.
      {{{0, 3, 3, 4}, {2, 0, 6, 1}, {5, 0, 6, 6}}, {{0, 0, 6, 6}}},
      {{{}, {3, 3, 4, 4}, {}}, {{3, 3, 4, 4}}},
      {{}, {}},
  };
  for (const auto& [given, merged] : cases) {
    const std::vector<Envelope> result = MergeOverlappingEnvelopes(given);
    ASSERT_EQ(result.size(), merged.size());
    for (size_t i = 0; i < merged.size(); ++i) {
      EXPECT_EQ(std::tie(result[i].xmin, result[i].ymin, result[i].xmax, result[i].ymax),
                std::tie(merged[i].xmin, merged[i].ymin, merged[i].xmax, merged[i].ymax));
    }
  }
}

TEST(EnvelopeBefore, PutsEmptyEnvelopesFirstAndOrdersNoTwoOfThem) {
  std::vector<Envelope> envelopes{{5, 0, 6, 1}, {}, {2, 0, 3, 1}, {}};
  std::sort(envelopes.begin(), envelopes.end(), EnvelopeBefore);
  EXPECT_TRUE(envelopes[0].IsEmpty() && envelopes[1].IsEmpty());
  EXPECT_EQ(envelopes[2].xmin, 2);
  EXPECT_EQ(envelopes[3].xmin, 5);
  EXPECT_FALSE(EnvelopeBefore(Envelope{}, Envelope{}));
}

TEST(SplitRecordsAtBreaks, CutsWhereTheCostCrossesABreak) {
  const struct {
    std::vector<double> breaks;
    std::vector<std::pair<double, double>> costs;
  } cases[] = {
      {{5, 10, 15}, {{3, 5}, {5, 10}, {10, 12}}},
      {{5, 10}, {{3, 5}, {5, 10}}},
      {{4, 12}, {{3, 4}, {4, 12}}},
  };
  for (const auto& [breaks, costs] : cases) {
    std::vector<ServiceAreaLineRecord> records(1);
    records[0].from_cost = 3, records[0].to_cost = 12;
    records[0].to_x = 9, records[0].to_source_position = 1;
    SplitRecordsAtBreaks(records, breaks);
    ASSERT_EQ(records.size(), costs.size());
    for (size_t i = 0; i < costs.size(); ++i) {
      EXPECT_EQ(records[i].from_cost, costs[i].first);
      EXPECT_EQ(records[i].to_cost, costs[i].second);
      EXPECT_DOUBLE_EQ(records[i].to_x, costs[i].second - 3);  // cost and x grow alike
      EXPECT_DOUBLE_EQ(records[i].to_source_position, (costs[i].second - 3) / 9);
    }
  }
  std::vector<ServiceAreaLineRecord> records(1);
  records[0].from_cost = 20, records[0].to_cost = 30;
  EXPECT_TRUE(BreaksAboveMinimumCost(records, {5, 20, 25}) == std::vector<double>{25});
}

}  // namespace
}  // namespace kovu
