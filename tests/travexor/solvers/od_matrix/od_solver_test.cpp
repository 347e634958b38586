/*
 * Checks the matrix solver without solving a network: how its settings survive being saved and
 * loaded, which values its setters refuse, and which search stages are planned for a given
 * problem. The settings tests reduce a solver to one tuple and compare tuples before and after, so
 * a setting that is lost or changed by mistake shows as a difference. The stage test calls the
 * planning function directly with problem descriptions.
 */
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "tests/support/solving/stream_versions.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"
#include "travexor/solvers/od_matrix/errors.h"
#include "travexor/solvers/od_matrix/runtime/search_stages.h"

namespace kovu::test {
namespace {

// Takes any object, since loading returns no particular type, and requires it to be a matrix
// solver. The order of the tuple matters: one test spells out the expected values by position.
auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZODCostMatrixSolver>(object);
  const ODCostMatrixSettings& od = solver->settings();
  const TimeSettings& time = solver->time();
  return std::tuple(od.TargetCount(), od.Cutoff(), od.output_lines, od.matrix_type, od.populate_lines, time.is_utc,
                    time.time_of_day, time.usage, time.synchronize);
}

// An untouched solver is saved first, then one with changed settings, as a form that drops a value
// would still pass with defaults alone.
TEST(MatrixSolver, KeepsItsSettingsInEveryForm) {
  const auto solver = Make<RZODCostMatrixSolver>();
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), SettingsOf(solver));
  solver->put_DefaultTargetDestinationCount(4);
  solver->put_DefaultCutoff(12.5);
  solver->put_OutputLines(OutputLineType::kNone);
  solver->put_MatrixResultType(ODCostMatrixType::kUpdate);
  solver->put_PopulateODLines(false);
  solver->put_TimeOfDay(3.25);
  solver->put_TimeOfDayIsUTC(true);
  solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), SettingsOf(solver));
  EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), SettingsOf(solver));
  EXPECT_EQ(SettingsOf(FromJson<RZODCostMatrixSolver>(ToJson(solver))), SettingsOf(solver));

  // Version 3 has room for the matrix and line choices but not for the time of day or the
  // synchronization, so 3.25 comes back as 1.0 / 3 and the synchronization as none.
  constexpr DocumentVersion kBeforeTimes = 3;
  ObjectStream stream(SaveObject(solver, kBeforeTimes), kBeforeTimes);
  EXPECT_EQ(SettingsOf(stream.ReadObject()),
            std::tuple(4, 12.5, OutputLineType::kNone, ODCostMatrixType::kUpdate, false, true, 1.0 / 3,
                       TimeOfDayUsage::kNotUsed, DateTimeSynchronizeUsage::kNone));
}

TEST(MatrixSolver, EveryStreamVersionKeepsWhatItHolds) {
  const auto solver = Make<RZODCostMatrixSolver>();
  solver->put_DefaultTargetDestinationCount(4);
  solver->put_MatrixResultType(ODCostMatrixType::kUpdate);
  solver->put_PopulateODLines(false);
  solver->put_TimeOfDay(3.25);
  solver->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime);
  solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  ExpectEveryStreamVersionKeepsWhatItHolds(
      solver,
      [](int16_t version, const SolverStreamVersion&, const PersistentSolver& loaded) {
        const auto& matrix = dynamic_cast<const RZODCostMatrixSolver&>(loaded);
        EXPECT_EQ(matrix.settings().TargetCount(), 4);
        // Comparing with the version checks both sides: the values must be there from version 3
        // on, and must not both appear in an earlier one.
        EXPECT_EQ(matrix.settings().matrix_type == ODCostMatrixType::kUpdate && !matrix.settings().populate_lines,
                  version >= 3);
        EXPECT_EQ(matrix.time().time_of_day == 3.25 && matrix.time().usage == TimeOfDayUsage::kStartTime, version >= 5);
        EXPECT_EQ(matrix.time().synchronize == DateTimeSynchronizeUsage::kMapDateAndTimeOfDay, version >= 6);
      },
      {318, 346, 352, 364, 376, 428});
}

TEST(MatrixSolver, ARefusedValueChangesNothing) {
  const auto solver = Make<RZODCostMatrixSolver>();
  ASSERT_OK(solver->put_DefaultCutoff(12));
  // The cutoff is given as an integer but stored as a double.
  EXPECT_EQ(solver->settings().default_cutoff.Type(), VT_R8);
  // Taken after the accepted cutoff of 12, so a refused -1 must leave 12 in place and not fall
  // back to a default.
  const auto before = SettingsOf(solver);
  EXPECT_EQ(solver->put_DefaultCutoff(-1), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultTargetDestinationCount(-1), E_INVALIDARG);
  EXPECT_EQ(solver->put_DefaultTargetDestinationCount(L"many"), solver_error::kCannotConvertInput);
  EXPECT_EQ(solver->put_OutputLines(OutputLineType::kTrueShape), solver_error::kLineShapeNotSupported);
  EXPECT_EQ(solver->put_MatrixResultType(ODCostMatrixType{3}), E_INVALIDARG);
  EXPECT_EQ(solver->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime), od_error::kEndTimeNotSupported);
  EXPECT_EQ(SettingsOf(solver), before);
}

TEST(SearchStages, FollowTheProblem) {
  using enum od::StagePairs;
  // Fields that a case does not name keep their defaults. The two 300 by 300 cases differ only in
  // the last number, and between 40,000 and 60,000 the plan changes from "BI" to "2P". A split
  // count of 2 adds a first stage toward the first destinations, but not in the case that uses
  // both time and hierarchy, which stays at one stage. Stages are compared in order.
  const std::pair<od::MatrixProblem, std::vector<od::SearchStage>> cases[] = {
      {{.thread_count = 16, .requested_code = L"BI"}, {{L"2P", 8}}},
      {{.thread_count = 3, .uses_time = true, .requested_code = L"RT"}, {{L"RT", 3}}},
      {{.split_count = 2, .uses_time = true, .uses_hierarchy = true}, {{L"CF", 1}}},
      {{.origin_count = 1, .destination_count = 1, .uses_hierarchy = true}, {{L"RT", 1}}},
      {{300, 300, 8, 0, false, true, true, 1, 40'000}, {{L"BI", 2}}},
      {{300, 300, 8, 0, false, true, true, 1, 60'000}, {{L"2P", 8}}},
      {{.thread_count = 2, .split_count = 2}, {{L"R2P", 1, kToFirstDestinations}, {L"2P", 8}}},
      {{.thread_count = 4, .split_count = 2, .uses_hierarchy = true, .has_generated_hierarchy = true},
       {{L"R2P", 1, kToFirstDestinations}, {L"2P", 1, kFromFirstOrigins}, {L"BI", 2, kFromOtherOrigins}}},
  };
  // The pointer difference prints the index of the case that failed.
  for (const auto& each : cases) EXPECT_EQ(od::BuildRuntimeSearchStages(each.first), each.second) << &each - cases;
}

}  // namespace
}  // namespace kovu::test
