// When the engine's solve of service areas is partial.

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

}  // namespace
}  // namespace kovu::test
