// What a solve writes and reports, on one street whose blocks take a minute each.

#include <fstream>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/database_file_links.h"
#include "tests/support/solving/two_zones.h"
#include "tests/support/solving/unwritable_search_logs.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"
#include "travexor/search/multi_astar_settings.h"
#include "travexor/solvers/od_matrix/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Letters are one minute and 100 meters apart along the street. X and Y form a street of their
// own, so nothing placed from A to E can be reached from X.
struct HighStreet : MatrixAnalysis {
  static const TestNetwork& Town() {
    static const TestNetwork town = Streets("A---B---C---D---E   X---Y").Build();
    return town;
  }

  HighStreet(SolvePath path, std::string_view origins, std::string_view destinations)
      : MatrixAnalysis(Town().network(), path) {
    Place(origins, destinations);
  }
  /// With its classes kept in a workspace.
  HighStreet(Workspace& workspace, SolvePath path, std::string_view origins, std::string_view destinations)
      : MatrixAnalysis(Town().network(), workspace) {
    // The base constructor for a workspace takes no path, so the path is chosen here, before any
    // solve.
    UsePath(path);
    Place(origins, destinations);
  }

  // Rows are added in the order of the letters, and the tests count on the object IDs that follow
  // from it: destinations "DBCB" make D row 1, B rows 2 and 4, and C row 3.
  void Place(std::string_view origins, std::string_view destinations) {
    for (const char letter : origins) AddAt(L"Origins", letter);
    for (const char letter : destinations) AddAt(L"Destinations", letter);
  }

