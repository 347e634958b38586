// Service-area polygons on the classic search, drawn by the cell builder, on streets whose blocks are 100 m long and
// take a minute each; checked by GEOS and against the polygons of the engine.

#include <gmock/gmock.h>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/random_streets.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/network_service_area_index.h"
#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// Without the hierarchy the classic path draws its polygons on cells.
class ClassicServiceArea : public ServiceAreaAnalysis {
 public:
  ClassicServiceArea(const TestNetwork& town, std::vector<double> breaks, SolvePath path = SolvePath::kClassic)
      : ServiceAreaAnalysis(town, std::move(breaks), path) {
    Check((*this)->put_UseHierarchy(false));
  }
};

bool Inside(GeosCheck& geos, const Geometry& polygon, const char* street) {
  const Vertex at = Grid().Point(street, 0.5)->Position();
  return geos.Contains(polygon, at.x, at.y);
}

TEST(ClassicCellPolygons, AreValidNestedDisksOrDisjointRingsThatHoldTheJunctionsWithinTheirBreak) {
  GeosCheck geos;
  std::vector<Ref<Geometry>> disks, rings;
  for (const bool split : {false, true}) {
    ClassicServiceArea area(Grid(), {1, 2});
    Check(area->put_SplitPolygonsAtBreaks(split));
    Check(area->put_TrimPolygonDistance(20));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    ASSERT_OK(area.Solve());
    EXPECT_FALSE(area.partial());
    // From the largest break down.
    EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"),
                ElementsAre(split ? L"Middle : 1 - 2" : L"Middle : 0 - 2", L"Middle : 0 - 1"));
    EXPECT_THAT(area.Column<double>(L"SAPolygons", L"ToBreak"), ElementsAre(2, 1));
    for (const Ref<Row>& row : area.Rows(L"SAPolygons")) {
      EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
      (split ? rings : disks).insert((split ? rings : disks).begin(), row->ShapeCopy());
    }
  }
  ASSERT_EQ(disks.size(), 2u);
  ASSERT_EQ(rings.size(), 2u);
  const Geometry& inner = *disks[0];
  const Geometry& outer = *disks[1];
  EXPECT_LT(geos.AreaOutside(inner, outer), 1.0) << "disks nest";
  EXPECT_LT(geos.SharedArea(*rings[0], *rings[1]), 1.0) << "rings are disjoint";
  EXPECT_NEAR(geos.Area(*rings[0]) + geos.Area(*rings[1]), geos.Area(outer), 0.01 * geos.Area(outer));
  for (const char* street : {"HM", "LM", "MN", "MR"}) EXPECT_TRUE(Inside(geos, inner, street)) << street;
  for (const char* street : {"CH", "KL", "NO", "RW", "GH", "QR"}) {
    EXPECT_TRUE(Inside(geos, outer, street)) << street;
    EXPECT_FALSE(Inside(geos, inner, street)) << street;
  }
  for (const char letter : std::string("ABEUY")) {
    const Vertex at = Grid().Point(letter)->Position();
    EXPECT_FALSE(geos.Contains(outer, at.x, at.y)) << letter;
  }
  // Trimmed to 20 m: the outer disk stays within a few cells of the streets reached within two minutes, whose
  // diamond around M reaches 200 m.
  EXPECT_LT(geos.Area(outer), 2 * 400.0 * 400.0 / 2 + 4 * 200 * 2 * 30.0);
}

TEST(ClassicCellPolygons, DifferFromTheEnginesByLittle) {
  GeosCheck geos;
  for (const auto type : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
    std::vector<double> areas;
    for (const SolvePath path : {SolvePath::kClassic, SolvePath::kEngine}) {
      ClassicServiceArea area(Grid(), {1.5, 2.5}, path);
      Check(area->put_OutputPolygons(type));
      Check(area->put_SplitPolygonsAtBreaks(false));
      area.AddPlace(L"Facilities", Grid(), Grid().Midway("GH", 0.3));
      ASSERT_OK(area.Solve());
      for (const Ref<Row>& row : area.Rows(L"SAPolygons")) areas.push_back(geos.Area(*row->Shape()));
    }
    ASSERT_EQ(areas.size(), 4u);
    // Both paths write from the largest break down.
    EXPECT_NEAR(areas[0], areas[2], 0.2 * areas[2]);
    EXPECT_NEAR(areas[1], areas[3], 0.2 * areas[3]);
  }
}

