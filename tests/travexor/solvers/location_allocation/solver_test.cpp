// Location-allocation solves on drawn streets whose blocks take a minute each.

#include <filesystem>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/database_file_links.h"
#include "tests/support/basics/failures.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/two_zones.h"
#include "tests/support/solving/unwritable_search_logs.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/location_allocation/location_allocation_log.h"
#include "travexor/solvers/location_allocation/location_allocation_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;
using Problem = LocationAllocationProblemType;

// The network is built on the first call and shared by every test that asks for it, so tests leave
// it unchanged and put their own facilities, demand points and barriers into their own analysis.
// Neighbouring letters are a minute apart, which makes A to E four minutes.
const TestNetwork& Town() {
  static const TestNetwork town = Streets("A---B---C---D---E").Build();
  return town;
}

// An analysis on the street, described by two strings in which each letter becomes one row. Rows
// are numbered from 1 in the order of the letters: in "ACE" the facility at C is row 2, and that
// is the number found in FacilityID. A repeated letter gives several rows at the same place, and
// an empty string gives a class without rows.
class LocationAllocation : public Analysis {
 public:
  LocationAllocation(std::string_view facilities, std::string_view demand)
      : Analysis(Town().network(), Make<RZLocationAllocationSolver>()) {
    Place(facilities, demand);
  }
  /// With its classes kept in a workspace.
  LocationAllocation(Workspace& workspace, std::string_view facilities, std::string_view demand)
      : Analysis(Town().network(), Make<RZLocationAllocationSolver>(), workspace) {
    Place(facilities, demand);
  }

  void Place(std::string_view facilities, std::string_view demand) {
    // The first element fixes the type of the list, and the braces of the second are converted to
    // it. Each pair names a class and the letters placed in it.
    for (const auto& [name, letters] : {std::pair(L"Facilities", facilities), {L"DemandPoints", demand}}) {
      // The letter becomes the Name as well, so that expected messages and line names such as "C -
      // A" can be written from the strings alone.
      for (const char letter : letters) AddPlace(name, Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
  }

  // The arrow reaches the settings of the solver while the dot reaches the analysis, so
  // la->put_ProblemType(...) and la.Solve() act on different objects. Through a pointer to this
  // class the settings need (*la)->.
  RZLocationAllocationSolver* operator->() const { return settings<RZLocationAllocationSolver>(); }
};

// From C the five demand points cost 2 + 1 + 0 + 1 + 2 = 6 minutes; from A or E they would cost 0
// + 1 + 2 + 3 + 4 = 10. One facility is located, as the number to locate is left at its default.
TEST(LocationAllocationSolver, ChoosesTheMedianOfAStreet) {
  LocationAllocation la("ACE", "ABCDE");
  la.Accumulate({L"Meters"});
  ASSERT_OK(la.Solve());
  // The solve writes type 3 on a candidate that it chose and leaves the others at 0. Tests further
  // down set 1 for a required facility and 2 for a competitor.
  EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"FacilityType"), ElementsAre(0, 3, 0));
  EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"DemandCount"), ElementsAre(0, 5, 0));
  EXPECT_THAT(la.Column<double>(L"Facilities", L"Total_Minutes"), AreNear({0, 6, 0}));
  EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), ElementsAre(2, 2, 2, 2, 2));
  EXPECT_THAT(la.Column<std::wstring>(L"LALines", L"Name"),
              ElementsAre(L"C - A", L"C - B", L"C - C", L"C - D", L"C - E"));
  EXPECT_THAT(la.Column<double>(L"LALines", L"Total_Minutes"), AreNear({2, 1, 0, 1, 2}));
  // The accumulated length from C to itself is 0, not missing.
  const std::vector<double> meters = la.Column<double>(L"LALines", L"Total_Meters");
  ASSERT_EQ(meters.size(), 5);
  // Without this check the comparison below would also hold if every length were 0.
  EXPECT_GT(meters[1], 0);
  // The length of a block is taken from the answer itself, from the line C - B, so the test does
  // not depend on the scale of the drawing.
  EXPECT_THAT(meters, AreNear({2 * meters[1], meters[1], 0, meters[1], 2 * meters[1]}));
}

TEST(LocationAllocationSolver, TellsItsProgressorWhenItTurnsFromTheCostMatrixToTheProblem) {
  std::vector<std::wstring> texts;
  const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
    // The callback may run many times under one text, so only a text that differs from the last
    // one is recorded.
    if (texts.empty() || texts.back() != state.message) texts.push_back(state.message);
  });
  const auto cancel = Make<TrackCancel>(progressor);
  LocationAllocation la("ACE", "ABCDE");
  ASSERT_OK(la.Solve(cancel.get()));
  // The inner cost matrix shows texts of its own, so only the presence of this one is asked for
  // and not the whole list.
  EXPECT_THAT(texts, testing::Contains(L"Editing OD Cost Matrix values for use in Location-Allocation problem type."));
}

/// What a progressor showed after the cost matrix: each text with the position and the maximum that it came to, a new
/// entry whenever the text changes or its steps start over.
using Shown = std::vector<std::tuple<std::wstring, int64_t, int64_t>>;

TEST(LocationAllocationSolver, ShowsEachSearchOfItsHeuristicOnTheProgressor) {
  const std::wstring kLocating = L"Locating Facilities";
  const std::wstring kEstimating = L"Estimating number of Facilities needed to cover Demand Points";
  auto refining = [](int pass) {
    return L"Refining number of Facilities needed to cover Demand Points (iteration " + std::to_wstring(pass) + L")";
  };
  struct Case {
    Problem type;
    Shown shown;
  };
  // Each iteration of a search is a step; the coverage types locate a single facility without iterations.
  // Coverage, within a minute of B and D: the bisection tries 3, 1 and 2; the refinement covers all with 2, then
  // fails with 1 at 32, 64 and 128 iterations. Target share, with a competitor at C that keeps 99 percent out of
  // reach: the bisection tries 2, 3 and 4; a second one, from 2, finds no fewer than 4 for the best share seen; the
  // refinement takes all 4 (a single iteration), doubles its iterations on 3 up to 64, and takes all 4 again.
  const Case kCases[] = {
      {Problem::kMinimizeWeightedImpedance, {{kLocating, 128, 128}}},
      {Problem::kMaximizeCoverage, {{kLocating, 128, 128}}},
      {Problem::kMaximizeCoverageMinimizeFacilities,
       {{kEstimating, 3, 3}, {refining(1), 32, 32}, {refining(2), 0, 32}, {refining(3), 0, 64}, {refining(4), 0, 128}}},
      {Problem::kMaximizeAttendance, {{kLocating, 128, 128}}},
      {Problem::kMaximizeMarketShare, {{kLocating, 64, 64}}},
      {Problem::kTargetMarketShare,
       {{kEstimating, 2, 2},
        {kEstimating, 1, 1},
        {refining(1), 1, 8},
        {refining(2), 8, 8},
        {refining(3), 16, 16},
        {refining(4), 32, 32},
        {refining(5), 64, 64},
        {refining(6), 1, 64}}},
      {Problem::kMaximizeCapacitatedCoverage, {{kLocating, 64, 64}}},
  };
  // Each type is solved with its own analysis and progressor, since the expected entries count
  // steps from the start of a solve.
  for (const Case& test : kCases) {
    SCOPED_TRACE(static_cast<int>(test.type));
    // Stays without a value until the text that ends the cost matrix arrives. That tells a solve
    // that never got there, which the assertion after the solve catches, from one that showed
    // nothing afterwards.
    std::optional<Shown> shown;
    bool visible = true;
    const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
      // Updated before the early returns below, so that after the solve it holds what the very
      // last state said, whatever the phase.
      visible = state.visible;
      if (!shown) {
        if (state.message == L"Editing OD Cost Matrix values for use in Location-Allocation problem type.")
          shown.emplace();
        // This drops the steps of the cost matrix and also the state that carries the dividing
        // text itself, so the record starts with the next one.
        return;
      }
      // A new text comes before the range of its steps.
      if (shown->empty() || std::get<0>(shown->back()) != state.message) {
        shown->emplace_back(state.message, 0, 0);
        // The position and maximum in this state may still be those of the former text. Recording
        // them would leave a wrong entry for a text under which no step follows, and would make
        // the first real position look like a restart.
        return;
      }
      // A position below the recorded one means that the steps began again under the same text.
      // The two bisections of the target share show this: the first ends at 2 of 2, the next
      // position is lower, and a second entry opens that ends at 1 of 1.
      if (state.position < std::get<1>(shown->back())) shown->emplace_back();
      // Each later state overwrites the entry, so what remains is the last position and maximum
      // reached. The entry just opened above is filled here too.
      shown->back() = {state.message, state.position, state.maximum};
    });
    const auto cancel = Make<TrackCancel>(progressor);
    LocationAllocation la("ABCDE", "ABCDEDCBA");
    la->put_ProblemType(test.type);
    la->put_NumberFacilitiesToLocate(2);
    // Within 2.5 minutes C alone would reach the whole street, and there would be nothing to
    // search for. Within one minute B covers A, B and C, and D covers C, D and E, so two
    // facilities are the fewest.
    la->put_DefaultCutoff(test.type == Problem::kMaximizeCoverageMinimizeFacilities ? 1.0 : 2.5);
    la->put_DefaultCapacity(3.0);
    if (test.type == Problem::kTargetMarketShare) {
      la->put_TargetMarketSharePercentage(99.0);
      // Facility 3 of "ABCDE" is the one at C. It has to be edited before the solve, because a
      // competitor takes part in the problem as it is read.
      la.Edit(L"Facilities", 3, {{L"FacilityType", 2}});
    }
    ASSERT_OK(la.Solve(cancel.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, test.shown);
    // The progressor must end hidden for every problem type.
    EXPECT_FALSE(visible);
  }
}