  void AddAt(std::wstring_view class_name, char letter) {
    AddPlace(class_name, Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
  }
  std::vector<std::wstring> Names() const { return Column<std::wstring>(L"ODLines", L"Name"); }
};

// Both origins stand at A. The first ranks B, B, C and D at 100, 100, 200 and 300 meters, with the
// two rows at B in order of object ID, so the destination IDs run 2, 4, 3, 1. The second origin
// wants one destination and gets row 2 alone, although row 4 is just as near.
TEST_P(MatrixOnBothPaths, RanksDestinationsAndGivesCoincidentRowsALineEach) {
  HighStreet od(GetParam(), "AA", "DBCB");
  od.Edit(L"Origins", 2, {{L"TargetDestinationCount", 1}});
  od.Accumulate({L"Meters"});
  // The second solve must give the same five lines, so rows of the first may neither stay nor
  // shift the ranks.
  for (int solve = 0; solve < 2; ++solve) {
    ASSERT_OK(od.Solve());
    EXPECT_FALSE(od.partial());
    EXPECT_THAT(od.Names(), ElementsAre(L"A - B", L"A - B", L"A - C", L"A - D", L"A - B"));
    EXPECT_THAT(od.Column<int32_t>(L"ODLines", L"DestinationID"), ElementsAre(2, 4, 3, 1, 2));
    EXPECT_THAT(od.Column<int32_t>(L"ODLines", L"DestinationRank"), ElementsAre(1, 2, 3, 4, 1));
    EXPECT_THAT(od.Column<double>(L"ODLines", L"Total_Meters"), AreNear({100, 100, 200, 300, 100}, 1e-3));
    EXPECT_EQ(od.Town().LettersOn(*od.Rows(L"ODLines")[3]->Shape()), "AD");
    EXPECT_FALSE(od.Matrix());
  }
}

// A has its own count of 3 but the default cutoff of 2 minutes, which drops D at 3 minutes. E has
// its own cutoff of 3 and so reaches D, C and B. C has no limits of its own: the default count of
// 1 leaves it the destination at its own place, at no cost.
TEST_P(MatrixOnBothPaths, AnOriginsOwnLimitsComeBeforeTheDefaults) {
  HighStreet od(GetParam(), "AEC", "BCD");
  od->put_DefaultCutoff(2);
  od->put_DefaultTargetDestinationCount(1);
  od.Edit(L"Origins", 1, {{L"TargetDestinationCount", 3}});
  od.Edit(L"Origins", 2, {{L"TargetDestinationCount", 3}, {L"Cutoff_Minutes", 3.0}});
  ASSERT_OK(od.Solve());
  EXPECT_THAT(od.Names(), ElementsAre(L"A - B", L"A - C", L"E - D", L"E - C", L"E - B", L"C - C"));

  // A count of 0 is the default to the engine, and none to the classic search.
  od.Edit(L"Origins", 3, {{L"TargetDestinationCount", 0}});
  ASSERT_OK(od.Solve());
  // With the default count of 1, the engine still gives C its line, six in all; the classic path
  // gives it none, which leaves five.
  EXPECT_EQ(od.Names().size(), GetParam() == SolvePath::kEngine ? 6u : 5u);
}

TEST_P(MatrixOnBothPaths, ALineTakesNeitherNameNorShapeFromTheOneBefore) {
  HighStreet od(GetParam(), "A", "BC");
  od.KeepLocations();
  // The second destination loses its name and shape but still gets a line, after one that has
  // both. A value left over from the first line would show up here.
  od.Edit(L"Destinations", 2, {{L"Name", Variant::Null()}, {L"Shape", Variant::Null()}});
  ASSERT_OK(od.Solve());
  const bool is_classic = GetParam() == SolvePath::kClassic;
  EXPECT_THAT(od.Names(), ElementsAre(L"A - B", is_classic ? L"" : L"A - "));
  const Ref<Geometry> line = od.Rows(L"ODLines")[1]->Shape();
  EXPECT_TRUE(!line || line->IsEmpty());
  // The flag serves as the expected count: one message on the classic path, none from the engine.
  EXPECT_EQ(od.CountMessages(L"empty geometry in \"Destinations\""), is_classic);
}

// The three origins differ in what goes wrong: A is solved, X is located but reaches no
// destination, and the third lies off the network. Only the third gets a status of 1; X keeps 0
// and is told of by a message alone.
TEST_P(MatrixOnBothPaths, ReportsOriginsThatAreUnlocatedOrReachNothing) {
  HighStreet od(GetParam(), "AX", "B");
  od.AddUnlocated(L"Origins", MakePoint({400'000, 4'000'000}));
  ASSERT_OK(od.Solve());
  EXPECT_TRUE(od.partial());
  EXPECT_EQ(od.CountMessages(L"No \"Destinations\" found for \"X\" in \"Origins\"."), 1);
  EXPECT_EQ(od.CountMessages(L"Location \"Unnamed (ObjectID = 3)\" in \"Origins\" is unlocated."), 1);
  EXPECT_THAT(od.Column<int32_t>(L"Origins", L"Status"), ElementsAre(0, 0, 1));

  // Once invalid locations are no longer ignored, the same unlocated origin fails the whole solve,
  // and the lines of the earlier solve are gone as well.
  od->put_IgnoreInvalidLocations(false);
  EXPECT_EQ(od.Solve(), solver_error::kInvalidLocations);
  EXPECT_THAT(od.Names(), IsEmpty());

  // All 101 origins reach nothing, so there is no solution at all, and the messages about them
  // stop at 100.
  HighStreet apart(GetParam(), std::string(101, 'X'), "B");
  EXPECT_EQ(apart.Solve(), solver_error::kNoSolution);
  EXPECT_EQ(apart.CountMessages(L"found for"), 100);
  EXPECT_EQ(HighStreet(GetParam(), "A", "").Solve(), solver_error::kTooFewLocations);
}

TEST(MatrixInAWorkspace, MessagesNameTheClassesAndNotTheirTables) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "analysis.lms"));
  MatrixAnalysis od(HighStreet::Town().network(), *workspace);
  od.UsePath(SolvePath::kClassic);
  od.AddPlace(L"Origins", HighStreet::Town(), HighStreet::Town().At('A'));
  // The check on the message means something only if the table's name differs from the class name,
  // so that is asserted first.
  ASSERT_NE(od.table(L"Origins")->Name(), L"Origins");
  EXPECT_EQ(od.Solve(), solver_error::kTooFewLocations);
  EXPECT_EQ(GetErrorInfo().value().description,
            L"Insufficient number of valid locations in \"Origins\" or \"Destinations\".");

  od.AddPlace(L"Destinations", HighStreet::Town(), HighStreet::Town().At('B'));
  od.KeepLocations();
  // The destination keeps its place in the solve without a shape, so the line is written with an
  // empty geometry. The warning must then name "Lines" and "Destinations", not the tables in the
  // workspace.
  od.Edit(L"Destinations", 1, {{L"Shape", Variant::Null()}});
  ASSERT_OK(od.Solve());
  EXPECT_EQ(od.CountMessages(L"One or more \"Lines\" has an empty geometry due to an empty geometry in "
                             L"\"Destinations\"."),
            1);
}

// Lines are on and the matrix is off to begin with. Turning lines off leaves no output, and
// turning them on again beside a full matrix makes two; each has its own error.
TEST_P(MatrixOnBothPaths, RefusesBothOutputsNeitherAndAMissingField) {
  HighStreet od(GetParam(), "A", "B");
  od->put_PopulateODLines(false);
  EXPECT_EQ(od.Solve(), od_error::kNoOutput);
  od->put_PopulateODLines(true);
  od->put_MatrixResultType(ODCostMatrixType::kFull);
  EXPECT_EQ(od.Solve(), od_error::kTwoOutputs);

  od.KeepMatrix(ODCostMatrixType::kFull);
  ASSERT_OK(od.Solve());
  // With the matrix as the output, ODLines stays empty and the result reports itself valid.
  EXPECT_THAT(od.Names(), IsEmpty());
  EXPECT_TRUE(Get(od.Matrix(), &IRZResult::get_HasValidResult));

  od.table(L"Origins")->AlterField({L"TargetDestinationCount"});
  od.table(L"Origins")->DeleteField(L"TargetDestinationCount");
  EXPECT_EQ(od.Solve(), solver_error::kInvalidContext);
  EXPECT_EQ(od.CountMessages(L"Field TargetDestinationCount missing in Origins."), 1);
}

TEST_P(MatrixOnBothPaths, ACancelAtAnyPointAbortsAndLeavesNoLines) {
  HighStreet od(GetParam(), "ABC", "DE");
  // The lower bound on the polls keeps the test from passing with hardly a cancel tried. The
  // callback looks at the lines after each cancelled solve.
  EXPECT_GT(od.CancelAtEachPoll([&] { EXPECT_THAT(od.Names(), IsEmpty()); }), 5);
  // The last solve runs to its end: three origins by two destinations make six lines.
  EXPECT_EQ(od.Names().size(), 6u);
}

// Wherever a solve is cancelled, the lines, the origins and the destinations, in memory or in a workspace, hold the
// whole answer or none of it: a first solve's cancel leaves them as they were, a later one's as they were or emptied
// of the earlier answer. A cancel given as the lines are written, all searched, reaches no poll and leaves the whole
// answer: the classic path tells that it writes them where it draws them, the engine once it has written them. The
// engine writes the lines of each origin while later ones may be searched, and heeds a cancel before each: one given
// as its last search is done ends the solve.
TEST_P(MatrixOnBothPaths, ACancelAtAnyPollWritesTheWholeAnswerOrNone) {
  const auto writing = [](const StepProgressor::State& state) { return state.message.starts_with(L"Writing"); };
  // The engine steps once for each search that it has taken, before it writes that search's lines.
  const auto all_searched = [](const StepProgressor::State& state) {
    return state.message == L"Solving" && state.position == state.maximum;
  };
  const std::vector<std::wstring> classes{L"ODLines", L"Origins", L"Destinations"};
  const TemporaryFolder folder;
  for (const bool stored : {false, true}) {
    for (const OutputLineType lines : {OutputLineType::kStraight, OutputLineType::kNone}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(lines) << (stored ? ", stored" : ", in memory"));
      // Each stored pass gets a file named by its line type, so the second workspace does not meet
      // the first one's file in the shared folder.
      const std::string file = "lines" + std::to_string(static_cast<int>(lines)) + ".lms";
      const Ref<Workspace> workspace = stored ? CreateWorkspace(PathText(folder.path() / file)) : nullptr;
      // X reaches neither destination, so the whole answer holds six lines for four origins.
      const auto made = workspace ? std::make_unique<HighStreet>(*workspace, GetParam(), "ABCX", "DE")
                                  : std::make_unique<HighStreet>(GetParam(), "ABCX", "DE");
      HighStreet& od = *made;
      od->put_OutputLines(lines);
      // The callback runs between the two answers: it checks the six lines of the first, then
      // lowers the count to 1, so that the second answer has three and cannot be mistaken for the
      // first.
      const auto [none, answer] = od.ExpectEachCancelOfTwoAnswers(
          classes,
          [&] {
            EXPECT_EQ(od.Names().size(), 6u);
            od->put_DefaultTargetDestinationCount(1);
          },
          5);
      EXPECT_EQ(od.Names().size(), 3u);
      // With two destinations a count of 2 limits nothing, so the late solve must bring back the
      // six-line answer in place of the three lines that stand now.
      od->put_DefaultTargetDestinationCount(2);
      const auto late = od.SolveCancelledWhen(writing);
      // Only the classic path without line shapes never sends the "Writing" message, so no cancel
      // is given there and the solve simply completes.
      EXPECT_EQ(late.given, GetParam() == SolvePath::kEngine || lines != OutputLineType::kNone);
      EXPECT_EQ(late.outcome, S_OK);
      EXPECT_EQ(od.StatesOf(classes), answer);
      if (GetParam() == SolvePath::kEngine) {
        // The full answer of the late solve stands at this point. The cancel at the last search
        // must clear it, although lines of earlier origins may have been written by then.
        const auto last = od.SolveCancelledWhen(all_searched);
        EXPECT_TRUE(last.given);
        EXPECT_EQ(last.outcome, E_ABORT);
        EXPECT_EQ(od.StatesOf(classes), none);
      }
    }
  }
}