TEST(ClassicCellPolygons, AreGeneralizedByTheOutputPrecision) {
  GeosCheck geos;
  std::vector<Ref<Geometry>> polygons;
  for (const double precision : {0.0, 40.0}) {
    ClassicServiceArea area(Grid(), {2.5});
    Check(area->put_TrimPolygonDistance(20));
    if (precision > 0) {
      Check(area->put_OutputGeometryPrecision(Variant(precision)));
      Check(area->put_OutputGeometryPrecisionUnits(Units::kMeters));
    }
    area.AddPlace(L"Facilities", Grid(), Grid().Midway("GH", 0.3));
    ASSERT_OK(area.Solve());
    ASSERT_EQ(area.Rows(L"SAPolygons").size(), 1u);
    polygons.push_back(area.Rows(L"SAPolygons").front()->ShapeCopy());
    EXPECT_TRUE(geos.Valid(*polygons.back())) << geos.Reason();
  }
  const Geometry& traced = *polygons[0];
  const Geometry& generalized = *polygons[1];
  EXPECT_LT(generalized.VertexCount(), traced.VertexCount() / 2);
  // No vertex of the outline it keeps moves, and none of the outline it drops lies farther from it than 40 m.
  for (const Vertex& vertex : generalized.Vertices()) EXPECT_LT(geos.Distance(traced, vertex.x, vertex.y), 1e-6);
  for (const Vertex& vertex : traced.Vertices()) {
    EXPECT_LT(geos.Distance(generalized, vertex.x, vertex.y), 40 + 1e-6);
  }
}

TEST(ClassicCellPolygons, OfFacilitiesThatShareNoAreaDoNotOverlapAndMergedOnesHaveNoFacility) {
  GeosCheck geos;
  for (const bool merge : {false, true}) {
    ClassicServiceArea area(Grid(), {1, 2});
    Check(area->put_OverlapPolygons(false));
    Check(area->put_MergeSimilarPolygonRanges(merge));
    Check(area->put_SplitPolygonsAtBreaks(false));
    area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}});
    area.AddPlace(L"Facilities", Grid(), Grid().At('I'), {{L"Name", L"I"}});
    ASSERT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
    if (merge) {
      EXPECT_THAT(area.Column<int32_t>(L"SAPolygons", L"FacilityID"), ElementsAre(-1, -1));
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"0 - 2", L"0 - 1"));
      EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), "GH"));
      EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), "IN"));
      continue;
    }
    ASSERT_EQ(rows.size(), 4u);
    for (size_t a = 0; a < rows.size(); ++a) {
      for (size_t b = a + 1; b < rows.size(); ++b) {
        const bool same_facility = rows[a]->Double(rows[a]->GetFields().IndexOf(L"FacilityID")) ==
                                   rows[b]->Double(rows[b]->GetFields().IndexOf(L"FacilityID"));
        if (!same_facility) {
          EXPECT_LT(geos.SharedArea(*rows[a]->Shape(), *rows[b]->Shape()), 1.0) << a << b;
        }
      }
    }
  }
}

TEST(ClassicCellPolygons, AFacilityThatReachesNothingIsWarnedOfAndTheSolveIsPartial) {
  // Searched alone, or with the others where polygons share no area.
  for (const bool overlap : {true, false}) {
    SCOPED_TRACE(overlap);
    ClassicServiceArea area(Grid(), {1});
    Check(area->put_OverlapPolygons(overlap));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"Late"}, {L"Attr_Minutes", 5.0}});
    ASSERT_OK(area.Solve());
    EXPECT_TRUE(area.partial());
    EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"Middle : 0 - 1"));
    EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"Late\"."), 1);
  }
}