/// Everything a solve wrote.
auto Written(const Analysis& la) {
  // The order matters to the cancel test below, which takes the facility types out by position 0
  // and builds its emptied answer field by field in this same order.
  return std::tuple(
      la.Column<int32_t>(L"Facilities", L"FacilityType"), la.Column<double>(L"Facilities", L"DemandWeight"),
      la.Column<int32_t>(L"DemandPoints", L"FacilityID"), la.Column<double>(L"DemandPoints", L"AllocatedWeight"),
      la.Column<std::wstring>(L"LALines", L"Name"), la.Column<double>(L"LALines", L"TotalWeighted_Minutes"));
}

TEST(LocationAllocationSolver, SolvesAfterAnotherTypeAsAFreshSolverWould) {
  const Problem kTypes[] = {Problem::kMaximizeCapacitatedCoverage,
                            Problem::kMaximizeAttendance,
                            Problem::kMaximizeCoverage,
                            Problem::kMinimizeWeightedImpedance,
                            Problem::kMaximizeCoverageMinimizeFacilities,
                            Problem::kMaximizeMarketShare,
                            Problem::kTargetMarketShare,
                            Problem::kMinimizeWeightedImpedance};
  // This analysis lives through all the types, so both the solver's own state and the rows carry
  // over from one solve to the next. Its facilities still hold the types that the earlier solve
  // wrote, and these must not steer the following one.
  LocationAllocation reused("ABCDE", "ABCDEDCBA");
  for (const Problem type : kTypes) {
    SCOPED_TRACE(static_cast<int>(type));
    LocationAllocation fresh("ABCDE", "ABCDEDCBA");
    // Both get exactly the same settings on every pass, including a capacity and a cutoff that not
    // every type uses. Any difference in the answers therefore comes from what the reused analysis
    // solved before.
    for (LocationAllocation* la : {&reused, &fresh}) {
      (*la)->put_ProblemType(type);
      (*la)->put_NumberFacilitiesToLocate(2);
      (*la)->put_DefaultCutoff(2.5);
      (*la)->put_DefaultCapacity(3.0);
      ASSERT_OK(la->Solve());
    }
    EXPECT_EQ(Written(reused), Written(fresh));
    // The fresh analysis is solved once more with nothing changed: a second solve of the same
    // type, over rows that already hold an answer, has to repeat that answer.
    ASSERT_OK(fresh.Solve());
    EXPECT_EQ(Written(reused), Written(fresh));
  }
}

// The inner cost matrix and the heuristic poll many times. A cancelled solve leaves the answer of the solve before, as
// it was, or none of either: no row of its own half-written answer.
TEST(LocationAllocationSolver, EndsACancelledSolveWithAnAbortAndWithoutHalfAnAnswer) {
  LocationAllocation la("ABCDE", "ABCDEDCBA");
  la->put_NumberFacilitiesToLocate(2);
  ASSERT_OK(la.Solve());
  // Taken before any cancel, as the state that each cancelled solve may leave behind untouched.
  const auto earlier = Written(la);
  // What the five facilities and nine demand points hold once an answer has been cleared: the
  // facility types stay, demand weights are 0, FacilityID and AllocatedWeight are -1, and there
  // are no lines. The empty vectors spell out their types so that the tuple can be compared with
  // the one from Written.
  const auto none = std::tuple(std::get<0>(earlier), std::vector<double>(5, 0), std::vector<int32_t>(9, -1),
                               std::vector<double>(9, -1), std::vector<std::wstring>{}, std::vector<double>{});
  EXPECT_GT(la.CancelAtEachPoll([&] {
    const auto written = Written(la);
    // Either state is right after a cancel, depending on how far the solve had come, and anything
    // between the two is not. A mixture, such as cleared demand points beside the old lines,
    // equals neither tuple.
    EXPECT_TRUE(written == earlier || written == none);
  }),
            23);
  // Whatever the cancelled solves passed through, the rows must finish with the first answer and
  // not merely cleared.
  EXPECT_EQ(Written(la), earlier);
}

// Every field of the lines, the demand points and the facilities, on both paths, in memory for problems that write
// their answer in different ways and in a workspace: a first solve's cancel leaves them as they were, a later one's as
// they were or emptied of the earlier answer, its chosen facilities' types kept. Nothing polls once the facilities are
// located, so that a cancel given then leaves the whole answer, as though it came after the solve.
TEST(LocationAllocationSolver, ACancelAtAnyPollWritesTheWholeAnswerOrNone) {
  // The heuristic shows its progress while it locates the facilities, and hides it when it is done.
  const auto located = [shown = false](const StepProgressor::State& state) mutable {
    // The flag lives in the lambda. As the lambda is mutable but kept in a const variable, it can
    // only be called through copies, so each user starts with the flag at false.
    for (const std::wstring_view locating : {L"Locating Facilities", L"Estimating number of", L"Refining number of"}) {
      // The flag stays set once a matching text was visible. Only the beginning is compared, since
      // the longer texts go on, some of them with the number of the iteration.
      shown |= state.visible && state.message.starts_with(locating);
    }
    // True once the progressor is hidden after having shown a search. A progressor that is hidden
    // before that, as around the cost matrix, does not count.
    return shown && !state.visible;
  };
  const std::vector<std::wstring> classes{L"LALines", L"DemandPoints", L"Facilities"};
  // Used for the analysis under test and for the twin it is compared with, so that the two differ
  // in nothing but what was solved. It edits rows by number, so the places must exist before it is
  // called.
  const auto prepare = [](LocationAllocation& la, SolvePath path, Problem type) {
    la.UsePath(path);
    la->put_ProblemType(type);
    la->put_NumberFacilitiesToLocate(2);
    la->put_DefaultCutoff(2.5);
    if (type == Problem::kTargetMarketShare) {
      la->put_TargetMarketSharePercentage(99.0);
      la.Edit(L"Facilities", 3, {{L"FacilityType", 2}});
    }
  };
  struct Case {
    Problem type;
    bool stored;
  };
  const TemporaryFolder folder;
  int stores = 0;
  for (const SolvePath path : kBothPaths) {
    for (const Case test : {Case{Problem::kMinimizeWeightedImpedance, false}, Case{Problem::kTargetMarketShare, false},
                            Case{Problem::kMinimizeWeightedImpedance, true}}) {
      SCOPED_TRACE(testing::Message() << path << " " << static_cast<int>(test.type)
                                      << (test.stored ? ", stored" : ", in memory"));
      // Called twice in each case. The stored variant takes a new number for its file name each
      // time, so no two analyses ever share a workspace.
      const auto make = [&] {
        if (!test.stored) return std::make_unique<LocationAllocation>("ABCDE", "ABCDEDCBA");
        const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / (std::to_string(++stores) + ".lms")));
        return std::make_unique<LocationAllocation>(*workspace, "ABCDE", "ABCDEDCBA");
      };
      const auto made = make();
      LocationAllocation& la = *made;
      prepare(la, path, test.type);
      // The classes hold no answer yet, so a cancelled first solve has only one thing to leave:
      // the rows as they were placed.
      const auto first = la.ExpectEachCancelBeforeOrWhole(classes);
      EXPECT_GT(first.before, 23);
      // If the answer had no lines, whole and none would look alike in that class and the checks
      // on it would prove little.
      ASSERT_FALSE(la.Rows(L"LALines").empty());
      // Kept for the last check, which sets the number to locate back to 2 and expects this same
      // answer again.
      const auto answer = la.StatesOf(classes);
      // Emptied of the first answer, the facilities keep the types that it gave them.
      const auto cleared = make();
      // The twin is never solved. With the settings applied and the types copied over, it shows
      // what the classes look like once the first answer is gone.
      prepare(*cleared, path, test.type);
      for (const Ref<Row>& row : la.Rows(L"Facilities")) {
        // Row numbers agree between the two analyses because both were placed from the same
        // strings in the same order.
        cleared->Edit(L"Facilities", row->Id32(), {{L"FacilityType", row->Int(row->FindField(L"FacilityType"))}});
      }
      const auto none = cleared->StatesOf(classes);
      // Asking for one facility where the first solve located two lets rows left from the old
      // answer be told from rows of the new one, for the types whose answer depends on that
      // number.
      la->put_NumberFacilitiesToLocate(1);
      const auto next = la.ExpectEachCancelBeforeOrWhole(classes, &none);
      // Enough cancels must have come after the old answer was cleared; otherwise the emptied
      // state would hardly have been tested.
      EXPECT_GT(next.cleared, 23);
      // The settings must be those of the first solve again, because the states are compared with
      // the answer saved from it.
      la->put_NumberFacilitiesToLocate(2);
      la.ExpectACancelTooLateToHeed(classes, answer, located);
    }
  }
}

