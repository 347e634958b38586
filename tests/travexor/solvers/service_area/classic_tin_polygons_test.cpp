// Service-area polygons of the hierarchy with simplified polygons, which the TIN builder contours, on streets whose
// blocks are 100 m long and take a minute each; checked by GEOS.

#include <gmock/gmock.h>

#include "platform/framework/arrays.h"
#include "tests/engines/polygons/geos_check.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/classic/tin_polygons.h"
#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// With the hierarchy and simplified polygons the classic path draws its polygons on a TIN.
class TinServiceArea : public ServiceAreaAnalysis {
 public:
  TinServiceArea(const TestNetwork& town, std::vector<double> breaks, SolvePath path = SolvePath::kClassic)
      : ServiceAreaAnalysis(town, std::move(breaks), path) {
    Check((*this)->put_UseHierarchy(true));
    Check((*this)->put_OutputPolygons(OutputPolygonType::kSimplified));
  }
};

bool Inside(GeosCheck& geos, const Geometry& polygon, char junction) {
  const Vertex at = Grid().Point(junction)->Position();
  return geos.Contains(polygon, at.x, at.y);
}

TEST(ClassicTinPolygons, MeasureTheirPiecesByTheFirstAttributeInUnitsOfLength) {
  const auto network = [](std::vector<Units> units) {
    NetworkSchema schema;
    for (size_t a = 0; a < units.size(); ++a) {
      schema.attributes.push_back({.id = static_cast<int32_t>(a + 1), .name = L"A", .units = units[a]});
    }
    return schema;
  };
  constexpr int32_t kImpedance = 1;
  EXPECT_EQ(sa::PieceLengthAttribute(network({Units::kMinutes, Units::kMeters, Units::kFeet}), kImpedance), 2);
  EXPECT_EQ(sa::PieceLengthAttribute(network({Units::kMinutes, Units::kPoints, Units::kDecimalDegrees}), kImpedance),
            3);
  EXPECT_EQ(sa::PieceLengthAttribute(network({Units::kMinutes, Units::kUnknown}), kImpedance), kImpedance);
}

TEST(ClassicTinPolygons, AreValidDisksOrRingsAroundTheJunctionsWithinTheirBreak) {
  GeosCheck geos;
  for (const SolvePath path : {SolvePath::kClassic, SolvePath::kEngine}) {
    for (const bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(path) << split);
      TinServiceArea area(Grid(), {1.5, 2.5}, path);
      Check(area->put_SplitPolygonsAtBreaks(split));
      area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
      ASSERT_OK(area.Solve());
      EXPECT_FALSE(area.partial());
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"),
                  ElementsAre(split ? L"Middle : 1.5 - 2.5" : L"Middle : 0 - 2.5", L"Middle : 0 - 1.5"));
      const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
      ASSERT_EQ(rows.size(), 2u);
      for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
      const Geometry& inner = *rows[1]->Shape();
      // The junctions one block from M are within 1.5 minutes, those two blocks away within 2.5, and the corners, four
      // blocks away, beyond both. Outlines are generalized by half a block, so the junctions three blocks away, half a
      // block beyond the outer contour, may lie on either side of it.
      for (const char junction : std::string("HLNR")) EXPECT_TRUE(Inside(geos, inner, junction)) << junction;
      for (const char junction : std::string("CKOWGS")) {
        EXPECT_FALSE(Inside(geos, inner, junction)) << junction;
        EXPECT_TRUE(Inside(geos, *rows[0]->Shape(), junction)) << junction;
      }
      for (const char junction : std::string("AEUY"))
        EXPECT_FALSE(Inside(geos, *rows[0]->Shape(), junction)) << junction;
    }
  }
}

TEST(ClassicTinPolygons, ComeWithLinesThatEndAtTheLargestDefaultBreak) {
  TinServiceArea area(Grid(), {1.5, 2.5});
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  // Its own breaks reach further than the defaults, which the lines beside a hierarchy keep to.
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}, {L"Breaks_Minutes", L"1 3.5"}});
  ASSERT_OK(area.Solve());
  EXPECT_FALSE(area.Rows(L"SAPolygons").empty());
  const std::vector<double> ends = area.Column<double>(L"SALines", L"ToCumul_Minutes");
  ASSERT_FALSE(ends.empty());
  EXPECT_NEAR(*std::ranges::max_element(ends), 2.5, 1e-9);
}

TEST(ClassicTinPolygons, OfFacilitiesThatShareNoAreaDoNotOverlapAndMergedOnesHaveNoFacility) {
  GeosCheck geos;
  for (const bool merge : {false, true}) {
    TinServiceArea area(Grid(), {1, 2});
    Check(area->put_OverlapPolygons(false));
    Check(area->put_MergeSimilarPolygonRanges(merge));
    Check(area->put_SplitPolygonsAtBreaks(false));
    area.AddPlace(L"Facilities", Grid(), Grid().At('K'), {{L"Name", L"West"}});
    area.AddPlace(L"Facilities", Grid(), Grid().At('O'), {{L"Name", L"East"}});
    ASSERT_OK(area.Solve());
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    for (const Ref<Row>& row : rows) EXPECT_TRUE(geos.Valid(*row->Shape())) << geos.Reason();
    if (merge) {
      EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"0 - 2", L"0 - 1"));
      EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), 'K'));
      EXPECT_TRUE(Inside(geos, *rows[1]->Shape(), 'O'));
      continue;
    }
    ASSERT_EQ(rows.size(), 4u);
    for (size_t a = 0; a < rows.size(); ++a) {
      for (size_t b = a + 1; b < rows.size(); ++b) {
        if (rows[a]->Text(rows[a]->GetFields().IndexOf(L"Name")).substr(0, 4) ==
            rows[b]->Text(rows[b]->GetFields().IndexOf(L"Name")).substr(0, 4)) {
          continue;
        }
        EXPECT_LT(geos.SharedArea(*rows[a]->Shape(), *rows[b]->Shape()), 1.0) << a << b;
      }
    }
  }
}

TEST(ClassicTinPolygons, AFacilityThatReachesNothingIsWarnedOfAndTheSolveIsPartial) {
  TinServiceArea area(Grid(), {1});
  area.AddPlace(L"Facilities", Grid(), Grid().At('M'), {{L"Name", L"Middle"}});
  area.AddPlace(L"Facilities", Grid(), Grid().At('A'), {{L"Name", L"Late"}, {L"Attr_Minutes", 5.0}});
  ASSERT_OK(area.Solve());
  EXPECT_TRUE(area.partial());
  EXPECT_THAT(area.Column<std::wstring>(L"SAPolygons", L"Name"), ElementsAre(L"Middle : 0 - 1"));
}

}  // namespace
}  // namespace kovu::test
