// Lines and polygons that are shared out between facilities whose own breaks differ: a place goes to the facility that
// reaches it first among those that reach it within their own largest break.

#include <gtest/gtest.h>

#include <map>

#include "platform/store/cursor.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"

namespace kovu::test {
namespace {

/// Metres of SALines of each facility.
std::map<int32_t, double> MetersByFacility(const Analysis& area) {
  std::map<int32_t, double> meters;
  for (const Ref<Row>& row : area.Rows(L"SALines")) {
    const Ref<Geometry> shape = row->Shape();
    meters[row->Int(row->GetFields().IndexOf(L"FacilityID"))] += shape ? shape->Length() : 0;
  }
  return meters;
}

// G may go half a block, I three blocks. Half a block round G is G's, as G gets there first; the rest of the streets
// within three blocks of I is I's, though much of it lies nearer G: G may not go so far. Together the lines cover what
// I alone reaches, on both paths and either way of travel, and a street's metres are a hundred to the minute wherever
// a line of it starts.
TEST(LinesSharedOutBetweenFacilities, GoToTheFirstFacilityThatReachesAPlaceWithinItsOwnBreaks) {
  for (const SolvePath path : kBothPaths) {
    for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
      SCOPED_TRACE(testing::Message() << path << " direction " << static_cast<int>(direction));
      const auto solve = [&](bool with_g, bool overlap) {
        ServiceAreaAnalysis area(Grid(), {3}, path);
        Check(area->put_OutputLines(OutputLineType::kTrueShape));
        Check(area->put_OutputPolygons(OutputPolygonType::kNone));
        Check(area->put_OverlapLines(overlap));
        Check(area->put_TravelDirection(direction));
        if (with_g)
          area.AddPlace(L"Facilities", Grid(), Grid().At('G'), {{L"Name", L"G"}, {L"Breaks_Minutes", L"0.5"}});
        const int32_t i = area.AddPlace(L"Facilities", Grid(), Grid().At('I'), {{L"Name", L"I"}});
        area.Accumulate({L"Meters"});
        EXPECT_OK(area.Solve());
        // A line that starts where another facility's stops, inside a street, has the totals of that place.
        for (const Ref<Row>& row : area.Rows(L"SALines")) {
          const auto value = [&](std::wstring_view field) { return row->Double(row->GetFields().IndexOf(field)); };
          EXPECT_NEAR(value(L"FromCumul_Meters"), 100 * value(L"FromCumul_Minutes"), 1e-6);
          EXPECT_NEAR(value(L"ToCumul_Meters"), 100 * value(L"ToCumul_Minutes"), 1e-6);
        }
        std::map<int32_t, double> meters = MetersByFacility(area);
        if (with_g) meters[-1] = meters[i];  // I's, under a key that does not depend on the order of the rows
        return meters;
      };
      const double i_alone = solve(false, true).begin()->second;
      ASSERT_GT(i_alone, 0);
      const std::map<int32_t, double> shared = solve(true, false);
      double total = 0;
      for (const auto& [facility, meters] : shared) total += facility >= 0 ? meters : 0;
      EXPECT_NEAR(total, i_alone, 1e-6);
      EXPECT_NEAR(total - shared.at(-1), 200, 1e-6) << "G's half blocks";
    }
  }
}

// G stands a block from I, on the way to a long street that only passes G. G may go half a minute, I five: the street
// beyond G's half minute is I's, and I's polygon reaches nearly to its end, which lies far more than the trim from
// anything of G's.
TEST(PolygonsSharedOutBetweenFacilities, GoToTheFirstFacilityThatReachesAPlaceWithinItsOwnBreaks) {
  const TestNetwork town = Streets("I---G---------------Z").Build();
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(testing::Message() << path);
    ServiceAreaAnalysis area(town, {5}, path);
    Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
    Check(area->put_OverlapPolygons(false));
    area.AddPlace(L"Facilities", town, town.At('G'), {{L"Name", L"G"}, {L"Breaks_Minutes", L"0.5"}});
    const int32_t i = area.AddPlace(L"Facilities", town, town.At('I'), {{L"Name", L"I"}});
    ASSERT_OK(area.Solve());
    const Junction g = town.JunctionOf('G'), z = town.JunctionOf('Z');
    GeosCheck geos;
    bool found = false;
    for (const Ref<Row>& row : area.Rows(L"SAPolygons")) {
      if (row->Int(row->GetFields().IndexOf(L"FacilityID")) != i) continue;
      found = true;
      EXPECT_TRUE(geos.Contains(*row->Shape(), g.X() + 0.9 * (z.X() - g.X()), g.Y()));
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace kovu::test