TEST(LocationAllocationSolver, ReportsRefusedRowsAndImpossibleRequests) {
  LocationAllocation la("ACE", "ABCDE");
  // Row 2 is the demand point at B. A weight of zero is refused with a message, but the solve goes
  // on without the row, as invalid locations are ignored unless the setting says otherwise.
  la.Edit(L"DemandPoints", 2, {{L"Weight", 0.0}});
  ASSERT_OK(la.Solve());
  EXPECT_EQ(la.CountMessages(L"Demand Points (Name = \"B\") has a weight that is less than or equal to zero."), 1);
  // B is left at -1 while the rest still goes to C, facility 2.
  EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), ElementsAre(2, -1, 2, 2, 2));

  // The same zero weight now stops the solve instead of being passed over.
  la->put_IgnoreInvalidLocations(false);
  EXPECT_EQ(la.Solve(), E_FAIL);
  // The weight is put right first, so that the next failure can come only from asking for four
  // facilities where three exist.
  la.Edit(L"DemandPoints", 2, {{L"Weight", 1.0}});
  la->put_NumberFacilitiesToLocate(4);
  EXPECT_EQ(la.Solve(), E_FAIL);
  EXPECT_EQ(la.CountMessages(L"The number of Facilities to locate exceeds the valid Facilities count."), 1);
  // One facility is possible again, which leaves the missing cutoff as the only fault.
  la->put_NumberFacilitiesToLocate(1);
  la->put_ProblemType(Problem::kMaximizeCoverage);
  const std::wstring kCutoffRequired =
      L"A default cutoff is required, or a cutoff must be present for every entry in \"Demand Points\".";
  EXPECT_EQ(la.Solve(), E_FAIL);
  EXPECT_EQ(la.CountMessages(kCutoffRequired), 1);
  // However large the cutoff of one, the others still have none.
  la.Edit(L"DemandPoints", 1, {{L"Cutoff_Minutes", std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(la.Solve(), E_FAIL);
  // The count is still 1 after a second failing solve, so the check relies on the messages being
  // those of the latest solve alone.
  EXPECT_EQ(la.CountMessages(kCutoffRequired), 1);
}

TEST(LocationAllocationSolver, TellsOfEveryFaultOfItsInputsBeforeItHalts) {
  const std::wstring kTooMany = L"The number of Facilities to locate exceeds the valid Facilities count.";
  const std::wstring kCutoff =
      L"A default cutoff is required, or a cutoff must be present for every entry in \"Demand Points\".";
  const std::wstring kFacility = L"Facilities (Name = \"A\") has a weight that is less than or equal to zero.";
  const std::wstring kDemand = L"Demand Points (Name = \"B\") has a weight that is less than or equal to zero.";
  // The setting changes only how severe the messages about refused rows are. The solve fails both
  // ways, because the request for three of two facilities and the missing cutoff are errors in
  // themselves.
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore);
    LocationAllocation la("AC", "BD");
    la->put_IgnoreInvalidLocations(ignore);
    la->put_ProblemType(Problem::kMaximizeCoverage);
    la->put_NumberFacilitiesToLocate(3);
    la.Edit(L"Facilities", 1, {{L"Weight", 0.0}});
    la.Edit(L"DemandPoints", 1, {{L"Weight", 0.0}});
    EXPECT_EQ(la.Solve(), E_FAIL);
    std::vector<std::pair<Severity, std::wstring>> told;
    // Nothing is filtered out here, not even informative messages: the four below must be all that
    // the solve says, in that order.
    for (const GPMessage& message : la.messages().All()) told.emplace_back(message.severity, message.text);
    // The refused rows, the demand points' first, stand between the requests that cannot be met and the cutoff.
    const Severity rows = ignore ? Severity::kWarning : Severity::kError;
    EXPECT_THAT(told, ElementsAre(std::pair(Severity::kError, kTooMany), std::pair(rows, kDemand),
                                  std::pair(rows, kFacility), std::pair(Severity::kError, kCutoff)));
  }
}

TEST(LocationAllocationSolver, LeavesOutTheRowsWhoseValuesItsProblemTypeCannotTake) {
  // One value written to one field of the row at C, with the problem type under which that value
  // is refused and the message it brings. The capacity, for example, is tried with the type that
  // works with capacities.
  struct Case {
    std::string_view name;
    Problem type;
    std::wstring_view table;
    std::wstring_view field;
    Variant value;
    std::wstring message;
  };
  const Case cases[] = {
      // Locating gave up on it, whatever its location fields still hold.
      {"a facility that is unlocated", Problem::kMinimizeWeightedImpedance, L"Facilities", L"Status", 1,
       L"Location \"C\" in \"Facilities\" is unlocated."},
      {"a demand point that is unlocated", Problem::kMinimizeWeightedImpedance, L"DemandPoints", L"Status", 1,
       L"Location \"C\" in \"Demand Points\" is unlocated."},
      {"a facility without weight", Problem::kMinimizeWeightedImpedance, L"Facilities", L"Weight", 0.0,
       L"Facilities (Name = \"C\") has a weight that is less than or equal to zero."},
      {"a competitor", Problem::kMinimizeWeightedImpedance, L"Facilities", L"FacilityType", 2,
       L"Facilities (Name = \"C\") has a facility type of competitor and was excluded from the problem."},
      {"a facility without capacity", Problem::kMaximizeCapacitatedCoverage, L"Facilities", L"Capacity", 0.0,
       L"Facilities (Name = \"C\") has a capacity that is less than or equal to zero."},
      {"an unknown transformation", Problem::kMinimizeWeightedImpedance, L"DemandPoints", L"ImpedanceTransformation", 3,
       L"Demand Points (Name = \"C\") has an invalid impedance transformation type."},
      {"a transformation parameter of zero", Problem::kMinimizeWeightedImpedance, L"DemandPoints",
       L"ImpedanceParameter", 0.0,
       L"Demand Points (Name = \"C\") has an invalid impedance transformation parameter of zero."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LocationAllocation la("ACE", "ABCDE");
    la->put_ProblemType(test.type);
    // Ten minutes is more than the four from end to end, so no row drops out because of the
    // cutoff.
    la->put_DefaultCutoff(10.0);
    const bool of_facilities = test.table == L"Facilities";
    // C is the median: without it the solve chooses another facility; demand at C is left unallocated.
    la.Edit(test.table, of_facilities ? 2 : 3, {{test.field, test.value}});
    ASSERT_OK(la.Solve());
    EXPECT_EQ(la.CountMessages(test.message), 1);
    if (of_facilities) {
      // Index 1 is the facility at C. With it gone, A and E tie at 10 minutes, so the check says
      // only that C was not chosen and not which of the others was.
      EXPECT_NE(la.Column<int32_t>(L"Facilities", L"FacilityType")[1], 3);
      EXPECT_NE(la.Column<int32_t>(L"DemandPoints", L"FacilityID")[2], 2);
    } else {
      // The facility at C still wins for the remaining four: 2 + 1 + 1 + 2 = 6 minutes, against 0
      // + 1 + 3 + 4 = 8 from either end.
      EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), ElementsAre(2, 2, -1, 2, 2));
    }
  }
}

