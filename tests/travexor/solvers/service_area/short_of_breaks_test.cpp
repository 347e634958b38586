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
// break it gives is the cost reached, and the solve is partial, on both paths.
TEST(ServiceAreaPolygonBreaks, OfAFacilityWhoseNetworkEndsBeforeItsFirstBreakEndAtTheCostReached) {
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(testing::Message() << path);
    ServiceAreaAnalysis area(Grid(), {5, 6}, path);
    Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
    area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
    ASSERT_OK(area.Solve());
    EXPECT_THAT(area.Column<double>(L"SAPolygons", L"ToBreak"), testing::ElementsAre(4));
    EXPECT_TRUE(area.partial());
  }
}

}  // namespace
}  // namespace kovu::test
