// Merged service-area polygons of facilities whose areas do not meet, on the grid of 100 m blocks that take a minute
// each.

#include <gmock/gmock.h>

#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// From the opposite corners A and Y two minutes reach two blocks each way, which with the trim of 100 m leaves the
// middle of the grid to neither. Each merged polygon holds both corners' streets, and nothing between them.
TEST(MergedServiceAreaPolygons, HoldTheAreasOfFacilitiesThatDoNotMeet) {
  for (const SolvePath path : kBothPaths) {
    for (const auto type : {OutputPolygonType::kSimplified, OutputPolygonType::kDetailed}) {
      SCOPED_TRACE(testing::Message() << path << (type == OutputPolygonType::kDetailed ? " detailed" : " simplified"));
      ServiceAreaAnalysis area(Grid(), {1, 2}, path);
      Check(area->put_UseHierarchy(false));
      Check(area->put_OutputPolygons(type));
      Check(area->put_OverlapPolygons(false));
      Check(area->put_MergeSimilarPolygonRanges(true));
      Check(area->put_SplitPolygonsAtBreaks(false));
      area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"A"}});
      area.AddPlace(L"Facilities", Grid(), Grid().At('Y'), {{L"Name", L"Y"}});
      ASSERT_OK(area.Solve());
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"0 - 2", L"0 - 1"));
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 2u);
      GeosCheck geos;
      const auto inside = [&](const Geometry& polygon, const char* street) {
        const Vertex at = Grid().Point(street, 0.5)->Position();
        return geos.Contains(polygon, at.x, at.y);
      };
      for (const Ref<Row>& row : rows) {
        const Geometry& polygon = *row->Shape();
        EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
        for (const char* street : {"AB", "AF", "XY", "TY"}) EXPECT_TRUE(inside(polygon, street)) << street;
        for (const char* street : {"HM", "LM", "MN", "MR"}) EXPECT_FALSE(inside(polygon, street)) << street;
      }
      for (const char* street : {"BC", "FK", "WX", "OT"}) EXPECT_TRUE(inside(*rows[0]->Shape(), street)) << street;
    }
  }
}

// Two facilities at M: the search gives each place to the first, yet the second reaches all of it as soon, and its
// area lies within the merged polygons as much. Neither is told of as short.
TEST(MergedServiceAreaPolygons, HoldTwoFacilitiesAtOnePlaceAndTellOfNeither) {
  for (const SolvePath path : kBothPaths) {
    for (const bool rings : {false, true}) {
      SCOPED_TRACE(testing::Message() << path << (rings ? " rings" : " disks"));
      ServiceAreaAnalysis area(Grid(), {1, 2}, path);
      Check(area->put_UseHierarchy(false));
      Check(area->put_OverlapPolygons(false));
      Check(area->put_MergeSimilarPolygonRanges(true));
      Check(area->put_SplitPolygonsAtBreaks(rings));
      for (const wchar_t* name : {L"M1", L"M2"})
        area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", name}});
      ASSERT_OK(area.Solve());
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"),
                  ElementsAre(rings ? L"1 - 2" : L"0 - 2", L"0 - 1"));
      EXPECT_FALSE(area.partial());
      EXPECT_EQ(area.CountMessages(L"M2"), 0);
    }
  }
}

// One that reaches nothing even alone, as where its delay is beyond its largest break, is still named, on the engine's
// path: the classic one names no facility of merged polygons.
TEST(MergedServiceAreaPolygons, NameAFacilityAtThePlaceOfAnotherThatReachesNothingAlone) {
  ServiceAreaAnalysis area(Grid(), {1, 2}, SolvePath::kEngine);
  Check(area->put_UseHierarchy(false));
  Check(area->put_OverlapPolygons(false));
  Check(area->put_MergeSimilarPolygonRanges(true));
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"M1"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"M2"}, {L"Attr_Minutes", 3.0}});
  ASSERT_OK(area.Solve());
  EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"1 - 2", L"0 - 1"));
  EXPECT_TRUE(area.partial());
  EXPECT_EQ(area.CountMessages(L"Unable to create service area polygon(s) for Location \"M2\"."), 1);
  EXPECT_EQ(area.CountMessages(L"M1"), 0);
}

}  // namespace
}  // namespace kovu::test