TEST(LocationAllocationSolver, TellsOfWhatItsProblemTypeAndCutoffsLeaveOut) {
  struct Case {
    std::string_view name;
    std::string_view facilities;
    std::string_view demand;
    std::function<void(LocationAllocation&)> set;
    HRESULT result;
    Severity severity;
    std::wstring message;
  };
  const std::wstring none_within =
      L"No entries in \"Demand Points\" could reach any entry in \"Facilities\", possibly due "
      L"to the presence of a cutoff.";
  const Case cases[] = {
      {"two required facilities, one to locate", "ACE", "ABCDE",
       [](LocationAllocation& la) {
         // Rows 1 and 3 are A and E. Two required facilities cannot fit into the single one to be
         // located by default, although three candidates are valid.
         la.Edit(L"Facilities", 1, {{L"FacilityType", 1}});
         la.Edit(L"Facilities", 3, {{L"FacilityType", 1}});
       },
       E_FAIL, Severity::kError, L"The number of required Facilities exceeds the number of Facilities to locate."},
      {"groups in a market share", "ACE", "ABCDE",
       [](LocationAllocation& la) {
         // Groups on A and B are merely passed over: the solve succeeds and warns once, not once
         // for each grouped row.
         la->put_ProblemType(Problem::kMaximizeMarketShare);
         la->put_DefaultCutoff(10.0);
         la.Edit(L"DemandPoints", 1, {{L"GroupName", std::wstring(L"G")}});
         la.Edit(L"DemandPoints", 2, {{L"GroupName", std::wstring(L"G")}});
       },
       S_OK, Severity::kWarning,
       L"Demand groups are not used when solving a target marketshare problem or a market share maximization problem."},
      {"every demand point beyond the cutoff", "A", "CDE",
       [](LocationAllocation& la) {
         // The nearest demand point, C, lies two minutes from the facility at A, beyond the 1.5
         // allowed. Having nothing to allocate still counts as success here.
         la->put_ProblemType(Problem::kMaximizeCoverage);
         la->put_DefaultCutoff(1.5);
       },
       S_OK, Severity::kWarning, none_within},
      {"every demand point beyond the cutoff, invalid locations not ignored", "A", "CDE",
       [](LocationAllocation& la) {
         la->put_ProblemType(Problem::kMaximizeCoverage);
         la->put_DefaultCutoff(1.5);
         // With the same rows as in the case above, this setting alone turns the warning into an
         // error and the success into E_INVALIDARG.
         la->put_IgnoreInvalidLocations(false);
       },
       E_INVALIDARG, Severity::kError, none_within},
      {"some demand points beyond the cutoff of the fewest facilities", "A", "ABCDE",
       [](LocationAllocation& la) {
         // The facility at A reaches A at 0 and B at 1 minute; C, D and E lie at 2, 3 and 4. Only
         // part of the demand is lost, so the message differs from the one used when nothing can
         // be reached.
         la->put_ProblemType(Problem::kMaximizeCoverageMinimizeFacilities);
         la->put_DefaultCutoff(1.5);
       },
       S_OK, Severity::kWarning,
       L"Some entries in \"Demand Points\" were excluded from the problem because no entries in \"Facilities\" were "
       L"within the specified cutoff."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LocationAllocation la(test.facilities, test.demand);
    test.set(la);
    EXPECT_EQ(la.Solve(), test.result);
    int told = 0;
    for (const GPMessage& message : la.messages().All()) {
      // The severity is compared as well as the text, because the same sentence appears as a
      // warning in one case and as an error in another.
      if (message.text == test.message && message.severity == test.severity) ++told;
    }
    EXPECT_EQ(told, 1);
  }
}

TEST(LocationAllocationSolver, NamesTheInputsThatAreMissing) {
  constexpr std::wstring_view kNoDemand = L"Demand Points contains no entries.";
  constexpr std::wstring_view kTooMany = L"The number of Facilities to locate exceeds the valid Facilities count.";
  // The last two values are how often each message is expected. Without facilities the default of
  // one to locate already exceeds the zero that are valid, so too_many is 1; with both classes
  // empty both messages come from the same solve.
  for (const auto& [facilities, demand, no_demand, too_many] :
       {std::tuple("", "", 1, 1), std::tuple("AC", "", 1, 0), std::tuple("", "BD", 0, 1)}) {
    LocationAllocation la(facilities, demand);
    EXPECT_EQ(la.Solve(), E_FAIL);
    EXPECT_EQ(la.CountMessages(kNoDemand), no_demand) << facilities << "/" << demand;
    EXPECT_EQ(la.CountMessages(kTooMany), too_many) << facilities << "/" << demand;
  }
}

TEST(LocationAllocationSolver, TellsAmongItsMessagesOfAWeightedImpedanceTooLargeToCompute) {
  const std::wstring kTooLarge =
      L"Some weighted impedances could not be calculated because they are too large.  This is commonly due to a "
      L"transformation parameter that creates a weighted impedance value that is too large when applied to a network "
      L"length.  A possible workaround is to use an impedance cutoff to limit the size of impedance values.";
  LocationAllocation la("ACE", "ABCDE");
  la.Edit(L"DemandPoints", 1, {{L"ImpedanceTransformation", 2}, {L"ImpedanceParameter", 1000.0}});
  // A single demand point with such a parameter fails the whole solve, and no lines are written
  // for the others either.
  EXPECT_EQ(la.Solve(), E_INVALIDARG);
  EXPECT_EQ(la.CountMessages(kTooLarge), 1);
  EXPECT_TRUE(la.Rows(L"LALines").empty());

  // What the unreached locations have to say comes first.
  static const TestNetwork islands = Streets("A---B---C   X---Y").Build();
  // The plain analysis is used here because LocationAllocation is tied to the street, and this
  // part needs a network in two pieces.
  Analysis parted(islands.network(), Make<RZLocationAllocationSolver>());
  for (const char letter : std::string_view("AB")) parted.AddPlace(L"Facilities", islands, islands.At(letter));
  for (const char letter : std::string_view("BCY")) {
    parted.AddPlace(L"DemandPoints", islands, islands.At(letter), {{L"Name", std::wstring(1, letter)}});
  }
  // Row 2 is the demand point at C, which the facilities do reach. Y, on the other piece, is
  // reached by neither of them, so one solve meets both troubles.
  parted.Edit(L"DemandPoints", 2, {{L"ImpedanceTransformation", 2}, {L"ImpedanceParameter", 1000.0}});
  EXPECT_EQ(parted.Solve(), E_INVALIDARG);
  std::vector<std::pair<Severity, std::wstring>> told;
  for (const GPMessage& message : parted.messages().All()) {
    // Informative messages are left out, so the check concerns only the order of the warning and
    // the error.
    if (message.severity != Severity::kInformative) told.emplace_back(message.severity, message.text);
  }
  EXPECT_THAT(told, ElementsAre(std::pair(Severity::kWarning,
                                          std::wstring(L"Location \"Y\" in \"Demand Points\" could not be reached by "
                                                       L"one or more entries in \"Facilities\".")),
                                std::pair(Severity::kError, kTooLarge)));
}

TEST(LocationAllocationSolver, CoversADemandPointWhoseOwnCutoffIsZeroAndRefusesANegativeOne) {
  LocationAllocation la("ACE", "ABCDE");
  la->put_ProblemType(Problem::kMaximizeCoverage);
  la->put_DefaultCutoff(1.0);
  // Only a facility where it lies covers A, and its weight outweighs the two demand points that C or E would cover.
  la.Edit(L"DemandPoints", 1, {{L"Cutoff_Minutes", 0.0}, {L"Weight", 5.0}});
  // Unlike a cutoff of zero, a negative one is refused, and B drops out of the problem with a
  // warning although facilities lie within a minute of it.
  la.Edit(L"DemandPoints", 2, {{L"Cutoff_Minutes", -1.0}});
  ASSERT_OK(la.Solve());
  EXPECT_EQ(la.CountMessages(L"Demand Points (Name = \"B\") has a cutoff that is less than zero."), 1);
  // Refusing a row for one of its values does not touch its Status: B keeps 0 and shows its
  // refusal only through the message and its FacilityID.
  EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"Status"), ElementsAre(0, 0, 0, 0, 0));
  // A gives 5 for its own demand point alone. C would cover C and D, and E would cover D and E,
  // for a weight of 2 each. So facility 1 is chosen, and C, two minutes from it, is past the
  // default cutoff of one.
  EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), ElementsAre(1, -1, -1, -1, -1));
}

