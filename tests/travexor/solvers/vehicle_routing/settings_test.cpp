// The solver's settings: their checks, and their three saved forms.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "tests/support/basics/failures.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

namespace kovu::test {
namespace {

// Checks that the solver's settings start at fixed defaults, refuse bad values without changing,
// and come back the same from the object stream, XML and JSON. SettingsOf gathers the compared
// settings into one tuple, so a single EXPECT_EQ covers them, and a new setting is compared only
// once it is added there. Changed supplies a solver away from its defaults for the saving and
// loading tests. The route context flag and the accumulated attributes stay outside the tuple and
// have tests of their own.
auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZVRPSolver>(object);
  const VRPSettings& s = solver->settings();
  return std::tuple(s.internal_matrix, s.time_field_units, s.distance_field_units, s.default_date,
                    s.time_window_penalty, s.excess_transit_penalty, s.route_zone_penalty, s.output_lines,
                    s.spatially_cluster, solver->time().input_fields_are_utc);
}

// Each value set here differs from the default that StartAtTheirDefaults expects, so a saved form
// that loses one of them shows as a mismatch.
Ref<RZVRPSolver> Changed() {
  const auto solver = Make<RZVRPSolver>();
  solver->put_InternalODCostMatrixType(ODCostMatrixType::kUpdate);
  solver->put_TimeFieldUnits(Units::kSeconds);
  solver->put_DistanceFieldUnits(Units::kKilometers);
  solver->put_DefaultDate(46000.75);
  solver->put_TimeWindowViolationPenaltyFactor(10);
  solver->put_ExcessTransitTimePenaltyFactor(0);
  solver->put_OutputLines(OutputLineType::kStraight);
  solver->put_SpatiallyClusterOrders(false);
  solver->put_InputDateTimeFieldsAreUTC(true);
  return solver;
}

TEST(VRPSettings, StartAtTheirDefaults) {
  EXPECT_EQ(SettingsOf(Make<RZVRPSolver>()),
            std::tuple(ODCostMatrixType::kFull, Units::kMinutes, Units::kMiles, 0.0, 1.0, 1.0, 4.0,
                       OutputLineType::kTrueShapeWithMeasure, true, false));
}

TEST(VRPSettings, RefuseWhatTheyCannotTakeAndKeepTheValueBefore) {
  const auto solver = Make<RZVRPSolver>();
  EXPECT_EQ(solver->put_TimeFieldUnits(Units::kMeters), MakeHResult(0x800450C9));
  EXPECT_EQ(solver->put_DistanceFieldUnits(Units::kHours), MakeHResult(0x800450CA));
  EXPECT_EQ(solver->put_DistanceFieldUnits(Units::kDecimalDegrees), MakeHResult(0x800450CA));
  // Days 8 and 20000 count as too early although 7 is taken; 2958466, the day after 31 December
  // 9999, gets a code of its own.
  EXPECT_EQ(solver->put_DefaultDate(8), MakeHResult(0x800450CE));
  EXPECT_EQ(solver->put_DefaultDate(-1), MakeHResult(0x800450CE));
  EXPECT_EQ(solver->put_DefaultDate(20000), MakeHResult(0x800450CE));
  EXPECT_EQ(solver->put_DefaultDate(2958466), MakeHResult(0x800450CF));
  EXPECT_EQ(solver->put_TimeWindowViolationPenaltyFactor(-0.5), MakeHResult(0x800450D8));
  EXPECT_EQ(solver->put_TimeWindowViolationPenaltyFactor(2e9), MakeHResult(0x800450D9));
  EXPECT_EQ(solver->put_ExcessTransitTimePenaltyFactor(-1), MakeHResult(0x800450DE));
  EXPECT_EQ(solver->put_ExcessTransitTimePenaltyFactor(1e10), MakeHResult(0x800450DF));
  EXPECT_EQ(solver->put_OutputLines(static_cast<OutputLineType>(4)), E_INVALIDARG);
  EXPECT_EQ(solver->put_InternalODCostMatrixType(static_cast<ODCostMatrixType>(3)), E_INVALIDARG);
  // Equality with an untouched solver shows that no refused call above stored its value first.
  EXPECT_EQ(SettingsOf(solver), SettingsOf(Make<RZVRPSolver>()));
}

TEST(VRPSettings, ADefaultDateKeepsItsWholeDayOnly) {
  const auto solver = Make<RZVRPSolver>();
  // The fraction is cut, not rounded: 46000.75 gives 46000, not 46001, and 7.5 passes as 7 though
  // 8 is refused.
  ASSERT_OK(solver->put_DefaultDate(7.5));
  EXPECT_EQ(solver->settings().default_date, 7);
  ASSERT_OK(solver->put_DefaultDate(46000.75));
  EXPECT_EQ(solver->settings().default_date, 46000);
}

TEST(VRPSettings, KeepTheirValuesInEveryForm) {
  const auto solver = Changed();
  const auto expected = SettingsOf(solver);
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), expected);
  EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), expected);
  EXPECT_EQ(SettingsOf(FromJson<RZVRPSolver>(ToJson(Variant(solver)))), expected);
}

TEST(VRPSettings, TheInternalRouteContextIsAskedForOneSolveOnly) {
  const auto solver = Changed();
  ASSERT_OK(solver->put_GenerateInternalRouteContext(true));
  // The flag was on when the solver was saved, so false here means that the object stream does not
  // carry it over.
  EXPECT_FALSE(Require<RZVRPSolver>(LoadObject(SaveObject(solver)))->settings().generate_internal_route_context);
}

TEST(VRPSettings, AnUnknownUnitFailsTheLoad) {
  Json json = ToJson(Variant(Changed()));
  // Only this value of an otherwise loadable document is replaced, so the throw comes from it: the
  // load does not fall back to the default minutes.
  json.Set(L"timeFieldUnits", Json(L"kovuRZUMeters"));
  EXPECT_THROW(FromJson<RZVRPSolver>(json), HrException);
}

TEST(VRPSettings, OneAccumulatedAttributeAtMost) {
  const auto solver = Make<RZVRPSolver>();
  EXPECT_EQ(solver->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Meters", L"Feet"})),
            MakeHResult(0x800450CC));
  ASSERT_OK(solver->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Meters"})));
}

}  // namespace
}  // namespace kovu::test