// The barrier adds ten minutes between A and B. The pair A to C is already in the matrix and keeps
// its 2 minutes, while the new pair A to D is searched past the barrier: 3 + 10 = 13. Accumulating
// another attribute makes all pairs be searched again, and A to C becomes 12.
TEST(MatrixUpdate, SearchesOnlyNewPairsUnlessTheAttributesChange) {
  HighStreet od(SolvePath::kClassic, "A", "C");
  od.KeepMatrix(ODCostMatrixType::kUpdate);
  ASSERT_OK(od.Solve());
  od.Add(L"Barriers", od.Town().Point("AB"), {{L"BarrierType", 2}, {L"Attr_Minutes", 10.0}});
  od.AddAt(L"Destinations", 'D');
  ASSERT_OK(od.Solve());
  ExpectSameCosts(od.MatrixCosts(), {{{1, 1}, 2}, {{1, 2}, 13}});

  od.Accumulate({L"Meters"});
  ASSERT_OK(od.Solve());
  ExpectSameCosts(od.MatrixCosts(), {{{1, 1}, 12}, {{1, 2}, 13}});
}

// An update cancelled at any poll, after a barrier, a destination and an origin came, keeps no matrix that answers as
// valid: the next solve searches all pairs anew and its costs are those of a matrix made anew, the barrier's included.
TEST(MatrixUpdate, CancelledAtAnyPollKeepsNoMatrixAndTheNextSolveSearchesAllPairs) {
  for (const ODCostMatrixType type : {ODCostMatrixType::kUpdate, ODCostMatrixType::kFull}) {
    SCOPED_TRACE(static_cast<int>(type));
    HighStreet od(SolvePath::kClassic, "AB", "C");
    od.KeepMatrix(type);
    ASSERT_OK(od.Solve());
    od.Add(L"Barriers", od.Town().Point("AB"), {{L"BarrierType", 2}, {L"Attr_Minutes", 10.0}});
    od.AddAt(L"Destinations", 'D');
    od.AddAt(L"Origins", 'E');
    EXPECT_GT(od.CancelAtEachPoll([&] {
      EXPECT_THAT(od.Names(), IsEmpty());
      // Either no matrix is left or one that says it is not valid; both are accepted.
      EXPECT_FALSE(od.Matrix() && Get(od.Matrix(), &IRZResult::get_HasValidResult));
    }),
              2);
    // A to C at 12 proves the new search, as a pair kept from before the barrier would still cost
    // 2. Origins B and E do not pass the barrier, so their costs are plain distances in minutes.
    ExpectSameCosts(od.MatrixCosts(), {{{1, 1}, 12}, {{1, 2}, 13}, {{2, 1}, 1}, {{2, 2}, 2}, {{3, 1}, 2}, {{3, 2}, 1}});
  }
}