TEST(LocationAllocationSolver, NamesTheDemandThatSomeFacilitiesCannotReach) {
  static const TestNetwork islands = Streets("A---B---C   X---Y").Build();
  const std::wstring kSomeNotReached =
      L"One or more locations in \"Facilities\" could not be reached by one or more locations in \"Demand Points\".  "
      L"The network may have areas that are disconnected, unbuilt, or disconnected due to turn restrictions, "
      L"restriction attributes, or barriers.  Incomplete network connectivity may result in a non optimal solution.";
  auto not_reached = [](char letter) {
    return L"Location \"" + std::wstring(1, letter) +
           L"\" in \"Demand Points\" could not be reached by one or more entries in \"Facilities\".";
  };
  // With X, no demand point is reached by every facility; without it, B and C are, and only Y is named.
  for (const std::string_view facilities : {"ABX", "AB"}) {
    SCOPED_TRACE(facilities);
    // The list of three is the one with X, a facility on the other piece of the network.
    const bool some_reach_none = facilities.size() == 3;
    Analysis la(islands.network(), Make<RZLocationAllocationSolver>());
    for (const char letter : facilities) {
      la.AddPlace(L"Facilities", islands, islands.At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    for (const char letter : std::string_view("BCY")) {
      la.AddPlace(L"DemandPoints", islands, islands.At(letter), {{L"Name", std::wstring(1, letter)}});
    }
    ASSERT_OK(la.Solve());
    // The general message appears only in the first round, where every demand point misses some
    // facility: B and C are not reached from X, and Y is not reached from A or B. In the second
    // round B and C are reached by both facilities.
    EXPECT_EQ(la.CountMessages(kSomeNotReached), some_reach_none ? 1 : 0);
    EXPECT_EQ(la.CountMessages(not_reached('Y')), 1);
    // With X present, B and C are reached by two of the three facilities and Y by one, yet only Y
    // is named.
    EXPECT_EQ(la.CountMessages(not_reached('B')), 0);
    EXPECT_EQ(la.CountMessages(not_reached('C')), 0);
    if (some_reach_none) {
      la.settings<RZLocationAllocationSolver>()->put_IgnoreInvalidLocations(false);
      // The inputs that gave a successful solve just before now fail, because unreached locations
      // are no longer ignored.
      EXPECT_EQ(la.Solve(), E_INVALIDARG);
    }
  }
}

TEST(LocationAllocationSolver, GivesTheInputsThatItsCostMatrixCannotTravelTheirStatus) {
  const auto not_traversable = [](std::wstring_view class_name) {
    return L"Location \"Shut\" in \"" + std::wstring(class_name) +
           L"\" is on a non-traversable network element position.";
  };
  for (const SolvePath path : kBothPaths) {
    for (const auto& [direction, ignore] : {std::pair(TravelDirection::kFromFacility, true),
                                            {TravelDirection::kFromFacility, false},
                                            {TravelDirection::kToFacility, true}}) {
      SCOPED_TRACE(testing::Message() << path << " direction " << static_cast<int>(direction)
                                      << (ignore ? " ignoring" : ""));
      Analysis la(Town().network(), Make<RZLocationAllocationSolver>(), path);
      la.KeepLocations();
      la.settings<RZLocationAllocationSolver>()->put_IgnoreInvalidLocations(ignore);
      ASSERT_OK(la.settings<RZLocationAllocationSolver>()->put_TravelDirection(direction));
      // Both lie on the edge that a barrier closes, which reading the inputs does not look at.
      la.Add(L"Facilities", Town().Point("AB", 0.5), {{L"Name", L"Shut"}});
      // C and E become facilities 2 and 3, after the one on the closed edge.
      for (const char letter : std::string_view("CE")) {
        la.AddPlace(L"Facilities", Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
      }
      for (const char letter : std::string_view("CDE")) {
        la.AddPlace(L"DemandPoints", Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
      }
      // The demand point on the closed edge is the last row, while the facility there is the
      // first, so a status written by the wrong position would show.
      la.Add(L"DemandPoints", Town().Point("AB", 0.25), {{L"Name", L"Shut"}});
      // What locating said of a place stays.
      la.Edit(L"DemandPoints", 2, {{L"Status", 7}});
      // FullEdge closes the whole edge and not just the barrier's own spot at 0.75, which is why
      // the places at 0.5 and 0.25 are both shut. The row number is kept so that the barrier can
      // be deleted later.
      const int32_t barrier = la.Add(L"Barriers", Town().Point("AB", 0.75), {{L"FullEdge", 1}});
      EXPECT_EQ(la.Solve(), ignore ? S_OK : E_FAIL);
      // The statuses are written even when the solve fails because invalid locations are not
      // ignored: this check runs in both cases. The 3 marks the places on the closed edge.
      EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"Status"), ElementsAre(3, 0, 0));
      EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"Status"), ElementsAre(0, 7, 0, 3));
      // The demand points' come first, as those of refused rows do, and they are errors unless ignored.
      std::vector<std::wstring> unusable;
      for (const GPMessage& message : la.messages().All()) {
        if (!message.text.ends_with(L"non-traversable network element position.")) continue;
        // Only texts that end this way are collected, so other messages between them do not
        // disturb the check of the order.
        unusable.push_back(message.text);
        EXPECT_EQ(message.severity, ignore ? Severity::kWarning : Severity::kError);
        EXPECT_EQ(message.code, E_INVALIDARG);
      }
      EXPECT_THAT(unusable, ElementsAre(not_traversable(L"Demand Points"), not_traversable(L"Facilities")));
      if (ignore) {
        // C serves C, D and E at 0 + 1 + 2 minutes and E serves them at 2 + 1 + 0. The totals tie
        // at 3, and C, the earlier row, is expected.
        EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), ElementsAre(2, 2, 2, -1));
      }
      // The next solve judges them anew.
      la.table(L"Barriers")->GetRow(barrier)->Delete();
      ASSERT_OK(la.Solve());
      // With the barrier gone the 3 goes back to 0 in both classes, while the 7 on the second
      // demand point, which the solver did not write, is still there.
      EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"Status"), ElementsAre(0, 0, 0));
      EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"Status"), ElementsAre(0, 7, 0, 0));
    }
  }
}