TEST(ClassicCellPolygons, DetailedOnesStayNearTheReachedStreets) {
  ClassicServiceArea area(Grid(), {2});
  Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
  Check(area->put_TrimPolygonDistance(20));
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'));
  ASSERT_OK(area.Solve());
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  ASSERT_EQ(rows.size(), 1u);
  GeosCheck geos;
  const Geometry& polygon = *rows[0]->Shape();
  EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
  // 10 m beside a reached street is inside; the middle of a block, 50 m from its streets, is not.
  for (const char* street : {"HM", "LM", "GH", "MR"}) {
    const Vertex beside = Grid().Point(street, 0.5, 10)->Position();
    EXPECT_TRUE(geos.Contains(polygon, beside.x, beside.y)) << street;
  }
  const Vertex g = Grid().Point('G')->Position(), m = Grid().Point('M')->Position();
  EXPECT_FALSE(geos.Contains(polygon, (g.x + m.x) / 2, (g.y + m.y) / 2));
}

TEST(ClassicCellPolygons, AreDrawnOnTheStoredIndexWhereTheNetworkHasOne) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets(R"(
      A---B---C---D---E
      |   |   |   |   |
      F---G---H---I---J
      |   |   |   |   |
      K---L---M---N---O)")
                               .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  const auto polygon = [&](OutputPolygonType type) {
    ClassicServiceArea area(town, {1});
    Check(area->put_OutputPolygons(type));
    Check(area->put_TrimPolygonDistance(5));
    area.AddPlace(L"Facilities", town, town.At('H'));
    EXPECT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    return rows.size() == 1 ? rows[0]->ShapeCopy() : nullptr;
  };
  const Ref<Geometry> plain = polygon(OutputPolygonType::kSimplified);
  sa::NetworkServiceAreaIndex(*town.network()).Rebuild();
  GeosCheck geos;
  for (const auto type : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
    const Ref<Geometry> indexed = polygon(type);
    ASSERT_TRUE(plain && indexed);
    EXPECT_TRUE(geos.Valid(*indexed)) << geos.Reason();
    EXPECT_NEAR(geos.Area(*indexed), geos.Area(*plain), 0.2 * geos.Area(*plain));
  }
}

// Where the facilities are fewer than the threads, the threads that no facility takes read the stored chains that a
// polygon asks for ahead of its drawing, all at once, while the calling thread may load those of another; the polygons
// are those that one thread draws, reading each chain as it comes to it.
TEST(CellPolygonsOnTheStoredIndex, OfFewerFacilitiesThanThreadsAreTheSameOnOneThreadAndMany) {
  const TemporaryFolder folder;
  std::mt19937 random(3);
  const TestNetwork town(RandomStreetMap(random, {.columns = 32, .rows = 32}),
                         CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  sa::NetworkServiceAreaIndex(*town.network()).Rebuild();
  const std::vector<MapPlace> facilities = RandomFacilityPlaces(random, town.map(), 3);
  for (const size_t count : {1, 3}) {
    const auto polygons = [&](int threads) {
      ClassicServiceArea area(town, {20, 80}, SolvePath::kEngine);
      area.Override(L"ThreadCount", threads);
      Check(area->put_TrimPolygonDistance(50));
      for (size_t f = 0; f < count; ++f) area.AddPlace(L"Facilities", town, facilities[f]);
      EXPECT_OK(area.Solve());
      std::vector<std::vector<Vertex>> shapes;
      for (const Ref<Row>& row : area.Rows(L"SAPolygons")) {
        const std::span<const Vertex> vertices = row->Shape()->Vertices();
        shapes.emplace_back(vertices.begin(), vertices.end());
      }
      return shapes;
    };
    const auto alone = polygons(1);
    ASSERT_EQ(alone.size(), 2 * count);
    EXPECT_TRUE(polygons(4) == alone) << count << " facilities";
    EXPECT_TRUE(polygons(8) == alone) << count << " facilities";
    {
      // The thread that draws starts, and those that would read ahead beside it do not.
      const FewNewThreads one(1);
      EXPECT_TRUE(polygons(8) == alone) << count << " facilities, one thread started";
    }
    const NoNewThreads none;
    EXPECT_TRUE(polygons(8) == alone) << count << " facilities, no thread started";
  }
}

// A trim of thousands of the index's cells would grow the polygon cell by cell beyond what the raster's numbers hold;
// it is drawn on the cells of the solve's own raster, as where the network has no index.
TEST(ClassicCellPolygons, TrimmedFartherThanAThousandCellsOfTheStoredIndexAreDrawnAsWithoutIt) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                               .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  const auto area_of = [&](SolvePath path) {
    ClassicServiceArea area(town, {1}, path);
    Check(area->put_TrimPolygonDistance(1e6));
    area.AddPlace(L"Facilities", town, town.At('E'));
    EXPECT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    return rows.size() == 1 ? GeosCheck().Area(*rows[0]->Shape()) : -1.0;
  };
  std::vector<double> plain;
  for (const SolvePath path : kBothPaths) plain.push_back(area_of(path));
  sa::NetworkServiceAreaIndex(*town.network()).Rebuild();
  for (size_t i = 0; i < std::size(kBothPaths); ++i) {
    EXPECT_GT(plain[i], 1e12) << "a square about the trim";
    EXPECT_DOUBLE_EQ(area_of(kBothPaths[i]), plain[i]);
  }
}

