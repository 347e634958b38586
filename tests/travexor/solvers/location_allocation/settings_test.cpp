// The solver's settings: their checks, and their three saved forms.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/settings.h"
#include "platform/framework/xml_serialize.h"
#include "tests/support/basics/failures.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/location_allocation/location_allocation_solve.h"
#include "travexor/solvers/location_allocation/location_allocation_solver.h"

namespace kovu::test {
namespace {

using Problem = LocationAllocationProblemType;

// Checks the location-allocation settings where they are set, saved and loaded, and the iteration
// counts that the heuristic draws from user settings. SettingsOf flattens a solver into a tuple,
// so that one comparison shows whether anything changed; an unset cutoff stands in it as -1.0.
// Changed supplies the solver that the save and load tests start from. The last two tests need no
// solver object: they call the functions behind it with a Problem or its sizes.
auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZLocationAllocationSolver>(object);
  const LocationAllocationSettings& s = solver->settings();
  return std::tuple(s.problem_type, s.direction, s.transformation, s.transformation_parameter, s.output_lines,
                    s.facilities_to_locate, s.default_cutoff.HasValue() ? s.default_cutoff.ToDouble() : -1.0,
                    s.target_market_share, s.default_capacity, solver->time().time_of_day, solver->time().usage);
}

// Every value here differs from the default that StartAtTheirDefaults expects, so a member lost in
// saving or loading changes the tuple. A new setting needs a value of that kind too.
Ref<RZLocationAllocationSolver> Changed() {
  const auto solver = Make<RZLocationAllocationSolver>();
  solver->put_ProblemType(Problem::kMaximizeCapacitatedCoverage);
  solver->put_TravelDirection(TravelDirection::kToFacility);
  solver->put_ImpedanceTransformation(ImpedanceTransformation::kPower);
  solver->put_TransformationParameter(-2.0);
  solver->put_OutputLines(OutputLineType::kNone);
  solver->put_NumberFacilitiesToLocate(3);
  solver->put_DefaultCutoff(12.5);
  // The top of the range: 100.0 is accepted, 100.0001 is refused.
  solver->put_TargetMarketSharePercentage(100.0);
  solver->put_DefaultCapacity(7.0);
  solver->put_TimeOfDay(7.5);
  solver->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime);
  return solver;
}

TEST(LocationAllocationSettings, StartAtTheirDefaults) {
  const auto solver = Make<RZLocationAllocationSolver>();
  // The values stand in the order of SettingsOf.
  EXPECT_EQ(SettingsOf(solver), std::tuple(Problem::kMinimizeWeightedImpedance, TravelDirection::kFromFacility,
                                           ImpedanceTransformation::kLinear, 1.0, OutputLineType::kStraight, 1, -1.0,
                                           10.0, 1.0, 1.0 / 3, TimeOfDayUsage::kNotUsed));
  EXPECT_EQ(solver->settings().Parameter(), 1.0);
}

TEST(LocationAllocationSettings, RefuseWhatTheyCannotTake) {
  const auto solver = Make<RZLocationAllocationSolver>();
  EXPECT_EQ(solver->put_ProblemType(static_cast<Problem>(7)), E_INVALIDARG);
  EXPECT_EQ(solver->put_TravelDirection(static_cast<TravelDirection>(2)), E_INVALIDARG);
  EXPECT_EQ(solver->put_ImpedanceTransformation(static_cast<ImpedanceTransformation>(3)), E_INVALIDARG);
  // A real member of the enumeration, unlike the casts above, yet not one this solver takes; it is
  // refused with a code of its own.
  EXPECT_EQ(solver->put_OutputLines(OutputLineType::kTrueShape), MakeHResult(0x8004506E));
  EXPECT_EQ(solver->put_NumberFacilitiesToLocate(0), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultCutoff(0.0), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultCutoff(L"abc"), MakeHResult(0x8004502E));
  EXPECT_EQ(solver->put_TransformationParameter(0.0), MakeHResult(0x800450EA));
  // NaN compares unequal to zero, so a test for zero does not catch it; the different code shows
  // that it is refused separately.
  EXPECT_EQ(solver->put_TransformationParameter(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
  EXPECT_EQ(solver->put_TargetMarketSharePercentage(100.0001), E_INVALIDARG);
  EXPECT_EQ(solver->put_TargetMarketSharePercentage(0.0), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultCapacity(0.0), E_INVALIDARG);
  // A refused call must leave the solver as it was, so after all of them it still equals a new
  // one.
  EXPECT_EQ(SettingsOf(solver), SettingsOf(Make<RZLocationAllocationSolver>()));

  // Text that reads as a number is accepted as that number.
  ASSERT_OK(solver->put_DefaultCutoff(L"15"));
  EXPECT_EQ(solver->settings().default_cutoff.ToDouble(), 15.0);
  // An empty Variant is no error: it removes the cutoff of 15 set just before.
  ASSERT_OK(solver->put_DefaultCutoff(Variant()));
  EXPECT_FALSE(solver->settings().default_cutoff.HasValue());
  ASSERT_OK(solver->put_TransformationParameter(-2.0));
  // The setting keeps its sign, while Parameter() gives the size without it: -2.0 is stored and
  // 2.0 is returned.
  EXPECT_EQ(solver->settings().Parameter(), 2.0);
}

TEST(LocationAllocationSettings, KeepTheirValuesInEveryForm) {
  const auto solver = Changed();
  const auto expected = SettingsOf(solver);
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), expected);
  EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), expected);
  EXPECT_EQ(SettingsOf(FromJson<RZLocationAllocationSolver>(ToJson(Variant(solver)))), expected);
}