TEST(LocationAllocationSolver, LeavesOutOfItsProblemTheInputsThatItsCostMatrixCannotPlace) {
  struct Case {
    std::string_view name;
    Problem type;
    std::function<void(Analysis&)> set;
    std::vector<int32_t> allocated;
    std::wstring message;
  };
  const auto required = [](Analysis& la) { la.Edit(L"Facilities", 1, {{L"FacilityType", 1}}); };
  // The demand point on the closed street is still valid demand that went nowhere.
  const std::wstring unallocated = L"Sum of valid unallocated weight in \"Demand Points\": 1.000000.";
  // Within the cutoff C alone reaches all the demand that can be reached. A required facility on the closed street
  // would be the only one located, and the demand point there a quarter of the demand.
  const Case cases[] = {
      {"required, minimize impedance", Problem::kMinimizeWeightedImpedance, required, {2, 2, 2, -1}, unallocated},
      {"required, maximize coverage", Problem::kMaximizeCoverage, required, {2, 2, 2, -1}, unallocated},
      {"required, fewest facilities",
       Problem::kMaximizeCoverageMinimizeFacilities,
       required,
       {2, 2, 2, -1},
       L"Some entries in \"Demand Points\" were excluded from the problem because no entries in \"Facilities\" were "
       L"within the specified cutoff."},
      {"required, maximize attendance",
       Problem::kMaximizeAttendance,
       required,
       {2, 2, 2, -1},
       L"Sum of allocated weight in \"Demand Points\": 1.666667."},
      {"required, capacitated coverage", Problem::kMaximizeCapacitatedCoverage, required, {2, 2, 2, -1}, unallocated},
      {"a group with a member on the closed street",
       Problem::kMinimizeWeightedImpedance,
       [](Analysis& la) {
         // Row 3 is D and row 4 is the demand point on the closed edge. Their shared group must
         // not drag D out of the problem: it is still allocated to C.
         la.Edit(L"DemandPoints", 3, {{L"GroupName", std::wstring(L"G")}});
         la.Edit(L"DemandPoints", 4, {{L"GroupName", std::wstring(L"G")}});
       },
       {2, 2, 2, -1},
       unallocated},
      {"maximize market share",
       Problem::kMaximizeMarketShare,
       [](Analysis&) {},
       {-1, -1, -1, -1},
       L"Market share attained: 100.000000 percent."},
      {"target market share",
       Problem::kTargetMarketShare,
       [](Analysis& la) { Check(la.settings<RZLocationAllocationSolver>()->put_TargetMarketSharePercentage(80.0)); },
       {-1, -1, -1, -1},
       L"Market share attained: 100.000000 percent."},
  };
  for (const SolvePath path : kBothPaths) {
    for (const Case& test : cases) {
      for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
        SCOPED_TRACE(testing::Message() << path << " " << test.name << " " << static_cast<int>(direction));
        Analysis la(Town().network(), Make<RZLocationAllocationSolver>(), path);
        la.KeepLocations();
        const auto solver = la.settings<RZLocationAllocationSolver>();
        Check(solver->put_ProblemType(test.type));
        Check(solver->put_TravelDirection(direction));
        // C reaches B, C and D at 1, 0 and 1 minutes, while E reaches only D and not C, two
        // minutes away. For attendance that gives the 1.666667 of its case: 1 for C, and 1 - 1/1.5
        // = 1/3 each for B and D.
        Check(solver->put_DefaultCutoff(1.5));
        // Ten is more than the weight of all four demand points, so the capacity never decides the
        // answer of the capacitated type.
        Check(solver->put_DefaultCapacity(10.0));
        la.Add(L"Facilities", Town().Point("AB", 0.5), {{L"Name", L"Shut"}});
        for (const char letter : std::string_view("CE")) {
          la.AddPlace(L"Facilities", Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
        }
        for (const char letter : std::string_view("BCD")) {
          la.AddPlace(L"DemandPoints", Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
        }
        la.Add(L"DemandPoints", Town().Point("AB", 0.25), {{L"Name", L"Shut"}});
        la.Add(L"Barriers", Town().Point("AB", 0.75), {{L"FullEdge", 1}});
        // Runs after all rows are placed, because the cases edit rows by number.
        test.set(la);
        ASSERT_OK(la.Solve());
        EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), testing::ElementsAreArray(test.allocated));
        EXPECT_EQ(la.CountMessages(test.message), 1);
        // Index 0 is the facility on the closed edge. Even where it is marked as required, no
        // demand may be counted for it.
        EXPECT_EQ(la.Column<int32_t>(L"Facilities", L"DemandCount")[0], 0);
      }
    }
    // Fewer facilities are left to choose from than there are to locate: that is told before the rows left out.
    for (const auto& [ignore, direction] :
         {std::pair(true, TravelDirection::kFromFacility), {false, TravelDirection::kToFacility}}) {
      SCOPED_TRACE(testing::Message() << path << (ignore ? " ignoring" : ""));
      Analysis la(Town().network(), Make<RZLocationAllocationSolver>(), path);
      la.KeepLocations();
      Check(la.settings<RZLocationAllocationSolver>()->put_TravelDirection(direction));
      Check(la.settings<RZLocationAllocationSolver>()->put_IgnoreInvalidLocations(ignore));
      Check(la.settings<RZLocationAllocationSolver>()->put_NumberFacilitiesToLocate(2));
      la.Add(L"Facilities", Town().Point("AB", 0.5), {{L"Name", L"Shut"}});
      la.AddPlace(L"Facilities", Town(), Town().At('C'), {{L"Name", L"C"}});
      la.AddPlace(L"DemandPoints", Town(), Town().At('D'), {{L"Name", L"D"}});
      la.Add(L"Barriers", Town().Point("AB", 0.75), {{L"FullEdge", 1}});
      // The classes hold two facilities, which is enough for two to be located; only the cost
      // matrix shows that one cannot be used. The result is E_INVALIDARG here, while a number that
      // is already too large for the rows as read gives E_FAIL.
      EXPECT_EQ(la.Solve(), E_INVALIDARG);
      std::vector<std::pair<Severity, std::wstring>> told;
      for (const GPMessage& message : la.messages().All()) {
        if (message.severity != Severity::kInformative) told.emplace_back(message.severity, message.text);
      }
      // Exactly one warning or error: the rows on the closed edge are not reported besides.
      EXPECT_THAT(told, ElementsAre(std::pair(Severity::kError, std::wstring(L"The number of Facilities to locate "
                                                                             L"exceeds the valid Facilities count."))));
      // The failure does not keep the closed facility from getting its status.
      EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"Status"), ElementsAre(3, 0));
    }
  }
}

TEST(LocationAllocationSolver, WritesNoLinesBeyondTheMaximumLineCount) {
  // As many lines as the maximum are written without their shapes.
  for (const auto& [most, lines, shapes] : {std::tuple(6, 5u, 5), {5, 5u, 0}, {4, 0u, 0}}) {
    SCOPED_TRACE(most);
    // The limit is read during the solve, so it has to be set before and stay in force until the
    // end of this pass.
    const ScopedSetting setting(settings_key::kLASolver, L"MaximumLineCount", most);
    LocationAllocation la("ACE", "ABCDE");
    ASSERT_OK(la.Solve());
    const std::vector<Ref<Row>> rows = la.Rows(L"LALines");
    // The answer has five lines, one for each demand point. A maximum of 6 leaves room and the
    // shapes are drawn, 5 is just met and the shapes are dropped, and 4 is exceeded, so that no
    // line is written at all.
    EXPECT_EQ(rows.size(), lines);
    EXPECT_EQ(std::ranges::count_if(rows, [](const Ref<Row>& row) { return row->Shape() && !row->Shape()->IsEmpty(); }),
              shapes);
    // The limit concerns only the lines. The facility is chosen and its demand counted the same
    // way under all three values.
    EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"DemandCount"), ElementsAre(0, 5, 0));
  }
}

TEST(LocationAllocationSolver, AValueJustAtItsLimitIsNoFault) {
  const std::function<void(LocationAllocation&)> cases[] = {
      // As many required facilities as there are to locate: those are the facilities, and none is redundant.
      [](LocationAllocation& la) {
        // With A required and one to locate, the choice is settled, even though C would serve the
        // street at less cost.
        la.Edit(L"Facilities", 1, {{L"FacilityType", 1}});
      },
      // A target share of all the demand, which any facility within reach of all of it attains.
      [](LocationAllocation& la) {
        la->put_ProblemType(Problem::kTargetMarketShare);
        la->put_TargetMarketSharePercentage(100.0);
        la->put_DefaultCutoff(10.0);
      },
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    LocationAllocation la("ACE", "ABCDE");
    cases[k](la);
    ASSERT_OK(la.Solve());
    // Neither a warning nor an error may appear, since each value only touches its limit.
    EXPECT_EQ(la.messages().MaxSeverity(), Severity::kInformative);
    const std::vector<double> weights = la.Column<double>(L"Facilities", L"DemandWeight");
    // Each of the five demand points weighs 1. The sum runs over all facilities, so the check does
    // not depend on which of them was chosen.
    EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0), 5, 1e-9) << "all the demand";
  }
}