// B is away while D arrives, so a solve passes in which B to D is not asked for. When B returns,
// as row 3, the matrix must have both of its pairs, C at 1 and D at 2, whatever it kept from the
// first solve.
TEST(MatrixUpdate, CompletesThePairsOfALocationThatWasLeftOutForAWhile) {
  HighStreet od(SolvePath::kClassic, "AB", "C");
  od.KeepMatrix(ODCostMatrixType::kUpdate);
  ASSERT_OK(od.Solve());
  od.table(L"Origins")->GetRow(2)->Delete();
  od.AddAt(L"Destinations", 'D');
  ASSERT_OK(od.Solve());
  od.AddAt(L"Origins", 'B');
  ASSERT_OK(od.Solve());
  ExpectSameCosts(od.MatrixCosts(), {{{1, 1}, 2}, {{1, 2}, 3}, {{3, 1}, 1}, {{3, 2}, 2}});
}

// The origins lie in different zones, so one local start time would mean two different moments and
// is refused. Given as UTC it is a single moment, and the same origins are solved.
TEST(MatrixSolver, ALocalStartTimeNeedsOriginsInOneZone) {
  const TestNetwork town = TwoZones();
  MatrixAnalysis od(town.network());
  for (const std::string_view street : {"AB", "BC"}) od.Add(L"Origins", town.Point(street));
  od.Add(L"Destinations", town.Point("BC"));
  od->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime);
  EXPECT_EQ(od.Solve(), od_error::kSeveralTimeZones);
  od->put_TimeOfDayIsUTC(true);
  EXPECT_OK(od.Solve());
}

