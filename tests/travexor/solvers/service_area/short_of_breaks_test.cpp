// When a solve of service areas is partial, and what the polygons of a network that ends early give.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

// From M every junction of the grid is reached by 4 minutes. A facility searched alone for lines whose lines never
// end at its largest break has a service area cut short by the network: the solve is partial. One whose lines reach
// the break is not.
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
  }
}

// Breaks of 5 and 6 minutes from M, where the network ends at 4: the one polygon is that of the whole network, the
// break it gives is the cost reached, and the solve is partial, on both paths, with a warning that names the facility.
TEST(ServiceAreaPolygonBreaks, OfAFacilityWhoseNetworkEndsBeforeItsFirstBreakEndAtTheCostReached) {
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(testing::Message() << path);
    ServiceAreaAnalysis area(Grid(), {5, 6}, path);
    Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    ASSERT_OK(area.Solve());
    EXPECT_THAT(area.Column<double>(L"SAPolygons", L"ToBreak"), testing::ElementsAre(4));
    EXPECT_TRUE(area.partial());
    EXPECT_EQ(
        area.CountMessages(L"The network reachable from Location \"Middle\" ends at 4, before its largest break 6: "
                           L"its service area polygons stop there."),
        1);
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

}  // namespace
}  // namespace kovu::test