TEST(LocationAllocationSettings, ARestoredValueThatASetterRefusesFailsTheLoad) {
  const auto solver = Changed();
  for (const auto& [member, value] : {std::pair(L"numberFacilitiesToLocate", Json(0)),
                                      {L"targetMarketSharePercentage", Json(150.0)},
                                      {L"defaultCapacity", Json(-1.0)},
                                      {L"problemType", Json(L"kovuRZLAPTNoSuchType")}}) {
    // Written afresh for each case, so that a bad member does not linger into the next one.
    Json json = ToJson(Variant(solver));
    json.Set(member, value);
    EXPECT_THROW(FromJson<RZLocationAllocationSolver>(json), HrException) << member;
  }
  // A transformation parameter of zero keeps the one before.
  Json json = ToJson(Variant(solver));
  json.Set(L"transformationParameter", Json(0.0));
  // The result is 1.0, not the -2.0 of Changed, because the document is read into a new solver
  // that still holds its default. The setter refuses a zero with an error; the read passes over
  // it.
  EXPECT_EQ(FromJson<RZLocationAllocationSolver>(json)->settings().transformation_parameter, 1.0);

  // In a stream: the number of facilities, made zero.
  const auto marked = Changed();
  // Four equal bytes look the same in either byte order and are unlikely to occur elsewhere in the
  // stream, so the search finds this member without knowing the layout. As a positive int32_t the
  // number passes the setter.
  marked->put_NumberFacilitiesToLocate(0x5A5A5A5A);
  Bytes bytes = SaveObject(marked);
  const int32_t mark = 0x5A5A5A5A;
  const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&mark),
                              reinterpret_cast<const uint8_t*>(&mark) + sizeof mark);
  // If the mark were not found, the fill below would write past the end of the buffer.
  ASSERT_NE(at, bytes.end());
  // The same four bytes are overwritten, so the length of the stream and the place of all that
  // follows stay as they were.
  std::fill_n(at, sizeof mark, 0);
  EXPECT_THROW(LoadObject(bytes), HrException);
}

TEST(LocationAllocationSettings, DefaultIterationCountsFollowTheProblemsSize) {
  using location_allocation::ProblemType;
  struct Case {
    ProblemType type;
    int32_t facilities;
    int32_t demand_points;
    int32_t iterations;
  };
  // The counts depend on facilities times demand points. For market share, 99 * 101 = 9999 pairs
  // still get 64 iterations and 100 * 100 = 10000 get 8. For capacitated coverage, 4000000 pairs
  // get 32 and 4002000 get 16. The product needs 64 bits: 65536 * 65536 would wrap to zero in 32
  // and pass for a tiny problem.
  const Case kCases[] = {
      {ProblemType::kMinimizeWeightedImpedance, 65536, 65536, 128},
      {ProblemType::kMaximizeMarketShare, 99, 101, 64},
      {ProblemType::kMaximizeMarketShare, 100, 100, 8},
      {ProblemType::kTargetMarketShare, 65536, 65536, 8},  // 2^32 pairs
      {ProblemType::kMaximizeCapacitatedCoverage, 2000, 1000, 64},
      {ProblemType::kMaximizeCapacitatedCoverage, 2000, 2000, 32},
      {ProblemType::kMaximizeCapacitatedCoverage, 2001, 2000, 16},
      {ProblemType::kMaximizeCapacitatedCoverage, 70000, 70000, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.facilities);
    EXPECT_EQ(location_allocation::DefaultIterationCount(c.type, c.facilities, c.demand_points), c.iterations);
  }
}

