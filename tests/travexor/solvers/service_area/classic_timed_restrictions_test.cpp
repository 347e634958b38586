// A restriction that holds only in the rush hour, in the classic search and on each classic path of the solver: it
// is asked at the time the search comes to the street, not at the time the facility sets out.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/engines/polygons/geos_check.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/solvers/service_area/classic_search_fixtures.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"

namespace kovu::test {
namespace {

using sa::FacilityLocationRecord;
using sa::NetworkSearchSettings;
using sa::ServiceAreaNetworkSearch;

constexpr double kMinute = 1.0 / 1440;

/// A block of streets with a spur out east. From 8 to 9 on weekdays FG takes four minutes instead of one, and a
/// street that takes more than two minutes is "Jammed", which prohibits it.
const TestNetwork& RushHourTown() {
  static const TestNetwork town = [] {
    std::array<double, 24> speed_factors;
    speed_factors.fill(1);
    speed_factors[8] = 0.25;
    return Streets(R"(
        A---B---C
        |   |   |
        D---E---F---G---H---I---M
        |   |   |
        J---K---L)")
        .Traffic("FG", speed_factors)
        .Adapt([](NetworkSchema& schema, Workspace&) {
          schema.attributes.push_back(
              {.name = L"Jammed",
               .usage = AttributeUsage::kRestriction,
               .data_type = AttributeDataType::kBoolean,
               .evaluators = {{.source = L"Streets",
                               .evaluator = FunctionEvaluator{L"TravelTime", FunctionOperator::kGreater, L"", 2}}}});
        })
        .Build();
  }();
  return town;
}

/// Monday 5 January 2026, in days.
double Monday(int hour, double minutes = 0) { return Date(1, 5, hour) + minutes * kMinute; }

struct Start {
  const char* what;
  std::optional<double> time;
  bool crosses_fg;
};

// E to F takes a minute, so FG is reached a minute after the start. Asked at the start instead, FG would be open at
// 7:58.9, whose minute on it ends before 8, and jammed at 8:58.5, which spends 1.5 slow minutes on it before 9.
const Start kStarts[] = {
    {"without a start time the restriction holds as at no time", std::nullopt, true},
    {"at ten", Monday(10), true},
    {"in the rush hour", Monday(8, 10), false},
    {"just before it, reaching FG in it", Monday(7, 58.9), false},
    {"in its last minutes, reaching FG after it", Monday(8, 58.5), true},
};

std::vector<ServiceAreaLineRecord> SearchFromE(std::optional<double> start, std::vector<int32_t> timed,
                                               std::wstring_view impedance = L"Minutes", double cutoff = 5) {
  const TestNetwork& town = RushHourTown();
  const Ref<ForwardStar> star = town->CreateForwardStar();
  star->SetForward(true);
  const FacilityLocationRecord at[] = {sa::LocationOf(town, town.At('E'), 0, cutoff)};
  std::vector<ServiceAreaLineRecord> records;
  ServiceAreaNetworkSearch(*star).Run(at,
                                      {.impedance_id = town.AttributeId(impedance),
                                       .timed_restrictions = std::move(timed),
                                       .largest_cutoff = cutoff,
                                       .start_time = start.value_or(-1)},
                                      records);
  return records;
}

bool Reaches(const std::vector<ServiceAreaLineRecord>& records, std::string_view street) {
  const int64_t oid = RushHourTown().EdgeOf(street).ObjectId();
  return std::ranges::any_of(records, [&](const ServiceAreaLineRecord& r) { return r.source_oid == oid; });
}

TEST(ClassicTimedRestrictions, AreAskedAtTheTimeTheSearchReachesTheStreet) {
  const int32_t jammed = RushHourTown().AttributeId(L"Jammed");
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.what);
    const std::vector<ServiceAreaLineRecord> records = SearchFromE(start.time, {jammed});
    EXPECT_EQ(Reaches(records, "FG"), start.crosses_fg);
    EXPECT_EQ(Reaches(records, "IM"), start.crosses_fg);
    EXPECT_TRUE(Reaches(records, "EF"));
    EXPECT_TRUE(Reaches(records, "CF"));
  }
  // Not handed to the search, the restriction holds nowhere.
  EXPECT_TRUE(Reaches(SearchFromE(Monday(8, 10), {}), "FG"));
}

