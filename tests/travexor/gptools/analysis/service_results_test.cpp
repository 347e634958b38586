/*
 * Checks how the outputs of a service are matched to the classes of a layer and then copied. The
 * plan tests describe units with Units, pass them to PlanServiceResultCopies and look at the
 * renames and conversions through Find and RenameOf, with no layer or data behind them. The copy
 * tests hand over JSON results and a RecordingCopier, whose list shows the order of the copies and
 * the point where a failure ends them.
 */
#include "travexor/gptools/analysis/solve/service_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/calls.h"

namespace kovu {
namespace {

using testing::ElementsAre;
using testing::Pair;

// The pointer leads into `plan`, so the plan must outlive it; the tests therefore keep the plan in
// a local variable. A class that is not planned gives null, and callers that dereference the
// result rely on the class being there.
const ServiceClassCopy* Find(const std::vector<std::pair<size_t, ServiceClassCopy>>& plan, std::wstring_view name) {
  for (const auto& [position, copy] : plan) {
    if (copy.class_name == name) return &copy;
  }
  return nullptr;
}

// Tells three cases apart: a new name, an empty name for a field that is dropped on purpose, and
// "(none)" for a field that the plan does not mention.
std::wstring RenameOf(const ServiceClassCopy& copy, std::wstring_view service_field) {
  for (const auto& [from, to] : copy.renames) {
    if (from == service_field) return to;
  }
  return L"(none)";
}

// The attribute names differ from the unit words in the service's fields, so a test can see that a
// field is named after the attribute and not after its unit.
ServiceResultUnits Units(Units time, Units distance, Units impedance = Units::kMinutes) {
  return {.impedance = L"Cost",
          .time = L"DriveTime",
          .distance = L"Length",
          .impedance_units = impedance,
          .time_units = time,
          .distance_units = distance};
}

TEST(ServiceResultPlans, TimesAndDistancesComeBackInTheUnitsOfTheTravelModesAttributes) {
  const auto plan = PlanServiceResultCopies(SolverKind::kRoute, Units(Units::kSeconds, Units::kFeet));
  const ServiceClassCopy& routes = *Find(plan, L"Routes");
  EXPECT_EQ(RenameOf(routes, L"Total_Minutes"), L"Total_DriveTime");
  EXPECT_EQ(RenameOf(routes, L"Total_Miles"), L"Total_Length");
  // Conversions are keyed by the layer's field, after the rename, and hold the service's unit
  // first and the layer's second. A Total_Minutes of 2 would thus be stored as 120 in
  // Total_DriveTime.
  EXPECT_THAT(routes.conversions, ElementsAre(Pair(L"Total_DriveTime", Pair(Units::kMinutes, Units::kSeconds)),
                                              Pair(L"Total_Length", Pair(Units::kMiles, Units::kFeet))));
  EXPECT_TRUE(routes.keeps_object_ids);
  EXPECT_EQ(plan.front().first, 4u) << "stops come first, from the fifth output";
  EXPECT_EQ(plan.front().second.key_field, L"ORIG_FID");

  // Here the service already answers in the layer's units. Total_Miles must be dropped, or miles
  // and kilometers would both claim Total_Length, and no conversion is left to do.
  const auto metric = PlanServiceResultCopies(SolverKind::kRoute, Units(Units::kMinutes, Units::kKilometers));
  const ServiceClassCopy& metric_routes = *Find(metric, L"Routes");
  EXPECT_EQ(RenameOf(metric_routes, L"Total_Miles"), L"") << "dropped: the kilometers come by their own name";
  EXPECT_EQ(RenameOf(metric_routes, L"Total_Minutes"), L"Total_DriveTime");
  EXPECT_TRUE(metric_routes.conversions.empty());
}

TEST(ServiceResultPlans, ACostImpedanceTakesTheFieldsNamedOther) {
  // An impedance in unknown units is neither time nor distance, so its values come in the fields
  // called Other. Waiting is still a time, so Wait_Other goes to the time attribute and not to
  // Cost.
  const auto plan =
      PlanServiceResultCopies(SolverKind::kRoute, Units(Units::kMinutes, Units::kMeters, Units::kUnknown));
  const ServiceClassCopy& stops = *Find(plan, L"Stops");
  EXPECT_EQ(RenameOf(stops, L"Cumul_Other"), L"Cumul_Cost");
  EXPECT_EQ(RenameOf(stops, L"AdditionalCost"), L"Attr_Cost");
  EXPECT_EQ(RenameOf(stops, L"Wait_Other"), L"Wait_DriveTime");
}

TEST(ServiceResultPlans, AccumulatedAttributesLoseTheServicesUnitSuffix) {
  ServiceResultUnits units = Units(Units::kMinutes, Units::kKilometers);
  // The service adds its own unit to each name: Meters comes in kilometers, Hours in minutes, and
  // Toll, which has no known unit, as Other. The suffix has to go and the value be converted back,
  // so 1.5 in Cumul_Meters_Kilometers means 1500 in Cumul_Meters.
  units.accumulated = {{{L"Meters", Units::kMeters}, {L"Hours", Units::kHours}, {L"Toll", Units::kUnknown}}};
  const auto plan = PlanServiceResultCopies(SolverKind::kRoute, units);
  const ServiceClassCopy& stops = *Find(plan, L"Stops");
  EXPECT_EQ(RenameOf(stops, L"Cumul_Meters_Kilometers"), L"Cumul_Meters");
  EXPECT_EQ(RenameOf(stops, L"Cumul_Hours_Minutes"), L"Cumul_Hours");
  EXPECT_EQ(RenameOf(stops, L"Cumul_Toll_Other"), L"Cumul_Toll");
  EXPECT_EQ(RenameOf(stops, L"Wait_Meters_Kilometers"), L"(none)") << "waits are times only";
  EXPECT_EQ(RenameOf(stops, L"Wait_Hours_Minutes"), L"Wait_Hours");
  EXPECT_EQ(stops.conversions.at(L"Cumul_Meters"), std::pair(Units::kKilometers, Units::kMeters));
  EXPECT_EQ(stops.conversions.at(L"Cumul_Hours"), std::pair(Units::kMinutes, Units::kHours));
  EXPECT_FALSE(stops.conversions.contains(L"Cumul_Toll"));
}

TEST(ServiceResultPlans, AllocationCutoffsAreNamedByWhetherTheImpedanceIsADistance) {
  // Both plans have the same time and distance units; just the impedance units differ. They alone
  // choose between TimeCutoff and DistanceCutoff as the source of the one field Cutoff_Cost.
  const auto by_time = PlanServiceResultCopies(SolverKind::kLocationAllocation, Units(Units::kMinutes, Units::kMeters));
  EXPECT_EQ(RenameOf(*Find(by_time, L"DemandPoints"), L"TimeCutoff"), L"Cutoff_Cost");
  const auto by_length =
      PlanServiceResultCopies(SolverKind::kLocationAllocation, Units(Units::kMinutes, Units::kMeters, Units::kMeters));
  EXPECT_EQ(RenameOf(*Find(by_length, L"DemandPoints"), L"DistanceCutoff"), L"Cutoff_Cost");
}

/// Records each copy, and fails those of the classes named.
struct RecordingCopier {
  std::vector<std::wstring> copied;
  std::vector<std::wstring> failing;
  HRESULT operator()(const Json&, const ServiceClassCopy& copy) {
    // Recorded before the outcome is chosen, so a class whose copy fails is listed too.
    copied.push_back(copy.class_name);
    return std::ranges::find(failing, copy.class_name) != failing.end() ? E_FAIL : S_OK;
  }
};

TEST(ServiceResultCopy, OnlyACheckedCopyThatFailsEndsTheCopy) {
  const std::vector<Json> results(8, Json::Object());
  const auto messages = Make<Messages>();
  RecordingCopier copier{.failing = {L"Origins"}};
  // The copier goes by reference, since a copied one would fill a list of its own and leave this
  // one empty. Origins fails, yet Destinations is still copied and the result is S_OK.
  EXPECT_EQ(CopyServiceResultsToClasses(results, SolverKind::kODCostMatrix, Units(Units::kMinutes, Units::kMeters),
                                        std::ref(copier), *messages),
            S_OK);
  EXPECT_THAT(copier.copied, ElementsAre(L"ODLines", L"Origins", L"Destinations"));

  // The lines are the checked copy: when they fail, the error is returned and the other classes
  // are not tried.
  RecordingCopier failing{.failing = {L"ODLines"}};
  EXPECT_EQ(CopyServiceResultsToClasses(results, SolverKind::kODCostMatrix, Units(Units::kMinutes, Units::kMeters),
                                        std::ref(failing), *messages),
            E_FAIL);
  EXPECT_THAT(failing.copied, ElementsAre(L"ODLines"));

  // No results at all give S_FALSE, which still counts as success, while a solver kind that cannot
  // be copied this way is an error.
  EXPECT_EQ(CopyServiceResultsToClasses({}, SolverKind::kRoute, {}, std::ref(copier), *messages), S_FALSE);
  EXPECT_EQ(CopyServiceResultsToClasses(results, SolverKind::kVRP, {}, std::ref(copier), *messages), E_UNEXPECTED);
}

TEST(ServiceResultCopy, AServiceAreaWithoutItsFacilitiesStillGetsPolygonsAndLines) {
  std::vector<Json> results(5, Json::Object());
  // A null value in place of the facilities. Their copy is skipped with one message, without
  // calling the copier, and the other two classes follow.
  results[3] = Json();
  const auto messages = Make<Messages>();
  RecordingCopier copier;
  EXPECT_EQ(CopyServiceResultsToClasses(results, SolverKind::kServiceArea, Units(Units::kMinutes, Units::kMeters),
                                        std::ref(copier), *messages),
            S_OK);
  EXPECT_THAT(copier.copied, ElementsAre(L"SAPolygons", L"SALines"));
  ASSERT_EQ(messages->All().size(), 1u);
  EXPECT_EQ(messages->All()[0].code, 30302);
}

}  // namespace
}  // namespace kovu