// The inputs are prepared while B is the only destination. C is added afterwards, so the first
// solve, which uses the prepared inputs, misses it; the second reads the classes anew and finds
// both.
TEST(MatrixSolver, TakesPreparedInputsForOneSolve) {
  HighStreet od(SolvePath::kEngine, "A", "B");
  EXPECT_FALSE(Get(od.operator->(), &RZODCostMatrixSolver::PrepareODInputs, &od.context(), nullptr, nullptr));
  EXPECT_EQ(Get(od.operator->(), &RZODCostMatrixSolver::GetOriginElementType, 1), ElementType::kJunction);
  int32_t zone = 0;
  // Origins are counted from 1 here, and there is one, so 2 is out of range.
  EXPECT_EQ(od->GetOriginTimeZone(2, &zone), E_INVALIDARG);
  od.AddAt(L"Destinations", 'C');
  ASSERT_OK(od.Solve());
  EXPECT_THAT(od.Names(), ElementsAre(L"A - B"));
  ASSERT_OK(od.Solve());
  EXPECT_THAT(od.Names(), ElementsAre(L"A - B", L"A - C"));
  EXPECT_EQ(Get(od.solver(), &IRZSolver::EstimateOutputCount, &od.context()), 2);
}

TEST_P(MatrixOnBothPaths, WritesItsLogAndItsMetrics) {
  const TemporaryFolder folder;
  constexpr std::wstring_view kKey = L"Software\\KOVU\\Travexor\\ODCostMatrix";
  const ScopedSetting write(kKey, L"WriteLog", 1);
  const ScopedSetting file(kKey, L"LogFile", PathText(folder.path() / "od.log"));
  HighStreet od(GetParam(), "A", "BD");
  od.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(od.Solve());

  std::string line;
  std::getline(std::ifstream(folder.path() / "od.log"), line);
  // One origin by two destinations gives "1x2", and the total is the sum over both pairs: A to B
  // takes 1 and A to D takes 3.
  EXPECT_THAT(line, testing::ContainsRegex("  1x2  TotalTime .*  TotalCost 4.000000  QueryAdjCount"));
  EXPECT_EQ(od.CountMessages(GetParam() == SolvePath::kEngine ? L"GraphSearchTime" : L"LastMultiAStarAlgoStatistics"),
            1);
}

// The log is appended to in place, so a name that links to a database's file, as a network's graph file, is passed
// over, and a hard link to one is first made a file of its own.
TEST(MatrixSolver, AppendsNoLogToAFileOfADatabase) {
  const test::DatabaseFileLinks folder;
  const std::filesystem::path graph = folder.graph();
  constexpr std::wstring_view kKey = L"Software\\KOVU\\Travexor\\ODCostMatrix";
  const ScopedSetting write(kKey, L"WriteLog", 1);
  for (const char* name : test::DatabaseFileLinks::kNames) {
    SCOPED_TRACE(name);
    const ScopedSetting file(kKey, L"LogFile", PathText(folder.path() / name));
    HighStreet od(SolvePath::kEngine, "A", "BD");
    ASSERT_OK(od.Solve());
    // Whichever link the log is pointed at, the solve succeeds and the graph file keeps its
    // content.
    EXPECT_EQ(ReadFile(graph), "graph");
  }
  EXPECT_THAT(ReadFile(folder.path() / "hard.log"), testing::StartsWith("graph"));
  // "graph" is five bytes, so a larger file shows that the log was appended after the copied
  // content.
  EXPECT_GT(std::filesystem::file_size(folder.path() / "hard.log"), 5);
}

// Two origins are searched, yet the warning comes once, and the lines are written in full all the
// same.
TEST(MatrixSolver, TellsOnceOfSearchLogsThatCannotBeWritten) {
  const UnwritableSearchLogs logs;
  HighStreet od(SolvePath::kClassic, "AE", "BD");
  ASSERT_OK(od.Solve());
  EXPECT_EQ(od.Names().size(), 4u);
  EXPECT_EQ(od.CountMessages(logs.Warning()), 1);
}

}  // namespace
}  // namespace kovu::test
