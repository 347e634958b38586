#include <gmock/gmock.h>

#include <numeric>

#include "platform/framework/arrays.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/traffic/alderwick_with_main_street_feed.h"
#include "travexor/gptools/network_dataset/build_openlr_cache.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds/service_area.h"

namespace kovu::test {
namespace {

/// A solver kind with the classes of the two ends of a drive, and what its answer is: the meters of the drive, or of
/// a service area the sum of the meters at which its lines end.
struct Kind {
  const char* name;
  Guid class_id;
  const wchar_t* from;
  const wchar_t* to;  ///< Null for a service area.
  const wchar_t* output;
};
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const Kind kKinds[] = {
    {"Route", CLSID_RZRouteSolver, L"Stops", L"Stops", L"Routes"},
    {"ClosestFacility", CLSID_RZClosestFacilitySolver, L"Incidents", L"Facilities", L"CFRoutes"},
    {"ODCostMatrix", CLSID_RZODCostMatrixSolver, L"Origins", L"Destinations", L"ODLines"},
    {"LocationAllocation", CLSID_RZLocationAllocationSolver, L"Facilities", L"DemandPoints", L"LALines"},
    {"ServiceArea", CLSID_RZServiceAreaSolver, L"Facilities", nullptr, L"SALines"},
};

/// Alderwick, whose feed closes the middle block of Main Street, and a drive along Main Street from its west end to
/// its east end, or back where its streets are digitized westward.
class ClosedMainStreet : public testing::TestWithParam<std::tuple<Kind, SolvePath>> {
 protected:
  void SetUp() override {
    gp::Environment environment;
    GPRZBuildOpenLRCache tool;
    const ToolOutcome cached = RunTool(tool, {{L"in_network_dataset", town_.CatalogPath()}}, environment);
    ASSERT_TRUE(cached.succeeded) << cached.Log();
    open_ = Meters(nullptr);
    ASSERT_GT(open_, 0);
    alderwick_.CloseMiddleBlock();
  }

  /// The meters of the drive on May 1st, with the override "IgnoreRoadClosures" unless it is null.
  double Meters(const Variant* ignore) {
    const auto& [kind, path] = GetParam();
    Analysis analysis(town_.network(), Create<IRZSolver>(kind.class_id), path);
    Check(analysis.settings()->put_UseHierarchy(false));
    analysis.Accumulate({L"Meters"});
    if (ignore) analysis.Override(L"IgnoreRoadClosures", *ignore);
    const Ref<IRZTimeAwareSolverSettings> time = analysis.settings<IRZTimeAwareSolverSettings>();
    Check(time->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    Check(time->put_TimeOfDay(Date(5, 1, 3, 0)));
    const Edge first = town_.network()->EdgeById(town_.main_street_edges().front());
    const bool eastward = first.FromJunction().X() < first.ToJunction().X();
    const auto at = [&](double column) {
      return MakePoint({536'000 + column * 150, 5'220'000 + 3 * 150}, town_.network()->GetSpatialReference());
    };
    analysis.Add(kind.from, at(eastward ? 0.5 : 8.5));
    if (!kind.to) {
      const auto area = analysis.settings<IRZServiceAreaSolver>();
      Check(area->put_DefaultBreaks(Make<DoubleArray>(std::vector{60.0}).get()));
      Check(area->put_OutputLines(OutputLineType::kTrueShape));
      EXPECT_OK(analysis.Solve());
      const std::vector<double> ends = analysis.Column<double>(kind.output, L"ToCumul_Meters");
      EXPECT_FALSE(ends.empty());
      return std::accumulate(ends.begin(), ends.end(), 0.0);
    }
    analysis.Add(kind.to, at(eastward ? 8.5 : 0.5));
    EXPECT_OK(analysis.Solve());
    const std::vector<double> meters = analysis.Column<double>(kind.output, L"Total_Meters");
    EXPECT_EQ(meters.size(), 1u);
    return meters.empty() ? -1 : meters.front();
  }

  AlderwickWithMainStreetFeed alderwick_;
  const AlderwickWithFeeds& town_ = alderwick_.town();
  double open_ = 0;
};

TEST_P(ClosedMainStreet, GoesAroundTheClosureUnlessTheSolveIgnoresRoadClosures) {
  struct Case {
    const char* name;
    std::optional<Variant> ignore;
    bool along_main_street;
  };
  const Case cases[] = {
      {"no override", std::nullopt, false},
      {"0", Variant(0), false},
      {"1", Variant(1), true},
      {"the text 1", Variant(L"1"), true},
      {"no override, after solves that ignored them", std::nullopt, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const double meters = Meters(each.ignore ? &*each.ignore : nullptr);
    if (each.along_main_street) {
      EXPECT_DOUBLE_EQ(meters, open_) << "along Main Street, as though the feed closed nothing";
    } else {
      EXPECT_GT(meters, open_ * 1.05) << "around the closed block";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, ClosedMainStreet, testing::Combine(testing::ValuesIn(kKinds), testing::ValuesIn(kBothPaths)),
                         [](const testing::TestParamInfo<std::tuple<Kind, SolvePath>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == SolvePath::kEngine ? "Engine" : "Classic");
                         });

}  // namespace
}  // namespace kovu::test