TEST(LocationAllocationSolver, AppendsABlockToItsLogForEverySolve) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "la.log";
  {
    // Without a file, or with the log off, nothing is written.
    const ScopedSetting on(settings_key::kLASolver, L"WriteLog", 1);
    // For this first solve the log is on but no file is named.
    LocationAllocation la("ACE", "ABCDE");
    ASSERT_OK(la.Solve());
    // Takes over from the setting above for the second solve, which has a file but must not write
    // to it. Both solves come before the check, so an existing file would betray either.
    const ScopedSetting off(settings_key::kLASolver, L"WriteLog", 0);
    const ScopedSetting file(settings_key::kLASolver, L"LogFile", PathText(path));
    ASSERT_OK(la.Solve());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  const ScopedSetting on(settings_key::kLASolver, L"WriteLog", 1);
  const ScopedSetting file(settings_key::kLASolver, L"LogFile", PathText(path));
  LocationAllocation la("ACE", "ABCDE");
  ASSERT_OK(la.Solve());
  Check(la->put_ProblemType(Problem::kMaximizeCoverageMinimizeFacilities));
  Check(la->put_DefaultCutoff(Variant(1.0)));
  ASSERT_OK(la.Solve());
  const std::string log = ReadFile(path);
  // Position 0 means that a block opens with an empty line and that nothing was written before it.
  EXPECT_EQ(log.find("\nTime (s) calculating OD "), 0u);
  // The second heading must have an empty line right before it. The first cannot match the longer
  // pattern, as no newline stands before its own. If there were no second block, the left side
  // would be npos and the right side npos + 1, which wraps to 0, so the check would fail.
  EXPECT_EQ(log.find("\nTime (s) calculating OD ", 1), log.find("\n\nTime (s) calculating OD ") + 1);
  EXPECT_THAT(log, testing::HasSubstr("\tTravelling from facility to demand points\n"
                                      "\tUnique origin count: 3, unique destination count: 5\n"
                                      "\tValid facility count: 3, valid demand count: 5\n"));
  // The median C serves the others at 1 + 1 + 2 + 2 minutes; within a minute, it takes all three to cover all.
  EXPECT_THAT(log, testing::HasSubstr("\n3 choose 1\n\tObjective Value: 6.000000\n"));
  EXPECT_THAT(
      log, testing::HasSubstr("\tCutoff units: Minutes, Default cutoff: 1.000000, largest demand cutoff: 1.000000\n"));
  // A, C and E are each reached within a minute only from the facility that stands there, so none
  // of the three can be spared.
  EXPECT_THAT(log, testing::HasSubstr("\n3 choose fewest possible to cover (3 were located)\n"));
  // The first solve had no default cutoff. The log then shows the largest double, written out with
  // all its digits.
  EXPECT_THAT(log, testing::ContainsRegex("Default cutoff: 1797693[0-9]+\\.000000"));
  // Each block ends up with 30 newlines, so adding a line to the log or taking one away means
  // changing this count.
  EXPECT_EQ(std::ranges::count(log, '\n'), 2 * 30);
}

// The log is appended to in place, so a name that links to a database's file, as a network's graph file, is passed
// over, and a hard link to one is first made a file of its own.
TEST(LocationAllocationSolver, AppendsNoLogToAFileOfADatabase) {
  const test::DatabaseFileLinks folder;
  const std::filesystem::path graph = folder.graph();
  const ScopedSetting on(settings_key::kLASolver, L"WriteLog", 1);
  for (const char* name : test::DatabaseFileLinks::kNames) {
    SCOPED_TRACE(name);
    const ScopedSetting file(settings_key::kLASolver, L"LogFile", PathText(folder.path() / name));
    LocationAllocation la("ACE", "ABCDE");
    ASSERT_OK(la.Solve());
    // Checked after every name, so that a failure points to the kind of link that let the log
    // through to the database's file.
    EXPECT_EQ(ReadFile(graph), "graph");
  }
  // The file made from the hard link keeps the content it had, and the log follows after it.
  // "graph" is five bytes long, so a larger size shows that something was appended.
  EXPECT_THAT(ReadFile(folder.path() / "hard.log"), testing::StartsWith("graph"));
  EXPECT_GT(std::filesystem::file_size(folder.path() / "hard.log"), 5);
}

// H has members that the problem takes. G's only member lies on a closed street and R's has a weight that is refused,
// so the problem leaves both out; the log still counts all three, as the demand points named them.
TEST(LocationAllocationSolver, LogsEveryDemandGroupThatTheDemandPointsName) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "la.log";
  const ScopedSetting on(settings_key::kLASolver, L"WriteLog", 1);
  const ScopedSetting file(settings_key::kLASolver, L"LogFile", PathText(path));
  Analysis la(Town().network(), Make<RZLocationAllocationSolver>());
  la.KeepLocations();
  // Needed for the solve to succeed at all: one demand point lies on the closed street and another
  // has a weight of zero.
  Check(la.settings<RZLocationAllocationSolver>()->put_IgnoreInvalidLocations(true));
  la.AddPlace(L"Facilities", Town(), Town().At('C'), {{L"Name", L"C"}});
  for (const char letter : std::string_view("DE")) {
    la.AddPlace(L"DemandPoints", Town(), Town().At(letter),
                {{L"Name", std::wstring(1, letter)}, {L"GroupName", std::wstring(L"H")}});
  }
  la.Add(L"DemandPoints", Town().Point("AB", 0.25), {{L"Name", L"Shut"}, {L"GroupName", std::wstring(L"G")}});
  la.AddPlace(L"DemandPoints", Town(), Town().At('B'),
              {{L"Name", L"B"}, {L"GroupName", std::wstring(L"R")}, {L"Weight", 0.0}});
  la.Add(L"Barriers", Town().Point("AB", 0.75), {{L"FullEdge", 1}});
  ASSERT_OK(la.Solve());
  // Index 2 is the third demand point added, the one on the closed edge. This confirms that G
  // really lost its only member before the log is read.
  EXPECT_EQ(la.Column<int32_t>(L"DemandPoints", L"Status")[2], 3);
  // D and E are the two valid demand points, both in H, while the group count next to them is 3.
  EXPECT_THAT(ReadFile(path), testing::HasSubstr("\tValid facility count: 1, valid demand count: 2\n"
                                                 "\t\tRequired facility count: 0, Competitor facility count: 0\n"
                                                 "\tDemand group count: 3\n"));
}

TEST(LocationAllocationSolver, LogsThePlacesOfItsCostMatrixWhereInputsShareThem) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "la.log";
  const ScopedSetting on(settings_key::kLASolver, L"WriteLog", 1);
  const ScopedSetting file(settings_key::kLASolver, L"LogFile", PathText(path));
  // Two facilities share C and two demand points share B. The three facilities therefore stand at
  // two places and the four demand points at three.
  LocationAllocation la("ACC", "ABBE");
  ASSERT_OK(la.Solve());
  // Travelling the other way makes the demand points the origins, so the two place counts swap
  // while the counts of valid inputs stay. The second solve appends its block, and both are read
  // from the same file.
  Check(la->put_TravelDirection(TravelDirection::kToFacility));
  ASSERT_OK(la.Solve());
  const std::string log = ReadFile(path);
  EXPECT_THAT(log, testing::HasSubstr("\tTravelling from facility to demand points\n"
                                      "\tUnique origin count: 2, unique destination count: 3\n"
                                      "\tValid facility count: 3, valid demand count: 4\n"));
  EXPECT_THAT(log, testing::HasSubstr("\tTravelling from demand points to facilities\n"
                                      "\tUnique origin count: 3, unique destination count: 2\n"
                                      "\tValid facility count: 3, valid demand count: 4\n"));
}

TEST(LocationAllocationSolver, LogsTheEntriesOfALargeProblemWhole) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "la.log";
  const ScopedSetting on(settings_key::kLASolver, L"WriteLog", 1);
  const ScopedSetting file(settings_key::kLASolver, L"LogFile", PathText(path));
  // The name la is the namespace of the log here; in most other tests it is a variable.
  la::LocationAllocationLog log;
  log.Open(1.0, true, 70000, 80000);
  la::LogSolution solution{.facility_count = 70000, .demand_count = 80000};
  // The shift is done in 64 bits, because 3 << 30 = 3221225472 does not fit a signed 32-bit int.
  // The number of possible entries, 70000 * 80000 = 5600000000, is too large even for an unsigned
  // one.
  solution.statistics.interaction_entries = int64_t{3} << 30;
  log.WriteSolution(solution);
  EXPECT_THAT(ReadFile(path), testing::HasSubstr("(3221225472 out of 5600000000 possible entries in 2D array used)\n"));
}