TEST(LocationAllocationSettings, HeuristicReadsTheUserSettingsWithTheirBounds) {
  using location_allocation::ProblemType;
  struct Case {
    ProblemType type;
    const wchar_t* name;
    int32_t value;
    int32_t iterations;
  };
  // The coverage and attendance problems raise a value below 8 to 8, as 7 becomes 8 while 9 stays.
  // The two market share problems accept anything from 1 up, so 3 stays and -2 becomes 1.
  const Case kCases[] = {
      {ProblemType::kMinimizeWeightedImpedance, L"MinimizeWeightedImpedanceIterations", 20, 20},
      {ProblemType::kMaximizeCoverage, L"MaximizeCoverageIterations", 3, 8},
      {ProblemType::kMaximizeCoverageMinimizeFacilities, L"MinimizeFacilitiesIterations", -5, 8},
      {ProblemType::kMaximizeAttendance, L"MaximizeAttendanceIterations", 9, 9},
      {ProblemType::kMaximizeAttendance, L"MaximizeAttendanceIterations", 7, 8},
      {ProblemType::kMaximizeMarketShare, L"MaximizeMarketShareIterations", 0, 1},
      {ProblemType::kTargetMarketShare, L"TargetMarketShareIterations", 3, 3},
      {ProblemType::kTargetMarketShare, L"TargetMarketShareIterations", -2, 1},
      {ProblemType::kMaximizeCapacitatedCoverage, L"CapacitatedCoveringIterations", 5, 5},
  };
  location_allocation::Problem problem;
  problem.facilities.resize(12);
  problem.demand_points.resize(40);
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    problem.type = c.type;
    const int32_t fallback = location_allocation::DefaultIterationCount(c.type, 12, 40);
    // Read before the setting is made, this must give the default. Where a name comes twice in the
    // table, it also shows that the value of the case before is gone.
    EXPECT_EQ(la::ReadHeuristicSettings(problem).iterations, fallback);
    const ScopedSetting setting(settings_key::kLASolver, c.name, c.value);
    EXPECT_EQ(la::ReadHeuristicSettings(problem).iterations, c.iterations);
  }

  problem.type = ProblemType::kMinimizeWeightedImpedance;
  // Taken before the two settings below exist; the later reads pick those up.
  const location_allocation::SolveSettings defaults = la::ReadHeuristicSettings(problem);
  EXPECT_EQ(defaults.grasp.elite_pool_size, 8);
  EXPECT_EQ(defaults.grasp.grasp_cutoff, std::nullopt);
  // A cutoff of -1 is a cutoff, not the default: every p above 20 takes random starts.
  const ScopedSetting cutoff(settings_key::kLASolver, L"GRASPCutoff", -1);
  const ScopedSetting pool(settings_key::kLASolver, L"ElitePoolSize", 2);
  EXPECT_EQ(la::ReadHeuristicSettings(problem).grasp.grasp_cutoff, -1);

  // A pool below 4 holds 4.
  problem.facilities_to_locate = 3;
  problem.reached.resize(40);
  for (int32_t d = 0; d < 40; ++d) {
    // A fixed pattern in place of random draws: every facility reaches every demand point at a
    // cost from 1 to 11. For d = 2 and f = 3, (14 + 15) % 11 = 7 gives a cost of 8.
    for (int32_t f = 0; f < 12; ++f) problem.reached[d].push_back({f, 1.0 + (d * 7 + f * 5) % 11});
  }
  // Built once the problem has its costs and its number of facilities to locate.
  location_allocation::Model model(problem);
  const location_allocation::Solution solution =
      location_allocation::SolveProblem(model, nullptr, la::ReadHeuristicSettings(problem));
  EXPECT_EQ(solution.statistics.pool_size, 4);
  // The default for this problem type; the 20 set in the first case of the loop no longer applies.
  EXPECT_EQ(solution.iterations, 128);
}

}  // namespace
}  // namespace kovu::test