TEST(ClassicTimedRestrictions, AreAskedAtTheStartTimeWhenTheImpedanceIsNoTime) {
  const int32_t jammed = RushHourTown().AttributeId(L"Jammed");
  EXPECT_FALSE(Reaches(SearchFromE(Monday(8, 10), {jammed}, L"Meters", 500), "FG"));
  EXPECT_TRUE(Reaches(SearchFromE(Monday(10), {jammed}, L"Meters", 500), "FG"));
}

TEST(ClassicTimedRestrictions, ThatNeverChangeWithTheTimeFailTheSearch) {
  const auto code = [](std::vector<int32_t> timed) {
    try {
      SearchFromE(Monday(8, 10), std::move(timed));
    } catch (const HrException& e) {
      return e.Code();
    }
    return S_OK;
  };
  EXPECT_EQ(code({RushHourTown().AttributeId(L"Oneway")}), E_INVALIDARG);
  EXPECT_EQ(code({RushHourTown().AttributeId(L"Jammed"), RushHourTown().AttributeId(L"Oneway")}), E_INVALIDARG);
  EXPECT_EQ(code({999}), E_INVALIDARG);
}

enum class ClassicOutput { kTinPolygons, kCellPolygons, kLines };

std::ostream& operator<<(std::ostream& out, ClassicOutput output) {
  return out << (output == ClassicOutput::kTinPolygons    ? "TinPolygons"
                 : output == ClassicOutput::kCellPolygons ? "CellPolygons"
                                                          : "Lines");
}

class ClassicTimedRestrictionsInTheSolver : public testing::TestWithParam<ClassicOutput> {};

TEST_P(ClassicTimedRestrictionsInTheSolver, KeepTheAreaOffTheStreetWhileItIsJammed) {
  const TestNetwork& town = RushHourTown();
  const ClassicOutput output = GetParam();
  GeosCheck geos;
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.what);
    ServiceAreaAnalysis area(town, {5}, SolvePath::kClassic);
    Check(area->put_RestrictionAttributeNames(
        Make<StringArray>(std::vector<std::wstring>{L"Oneway", L"TurnRestriction", L"Jammed"}).get()));
    if (start.time) {
      Check(area->put_TimeOfDay(*start.time));
      Check(area->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
      Check(area->put_TimeOfDayIsUTC(true));
    }
    // Hierarchy with simplified polygons contours a TIN; without it the polygons are drawn on cells.
    Check(area->put_UseHierarchy(output == ClassicOutput::kTinPolygons));
    if (output == ClassicOutput::kLines) {
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      Check(area->put_OutputPolygons(OutputPolygonType::kNone));
    } else {
      Check(area->put_OutputPolygons(OutputPolygonType::kSimplified));
    }
    area.AddPlace(L"Facilities", town, town.At('E'), {{L"Name", L"E"}});
    ASSERT_OK(area.Solve());

    if (output == ClassicOutput::kLines) {
      EXPECT_FALSE(area.partial());
      const std::vector<int32_t> oids = area.Column<int32_t>(L"SALines", L"SourceOID");
      const auto has = [&](std::string_view street) {
        return std::ranges::count(oids, static_cast<int32_t>(town.EdgeOf(street).ObjectId())) > 0;
      };
      EXPECT_EQ(has("FG"), start.crosses_fg);
      EXPECT_EQ(has("IM"), start.crosses_fg);
      EXPECT_TRUE(has("CF"));
      continue;
    }
    // Off the spur the network ends at two minutes, so the polygon closes short of its break, which makes the solve
    // partial.
    EXPECT_EQ(area.partial(), !start.crosses_fg);
    const std::vector<Ref<Row>> rows = area.Rows(L"SAPolygons");
    ASSERT_EQ(rows.size(), 1u);
    const Geometry& polygon = *rows[0]->Shape();
    EXPECT_TRUE(geos.Valid(polygon)) << geos.Reason();
    // IM is four to five minutes out along the spur; without the spur the area ends at two minutes, in the block.
    const Vertex im = town.Point("IM")->Position();
    EXPECT_EQ(geos.Contains(polygon, im.x, im.y), start.crosses_fg);
    const Vertex ef = town.Point("EF")->Position();
    EXPECT_TRUE(geos.Contains(polygon, ef.x, ef.y));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClassicOutput, ClassicTimedRestrictionsInTheSolver,
                         testing::Values(ClassicOutput::kTinPolygons, ClassicOutput::kCellPolygons,
                                         ClassicOutput::kLines),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace kovu::test