TEST(ClassicCellPolygons, ComeWithTheLinesThatTheEngineWrites) {
  std::vector<size_t> lines;
  for (const SolvePath path : kBothPaths) {
    ClassicServiceArea area(Grid(), {1}, path);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'));
    ASSERT_OK(area.Solve());
    EXPECT_EQ(area.Rows(L"SAPolygons").size(), 1u);
    lines.push_back(area.Rows(L"SALines").size());
  }
  // A block each way from M.
  EXPECT_EQ(lines[0], 4u);
  EXPECT_EQ(lines[1], lines[0]);
}

/// The polygons of a solve: the name and the area of each row.
std::vector<std::pair<std::wstring, double>> Polygons(const Analysis& area) {
  std::vector<std::pair<std::wstring, double>> polygons;
  const std::vector<std::wstring> names = area.Column<std::wstring>(L"SAPolygons", L"Name");
  const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
  for (size_t k = 0; k < rows.size(); ++k) polygons.emplace_back(names[k], rows[k]->Shape()->Area());
  return polygons;
}

// A cancel at any poll of the classic polygon paths, the cells' and the TIN's, fails the solve: none ends as a success
// that lacks polygons.
TEST(ClassicPolygons, CancelledAtAnyPollFailTheSolveAndNeverSucceedWithPolygonsMissing) {
  struct Case {
    const char* name;
    bool hierarchy;  ///< With simplified polygons the TIN draws them.
    OutputPolygonType type;
    bool overlap;
    bool merge;
  };
  for (const Case& mode : {Case{"cells overlapping", false, OutputPolygonType::kSimplified, true, false},
                           Case{"cells overlapping detailed", false, OutputPolygonType::kDetailed, true, false},
                           Case{"cells apart", false, OutputPolygonType::kSimplified, false, false},
                           Case{"cells merged", false, OutputPolygonType::kSimplified, false, true},
                           Case{"cells merged detailed", false, OutputPolygonType::kDetailed, false, true},
                           Case{"TIN overlapping", true, OutputPolygonType::kSimplified, true, false},
                           Case{"TIN apart", true, OutputPolygonType::kSimplified, false, false},
                           Case{"TIN merged", true, OutputPolygonType::kSimplified, false, true}}) {
    SCOPED_TRACE(mode.name);
    const auto prepare = [&](ClassicServiceArea& area) {
      Check(area->put_UseHierarchy(mode.hierarchy));
      Check(area->put_OutputPolygons(mode.type));
      Check(area->put_OverlapPolygons(mode.overlap));
      Check(area->put_MergeSimilarPolygonRanges(mode.merge));
      area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}});
      area.AddPlace(L"Facilities", Grid(), Grid().At('S'), {{L"Name", L"S"}});
    };
    ClassicServiceArea whole(Grid(), {1, 2});
    prepare(whole);
    ASSERT_OK(whole.Solve());
    ASSERT_FALSE(Polygons(whole).empty());
    ClassicServiceArea cancelled(Grid(), {1, 2});
    prepare(cancelled);
    EXPECT_GT(cancelled.CancelAtEachPoll([] {}), 0);
    EXPECT_EQ(Polygons(cancelled), Polygons(whole));
    EXPECT_EQ(cancelled.partial(), whole.partial());
  }
}

}  // namespace
}  // namespace kovu::test
