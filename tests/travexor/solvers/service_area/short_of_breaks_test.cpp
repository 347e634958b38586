// When a solve of service areas is partial, and what the polygons of a network that ends early give.

#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/geometry/geometry.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

// From M every junction of the grid is reached by 4 minutes. A facility searched alone for lines whose lines never
// end at its largest break has a service area cut short by the network: the solve is partial, and a warning names the
// facility, as it does where polygons end early. One whose lines reach the break is neither.
TEST(EngineServiceAreaLines, OfAFacilityWhoseNetworkEndsBeforeItsLargestBreakMakeTheSolvePartial) {
  for (const double largest : {6.0, 3.0}) {
    ServiceAreaAnalysis area(Grid(), {2, largest}, SolvePath::kEngine);
    Check(area->put_OutputLines(OutputLineType::kTrueShape));
    Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    Check(area->put_OverlapLines(true));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    ASSERT_OK(area.Solve());
    EXPECT_FALSE(area.Rows(L"SALines").empty());
    EXPECT_EQ(area.partial(), largest > 4) << largest;
    EXPECT_EQ(
        area.CountMessages(L"The network reachable from Location \"Middle\" ends at 4, before its largest break 6: "
                           L"its service area lines stop there."),
        largest > 4 ? 1 : 0);
    EXPECT_EQ(area.CountMessages(L"The network reachable"), largest > 4 ? 1 : 0);
  }
}

// Polygons that share no area end at the largest cost of the facility's share, as those searched alone do: M's
// streets end at 4 minutes, before its break of 5, and so do those of A and of Y, which meet at 4 on the diagonal.
TEST(ServiceAreaPolygonBreaks, ThatShareNoAreaEndAtTheCostReached) {
  const std::vector<std::vector<char>> placings = {{'M'}, {'A', 'Y'}};
  for (const SolvePath path : kBothPaths) {
    for (const std::vector<char>& placing : placings) {
      SCOPED_TRACE(testing::Message() << path << " " << placing.size());
      ServiceAreaAnalysis area(Grid(), {5}, path);
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
      Check(area->put_OverlapPolygons(false));
      std::vector<std::wstring> names;
      for (const char at : placing) {
        area.AddPlace(L"Facilities", Grid(), Grid().At(at), {{L"Name", std::wstring(1, at)}});
        names.push_back(std::wstring(1, at) + L" : 0 - 4");
      }
      ASSERT_OK(area.Solve());
      EXPECT_EQ(area.Column<std::wstring>(L"SAPolygons", L"Name"), names);
      EXPECT_EQ(area.Column<double>(L"SAPolygons", L"ToBreak"), std::vector<double>(placing.size(), 4));
    }
  }
}

// From M, where the network ends at 4: the polygons end at the cost reached, and both paths name the facility with its
// largest break. With breaks of 5 and 6 no polygon reaches a break, and the solve is partial on both paths. With 2 and
// 6 the classic path makes it partial as a break was not built; the engine only where no polygon reaches the smallest
// break, which this one does.
TEST(ServiceAreaPolygonBreaks, OfAFacilityWhoseNetworkEndsBeforeItsLargestBreakEndAtTheCostReached) {
  struct Case {
    double first;
    std::vector<double> to_breaks;
    bool partial_on_engine;
  };
  for (const Case& c : {Case{5, {4}, true}, Case{2, {4, 2}, false}}) {
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << " " << c.first);
      ServiceAreaAnalysis area(Grid(), {c.first, 6}, path);
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      EXPECT_EQ(area.Column<double>(L"SAPolygons", L"ToBreak"), c.to_breaks);
      EXPECT_EQ(area.partial(), path == SolvePath::kClassic || c.partial_on_engine);
      EXPECT_EQ(
          area.CountMessages(L"The network reachable from Location \"Middle\" ends at 4, before its largest break 6: "
                             L"its service area polygons stop there."),
          1);
    }
  }
}

// A facility whose delay of 1.5 minutes passes its first break of 1 sets out within its breaks of 2 and 3: in every
// mode its polygons are those of breaks 2 and 3 alone, and the solve is whole.
TEST(ServiceAreaPolygonBreaks, ThatAFacilitysDelayPassesHoldNothingAndLeaveTheOthers) {
  struct Mode {
    const char* name;
    bool overlap;
    bool merge;
  };
  const Mode modes[] = {{"overlapping", true, false}, {"not overlapping", false, false}, {"merged", false, true}};
  auto solve = [](SolvePath path, OutputPolygonType type, const Mode& mode, std::vector<double> breaks) {
    auto area = std::make_unique<ServiceAreaAnalysis>(Grid(), std::move(breaks), path);
    Check((*area)->put_OutputPolygons(type));
    Check((*area)->put_OverlapPolygons(mode.overlap));
    Check((*area)->put_MergeSimilarPolygonRanges(mode.merge));
    area->AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}, {L"Attr_Minutes", 1.5}});
    return area;
  };
  for (const SolvePath path : kBothPaths) {
    for (const OutputPolygonType type : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
      for (const Mode& mode : modes) {
        SCOPED_TRACE(testing::Message() << path << " " << static_cast<int>(type) << " " << mode.name);
        const auto area = solve(path, type, mode, {1, 2, 3});
        const auto later = solve(path, type, mode, {2, 3});
        ASSERT_OK(area->Solve());
        ASSERT_OK(later->Solve());
        EXPECT_EQ(area->Column<double>(L"SAPolygons", L"ToBreak"), std::vector<double>({3, 2}));
        std::vector<double> areas, later_areas;
        for (const Ref<Row>& row : area->Rows(L"SAPolygons")) areas.push_back(row->Shape()->Area());
        for (const Ref<Row>& row : later->Rows(L"SAPolygons")) later_areas.push_back(row->Shape()->Area());
        EXPECT_EQ(areas, later_areas);
        EXPECT_FALSE(area->partial());
        EXPECT_EQ(area->CountMessages(L"The network reachable"), 0);
      }
    }
  }
}