// From 8 the street goes at half speed, two minutes a block. Leaving A at 7:58, the first two blocks are driven before
// 8 and take a minute each, the third takes two. Arriving at A at 8:02, only the last block is driven after 8. Taken as
// a start at the demand points, 8:02 would give 2, 4 and 6.
TEST(LocationAllocationSolver, MeetsTheTrafficOfTheTimeOfDayAsAStartOrAnArrivalAtTheFacilities) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  // The index is the hour of the day, so half speed holds for the whole hour from 8.
  speeds[8] = 0.5;
  // Speeds are given for both directions, because one case drives away from A and the other toward
  // it.
  const TestNetwork town = Streets("A---B---C---D").Traffic("ABCD", speeds).Traffic("DCBA", speeds).Build();
  // The inner cost matrix tells why it passes over the route index; that comes at the end of the solve.
  const ScopedSetting explain(settings_key::kRouteIndex, L"LogIndexUsage", 1);
  const std::wstring kIndexHeading =
      L"Route index messages when generating OD cost matrix for location-allocation "
      L"solver: ";
  struct Case {
    TravelDirection direction;
    TimeOfDayUsage usage;
    double time;
    std::vector<double> minutes;
  };
  for (const auto& [direction, usage, time, minutes] :
       {Case{TravelDirection::kFromFacility, TimeOfDayUsage::kStartTime, Date(1, 5, 7, 58), {1, 2, 4}},
        Case{TravelDirection::kToFacility, TimeOfDayUsage::kEndTime, Date(1, 5, 8, 2), {2, 3, 4}}}) {
    for (const SolvePath path : kBothPaths) {
      SCOPED_TRACE(testing::Message() << path << (direction == TravelDirection::kToFacility ? " toward" : " away"));
      Analysis la(town.network(), Make<RZLocationAllocationSolver>(), path);
      const auto solver = la.settings<RZLocationAllocationSolver>();
      Check(solver->put_ImpedanceAttributeName(L"TravelTime"));
      Check(solver->put_TravelDirection(direction));
      Check(solver->put_TimeOfDay(time));
      Check(solver->put_TimeOfDayUsage(usage));
      la.AddPlace(L"Facilities", town, town.At('A'), {{L"Name", L"A"}});
      for (const char letter : std::string_view("BCD")) {
        la.AddPlace(L"DemandPoints", town, town.At(letter), {{L"Name", std::wstring(1, letter)}});
      }
      ASSERT_OK(la.Solve());
      // For the arrival at 8:02, the drive from B leaves at 8:00 and takes 2 minutes, the one from
      // C leaves at 7:59 and takes 3, and the one from D leaves at 7:58 and takes 4.
      EXPECT_THAT(la.Column<double>(L"LALines", L"Total_TravelTime"), AreNear(minutes));
      // The facility's total is the sum over its lines: 1 + 2 + 4 = 7 going away and 2 + 3 + 4 = 9
      // coming in.
      EXPECT_THAT(la.Column<double>(L"Facilities", L"Total_TravelTime"),
                  AreNear({minutes[0] + minutes[1] + minutes[2]}));
      const std::vector<GPMessage> messages = la.messages().All();
      const auto heading = std::ranges::find(messages, kIndexHeading, &GPMessage::text);
      if (path == SolvePath::kClassic) {
        // The iterator is dereferenced below, so the test has to stop here if the heading was not
        // found.
        ASSERT_NE(heading, messages.end());
        EXPECT_EQ(heading->severity, Severity::kWarning);
        EXPECT_EQ(heading->code, solver_error::kRouteIndexNotUsed);
        // The heading and what the matrix said close the messages.
        ASSERT_EQ(std::distance(heading, messages.end()), 3);
        // Indexing from the heading is sound only because the distance to the end was asserted to
        // be 3 just before.
        EXPECT_EQ(heading[1].text,
                  L"A start or end time is not supported when the time attribute on your travel mode uses traffic.");
        EXPECT_EQ(heading[2].code, solver_error::kRouteIndexNotUsed);
      } else {
        // The other path gives the same minutes but has nothing to say about the route index.
        EXPECT_EQ(heading, messages.end());
      }
    }
  }
}

TEST(LocationAllocationSolver, ALocalTimeNeedsTheFacilitiesInOneZoneWhereTheyAreReached) {
  const TestNetwork town = TwoZones();
  const std::wstring kSeveralZones =
      L"\"Destinations\" has destinations that are in different time zones.  The OD cost matrix solver does not "
      L"support destinations in different time zones when using the TimeOfDay as an end time.";
  // The demand point lies in Vaduz, where the time of day does not apply; of the facilities, C lies in London.
  for (const bool utc : {false, true}) {
    SCOPED_TRACE(utc);
    Analysis la(town.network(), Make<RZLocationAllocationSolver>());
    const auto solver = la.settings<RZLocationAllocationSolver>();
    Check(solver->put_TravelDirection(TravelDirection::kToFacility));
    Check(solver->put_TimeOfDay(Date(1, 5, 8)));
    Check(solver->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime));
    // As a local time, eight o'clock is a different moment at each of the two facilities, so the
    // solve is refused. As UTC it is one moment everywhere, and the same inputs are solved.
    Check(solver->put_TimeOfDayIsUTC(utc));
    for (const char letter : std::string_view("AC")) la.AddPlace(L"Facilities", town, town.At(letter));
    la.AddPlace(L"DemandPoints", town, town.At('A'));
    // Catches both the result and the description that goes with it, as this fault is checked by
    // its description and not among the messages.
    const Outcome outcome = OutcomeOf([&] { return la.Solve(); });
    EXPECT_EQ(outcome.code, utc ? S_OK : MakeHResult(0x80045115));
    EXPECT_EQ(outcome.description, utc ? "" : ToUtf8(kSeveralZones));
  }
}

TEST(LocationAllocationSolver, TellsOnceOfSearchLogsThatItsCostMatrixCannotWrite) {
  // Has to exist before the solve and outlive it, since the logs must be unwritable while the cost
  // matrix searches.
  const UnwritableSearchLogs logs;
  LocationAllocation la("ACE", "ABCDE");
  la.UsePath(SolvePath::kClassic);
  ASSERT_OK(la.Solve());
  EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"DemandCount"), ElementsAre(0, 5, 0));
  // Failing to write logs must not spoil the answer, checked just above, and the warning must not
  // be repeated.
  EXPECT_EQ(la.CountMessages(logs.Warning()), 1);
}

TEST(LocationAllocationSolver, ReportsTheTimesOfItsMatrixAndItsHeuristicWhenAskedTo) {
  LocationAllocation la("ACE", "ABCDE");
  ASSERT_OK(la.Solve());
  EXPECT_EQ(la.CountMessages(L"\"ElapsedTimeInSeconds\""), 0) << "not unless asked";
  // Stays in force for the solves that follow, so both rounds of the loop report their times.
  la.Override(L"ReturnPerformanceMetrics", 1);
  for (const bool hierarchy : {false, true}) {
    SCOPED_TRACE(hierarchy);
    Check(la->put_UseHierarchy(hierarchy));
    ASSERT_OK(la.Solve());
    // The key is only a part of the message, which also carries the value. Each round must find it
    // once, so the times of the earlier solve may not linger.
    EXPECT_EQ(la.CountMessages(L"\"ElapsedTimeInSeconds\""), 1);
    EXPECT_EQ(la.CountMessages(L"\"ODCostMatrixTimeInSeconds\""), 1);
    EXPECT_EQ(la.CountMessages(L"\"HeuristicTimeInSeconds\""), 1);
    // With the hierarchy, the level that its searches climb to: TopHierarchyLevel, 1 unless set.
    EXPECT_EQ(
        la.CountMessages(hierarchy ? L"\"EffectiveTopHierarchyLevel\": 1" : L"\"EffectiveTopHierarchyLevel\": -1"), 1);
  }
}

}  // namespace
}  // namespace kovu::test