// Where polygons do not overlap, G's own break of half a minute, listed first, leaves S its default breaks of 1 and 2:
// S's disks hold the places within them, and share no area with G's.
TEST(ServiceAreaPolygonBreaks, OfAFacilityThatSharesNoAreaAreThoseOfItsOwnBreaks) {
  for (const SolvePath path : kBothPaths) {
    for (const OutputPolygonType type : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
      SCOPED_TRACE(testing::Message() << path << " " << static_cast<int>(type));
      ServiceAreaAnalysis area(Grid(), {1, 2}, path);
      Check(area->put_OutputPolygons(type));
      Check(area->put_OverlapPolygons(false));
      Check(area->put_SplitPolygonsAtBreaks(false));
      Check(area->put_TrimPolygonDistance(20));
      area.AddPlace(L"Facilities", Grid(), Grid().At('G'),
                    {{L"Name", L"G"}, {L"Breaks_Minutes", std::wstring(L"0.5")}});
      area.AddPlace(L"Facilities", Grid(), Grid().At('S'), {{L"Name", L"S"}});
      ASSERT_OK(area.Solve());
      EXPECT_FALSE(area.partial());
      EXPECT_EQ(area.Column<double>(L"SAPolygons", L"ToBreak"), std::vector<double>({0.5, 2, 1}));
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 3);
      GeosCheck geos;
      auto holds = [&](const Row& row, const std::vector<const char*>& places) {
        for (const std::string_view place : places) {
          const Vertex at = (place.size() == 1 ? Grid().Point(place[0]) : Grid().Point(place, 0.5))->Position();
          if (!geos.Contains(*row.Shape(), at.x, at.y)) return false;
        }
        return true;
      };
      // Within 1 and 1.5 minutes of S.
      EXPECT_TRUE(holds(*rows[1], {"S", "N", "R", "T", "X", "MN", "IN", "QR", "WX"}));
      EXPECT_TRUE(holds(*rows[2], {"S", "N", "R", "T", "X"}));
      EXPECT_FALSE(holds(*rows[2], {"MN"}));
      EXPECT_NEAR(geos.SharedArea(*rows[0]->Shape(), *rows[1]->Shape()), 0, 1);
    }
  }
}

// A facility whose delay is beyond its only break reaches nothing and makes the solve partial; the engine names it as
// the classic path does, whether the solve asks for polygons or only for lines.
TEST(EngineServiceAreas, NameAFacilityThatReachesNothing) {
  for (const bool polygons : {true, false}) {
    SCOPED_TRACE(polygons ? "polygons" : "lines");
    ServiceAreaAnalysis area(Grid(), {1}, SolvePath::kEngine);
    Check(area->put_OutputPolygons(polygons ? OutputPolygonType::kSimplified : OutputPolygonType::kNone));
    Check(area->put_OutputLines(polygons ? OutputLineType::kNone : OutputLineType::kTrueShape));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"Corner"}, {L"Attr_Minutes", 2.0}});
    ASSERT_OK(area.Solve());
    EXPECT_TRUE(area.partial());
    EXPECT_EQ(
        area.CountMessages(polygons ? L"Unable to create service area polygon(s) for Location \"Corner\"."
                                    : L"All network edges were excluded from line/polygon generation for \"Corner\" "
                                      L"in \"Facilities\"."),
        1);
    EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"Middle\"."), 0);
  }
}

// The whole features that the facilities reach claim nothing of each facility: one whose lines end before its
// largest break and one that reaches nothing are not named there.
TEST(EngineServiceAreas, NameNoFacilityInTheReachedFeatures) {
  ServiceAreaAnalysis area(Grid(), {2, 6}, SolvePath::kEngine);
  area.Override(L"ServiceAreaOutputType", L"UnreachableLines");
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  Check(area->put_OverlapLines(true));
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"Corner"}, {L"Attr_Minutes", 7.0}});
  ASSERT_OK(area.Solve());
  EXPECT_FALSE(area.Rows(L"SALines").empty());
  EXPECT_FALSE(area.partial());
  EXPECT_EQ(area.CountMessages(L"The network reachable"), 0);
  EXPECT_EQ(area.CountMessages(L"All network edges were excluded"), 0);
}

}  // namespace
}  // namespace kovu::test
