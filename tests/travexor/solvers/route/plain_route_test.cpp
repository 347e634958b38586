/*
 * Routes are solved on small drawn towns and compared with costs, rows, messages and line shapes
 * worked out by hand. A test builds a network, fills a RouteAnalysis with stops and settings,
 * solves, and reads the output tables back; many solve the same analysis again after a change,
 * which also shows that nothing is left over from the solve before. Undecorated streets take one
 * minute and are 100 metres long, which is what the expected totals rest on. All tests but the one
 * for the classic path alone run on both solve paths.
 */
#include <fstream>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "tests/support/solving/unwritable_search_logs.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/interfaces/result.h"
#include "travexor/search/multi_astar_settings.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/route/errors.h"

namespace kovu::test {

// This covers each TEST_P of the suite, so a new test below needs no registration of its own.
INSTANTIATE_TEST_SUITE_P(, RouteOnBothPaths, testing::ValuesIn(kBothPaths), testing::PrintToStringParamName());

namespace {

using testing::ElementsAre;

// Call it after a solve that has left a result on the context, since the element tables are read
// from there.
Ref<Table> Traversed(const Analysis& route, ElementType type) {
  const auto result = Require<IRZTraversalResultQuery>(Get(route.context(), &IRZContext::get_Result));
  return Get(result, &IRZTraversalResultQuery::get_ElementClass, type);
}

// Each part must start within a millimetre of where the one before it ended. Measures may stay
// equal from vertex to vertex but never fall, and the last one is the route's total.
void ExpectConnectedAndMeasured(const Geometry& line, double total) {
  for (size_t part = 1; part < line.PartCount(); ++part) {
    EXPECT_NEAR(line.Part(part).front().x, line.Part(part - 1).back().x, 1e-3);
    EXPECT_NEAR(line.Part(part).front().y, line.Part(part - 1).back().y, 1e-3);
  }
  EXPECT_TRUE(std::ranges::is_sorted(line.Vertices(), {}, &Vertex::m));
  EXPECT_NEAR(line.ToPoint().m, total, 1e-3);
}

TEST_P(RouteOnBothPaths, WritesTheRouteItsStopsAndItsLineAgainAndAgain) {
  const TestNetwork town = Streets(kTwoBlocks).Minutes("AD", 5).Minutes("BE", 5).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.Accumulate({L"Meters"});
  route.AddStop(town.Point("AB", 0.25, 5), {{L"Name", L"Home"}});
  route.AddPlace(L"Stops", town, town.At('C'), {{L"Attr_Minutes", 10.0}, {L"Attr_Meters", 7.0}});
  route.AddStop(town.Point("EF", 0.5, 5), {{L"Name", L"Work"}});

  // The second solve must replace the rows of the first, not add to them.
  for (int solve = 0; solve < 2; ++solve) {
    ASSERT_OK(route.Solve());
    EXPECT_FALSE(route.partial());
    EXPECT_THAT(route.Column<std::wstring>(L"Routes", L"Name"), ElementsAre(L"Home - Work"));
    EXPECT_THAT(route.OfRoutes(L"FirstStopID"), ElementsAre(1));
    EXPECT_THAT(route.OfRoutes(L"LastStopID"), ElementsAre(3));
    EXPECT_THAT(route.OfRoutes(L"StopCount"), ElementsAre(3));
    EXPECT_THAT(route.OfRoutes(L"StartTime"), ElementsAre(-1));
    EXPECT_NEAR(route.Total(), 13.25, 1e-6);
    EXPECT_THAT(route.OfStops(L"Sequence"), ElementsAre(1, 2, 3));
    // From 0.25 on AB to C is 0.75 + 1 minutes, and the 10 spent at C count into its own arrival:
    // 11.75. BE at 5 minutes is dearer than going round by F, so the last leg is 1 + 0.5, which
    // gives 13.25. The meters go the same way: 175 + 7, then 150 more.
    EXPECT_THAT(route.OfStops(L"Cumul_Minutes"), AreNear({0, 11.75, 13.25}));
    EXPECT_THAT(route.OfStops(L"Cumul_Meters"), AreNear({0, 182, 332}, 0.5));
    EXPECT_THAT(route.OfStops(L"DepartCurbApproach"), ElementsAre(1, -1, -1));
    // Both offset points lie on the same side of their streets as drawn. AB is driven as drawn and
    // EF against it, so one reads 1 and the other 2. The stop at the junction C has no side, and
    // neither has an end of the route that is not driven.
    EXPECT_THAT(route.OfStops(L"ArriveCurbApproach"), ElementsAre(-1, -1, 2));
    EXPECT_EQ(town.LettersOn(*route.Line()), "BCF");
    ExpectConnectedAndMeasured(*route.Line(), 13.25);
  }
}

TEST_P(RouteOnBothPaths, EachRouteGetsItsOwnLineWhenAnotherCannotBeSolved) {
  const TestNetwork town = Streets(R"(
      A---B---C   G---H
      |   |   |
      D---E---F)")
                               .Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "AG", L"across");
  route.AddStops(town, "DEF", L"south");
  route.AddStops(town, "AC", L"North");

  for (const auto& [lines, north] : {std::pair(OutputLineType::kTrueShape, "ABC"), {OutputLineType::kStraight, "AC"}}) {
    route->put_OutputLines(lines);
    ASSERT_OK(route.Solve());
    EXPECT_TRUE(route.partial());
    EXPECT_EQ(route.CountMessages(L"No route for \"across\" from location \"A\" to location \"G\"."), 1);
    // The failure is marked on G, the stop that could not be reached, while A and the stops of the
    // other routes keep 0.
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 5, 0, 0, 0, 0, 0));
    EXPECT_THAT(route.Column<std::wstring>(L"Routes", L"Name"), ElementsAre(L"North", L"south"));
    EXPECT_EQ(route.Line(0)->VertexCount(), std::string(north).size());
    EXPECT_EQ(town.LettersOn(*route.Line(1)), "DEF");
  }

  // With the solvable routes gone, the same failure is no longer a partial answer but makes the
  // whole solve fail.
  route.table(L"Stops")->DeleteRows({.where = L"RouteName <> 'across'"});
  EXPECT_EQ(route.Solve(), solver_error::kNoSolution);
  EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 5));
}

// Names that differ only in blanks are routes of their own, and a straight line joins the stops of its route alone.
TEST_P(RouteOnBothPaths, EachRouteIsDrawnThroughItsOwnStopsWhateverBlanksItsNameHas) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "AB", L"bus");
  route.AddStops(town, "DE", L"bus ");
  route.AddStops(town, "CA", L"  ");
  // A lone stop without a route name gets no route. If blank names were treated as no name, E
  // would join C and A; if trailing blanks were cut, the two bus routes would become one.
  route.AddStops(town, "E");
  for (const auto& [lines, blank] : {std::pair(OutputLineType::kTrueShape, "CBA"), {OutputLineType::kStraight, "CA"}}) {
    route->put_OutputLines(lines);
    ASSERT_OK(route.Solve());
    EXPECT_THAT(route.Column<std::wstring>(L"Routes", L"Name"), ElementsAre(L"  ", L"bus", L"bus "));
    EXPECT_EQ(town.LettersOn(*route.Line(0)), blank);
    EXPECT_EQ(town.LettersOn(*route.Line(1)), "AB");
    EXPECT_EQ(town.LettersOn(*route.Line(2)), "DE");
  }
}

TEST_P(RouteOnBothPaths, TraversalRowsChainAndAddUpToTheTotals) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D---E)")
                               .TurnDelays({.right = 30, .left = 60})
                               .Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStop(town.Point("AB"));
  route.AddStop(town.Point("BD", 0.75), {{L"Attr_Minutes", 3.0}});
  route.AddStop(town.Point("DE"));
  route.Add(L"Barriers", town.Point("BD", 0.25), {{L"BarrierType", 2}, {L"Attr_Minutes", 4.0}});
  ASSERT_OK(route.Solve());
  // Driving takes 0.5 + 1 + 0.5 = 2 minutes. The right turn at B adds 30 seconds and the left turn
  // at D 60, the barrier adds 4 minutes and the stop on BD 3.
  EXPECT_NEAR(route.Total(), 2 + 0.5 + 4 + 3 + 1, 1e-6);

  const Ref<Table> junctions = Traversed(route, ElementType::kJunction);
  std::map<int64_t, double> turn_onto;
  for (Row& turn : Traversed(route, ElementType::kTurn)->Search()) {
    turn_onto[turn.Value(L"ToEdgeID").ToInt64()] = turn.Value(L"Attr_Minutes").ToDouble();
  }
  // The count must come before the walk below, where looking up an edge without a turn inserts a
  // zero for it.
  EXPECT_EQ(turn_onto.size(), 2u);

  double sum = 0;
  int64_t standing_at = 1;
  const auto pass = [&](const Row& element) {
    sum += element.Value(L"Attr_Minutes").ToDouble();
    EXPECT_NEAR(element.Value(L"Cumul_Minutes").ToDouble(), sum, 1e-9);
    EXPECT_EQ(element.Value(L"RouteID").ToInt32(), 1);
  };
  for (Row& edge : Traversed(route, ElementType::kEdge)->Search()) {
    EXPECT_EQ(edge.Value(L"FromJunctionID").ToInt64(), standing_at);
    // The delay of the turn onto an edge is already part of the edge's cumulative cost, so it is
    // added before the edge is checked. The junction at its end follows, with the minutes of a
    // stop or barrier there.
    sum += turn_onto[edge.Id()];
    pass(edge);
    standing_at = edge.Value(L"ToJunctionID").ToInt64();
    pass(*junctions->GetRow(standing_at));
  }
  EXPECT_NEAR(sum, route.Total(), 1e-9);
  ExpectConnectedAndMeasured(*route.Line(), sum);
}

TEST_P(RouteOnBothPaths, StopsMayCoincideAndTotalsNeedNoTraversalResult) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network(), GetParam());
  route->put_OutputLines(OutputLineType::kNone);
  route->put_CreateTraversalResult(false);
  for (const MapPlace& place : {town.At('A'), town.At('A'), town.Midway("CD"), town.Midway("CD"), town.At('B')}) {
    route.AddPlace(L"Stops", town, place);
  }
  ASSERT_OK(route.Solve());
  EXPECT_THAT(route.OfStops(L"Cumul_Minutes"), AreNear({0, 0, 2.5, 2.5, 4}));
  // The engine path leaves a result on the context even when no traversal result is asked for, and
  // the classic path leaves none.
  EXPECT_EQ(Get(route.context(), &IRZContext::get_Result) != nullptr, GetParam() == SolvePath::kEngine);
}

TEST_P(RouteOnBothPaths, GoesOnFromStopsThatAllowNoUTurn) {
  const TestNetwork town = Streets(kTwoBlocks).Minutes("AD", 2).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStop(town.Point("AB", 0.5, 5), {{L"CurbApproach", 3}});
  const int32_t stop = route.AddStop(town.Point("BC", 0.25, 5));
  route.AddStop(town.Point("BE", 0.25, 5), {{L"CurbApproach", 3}});
  ASSERT_OK(route.Solve());
  // The middle stop may still be left the way it was reached, although the network bans U-turns:
  // 0.5 + 0.25 to get there, then 0.25 back to B and 0.25 down BE.
  EXPECT_NEAR(route.Total(), 0.75 + 0.5, 1e-6);

  // Round the block either way; the way that ends going up to B is the shorter one.
  route.Edit(L"Stops", stop, {{L"CurbApproach", 3}});
  ASSERT_OK(route.Solve());
  // From the middle stop on to C, F and E and up BE is 0.75 + 1 + 1 + 0.75 = 3.5. Reaching that
  // stop from C instead costs 4.25 by B, E and F, then 0.5 to the last stop: 4.75 against 4.25.
  EXPECT_NEAR(route.Total(), 0.75 + 3.5, 1e-6);
  EXPECT_EQ(town.LettersOn(*route.Line()), "BCFE");
  EXPECT_THAT(route.OfStops(L"ArriveCurbApproach"), ElementsAre(-1, 1, 2));
}

TEST_P(RouteOnBothPaths, ReportsAStopThatCannotBeLeftWithoutAUTurn) {
  const TestNetwork town = Streets(kHighStreet).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "A");
  route.AddStop(town.Point("CD"), {{L"CurbApproach", 3}, {L"Name", L"Shop"}});
  route.AddStops(town, "B");
  for (const bool with_windows : {false, true}) {
    route->put_UseTimeWindows(with_windows);
    route.Edit(L"Stops", 1, {{L"TimeWindowStart", Clock(8)}});
    EXPECT_EQ(route.Solve(), solver_error::kNoSolution);
    EXPECT_EQ(route.CountMessages(L"No route from location \"Shop\" to location \"B\"."), 1);
    // The shop is reached from A heading for D, and the street ends at E, so there is no way back
    // to B. The mark goes on B, the end of the failed leg, with time windows or without.
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 5));
  }
}

TEST_P(RouteOnBothPaths, KeepsToTheCutoffOfALeg) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "ACE");
  route.Edit(L"Stops", 2, {{L"Attr_Minutes", 9.0}});
  // Each leg takes 2 minutes. The cutoff of 2.5 holds although the route takes 4 and the stop at C
  // adds 9, so it is measured per leg and without the time spent at stops.
  route.Override(L"RouteCutoff", 2.5);
  EXPECT_OK(route.Solve());
  route.Override(L"RouteCutoff", 1.5);
  EXPECT_EQ(route.Solve(), solver_error::kNoSolution);
}

TEST_P(RouteOnBothPaths, CanBeCancelledAndGivesTheProgressorBack) {
  const TestNetwork town = Streets(kHighStreet).Build();
  for (const bool reorder : {false, true}) {
    RouteAnalysis route(town.network(), GetParam());
    route->put_FindBestSequence(reorder);
    route.AddStops(town, "ACE", L"first");
    route.AddStops(town, "BD", L"second");
    const auto cancel = Make<TrackCancel>();
    const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
      if (state.message != L"Computing \"Routes\" for \"second\"") return;
      EXPECT_EQ(state.maximum, reorder ? 7 : 3);
      cancel->Cancel();
    });
    cancel->SetProgressor(progressor);
    // The cancel comes from the callback alone, so E_ABORT also proves that the message for the
    // second route was seen. The first route had its turn by then, and still no row may remain.
    EXPECT_EQ(route.Solve(cancel), E_ABORT);
    EXPECT_EQ(cancel->Progressor(), progressor);
    EXPECT_TRUE(route.Rows(L"Routes").empty());
  }
}

TEST_P(RouteOnBothPaths, ReportsItsMetricsAndStatisticsWhenAskedTo) {
  const TestNetwork town = Streets(kHighStreet).Build();
  const TemporaryFolder folder;
  const ScopedSetting write(settings_key::kTravexor, L"WriteStats", 1);
  const ScopedSetting where(settings_key::kTravexor, L"LogFolder", PathText(folder.path()) + L"/");
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "ADBE");
  route.Override(L"ReturnPerformanceMetrics", 1);
  route.Override(L"VrpDiagnosticLevel", 1);
  for (const bool reorder : {false, true}) {
    route->put_FindBestSequence(reorder);
    ASSERT_OK(route.Solve());
    EXPECT_EQ(route.CountMessages(L"LocateContextTimeInSeconds"), 1);
    EXPECT_EQ(route.CountMessages(L"FindBestSeqVRP"), reorder);
    const std::string stats = ReadFile(folder.path() / "stats.txt");
    // The file is written afresh by each solve: after the second one it holds 7 lines, not 6 + 7.
    EXPECT_EQ(std::ranges::count(stats, '\n'), reorder ? 7 : 6);
    EXPECT_THAT(stats, testing::ContainsRegex("forward star queries [1-9]"));
  }
}

TEST(ClassicRoute, TellsOnceOfSearchLogsThatCannotBeWritten) {
  const TestNetwork town = Streets(kHighStreet).Build();
  const UnwritableSearchLogs logs;
  RouteAnalysis route(town.network(), SolvePath::kClassic);
  route.AddStops(town, "ADBE");
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.Total(), 8, 1e-6);
  // The route has three legs, 3 + 2 + 3 minutes, and the warning must still come once and leave
  // the answer as it is.
  EXPECT_EQ(route.CountMessages(logs.Warning()), 1);
}

TEST_P(RouteOnBothPaths, ReportsTheTopHierarchyLevelOnlyWhenItUsesTheHierarchy) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "AE");
  route.Override(L"ReturnPerformanceMetrics", 1);
  // The hierarchy is switched off on the same analysis, so the level of the first solve must not
  // show up in the second.
  for (const bool hierarchy : {true, false}) {
    Check(route->put_UseHierarchy(hierarchy));
    ASSERT_OK(route.Solve());
    EXPECT_EQ(
        route.CountMessages(hierarchy ? L"\"EffectiveTopHierarchyLevel\": 1" : L"\"EffectiveTopHierarchyLevel\": -1"),
        1)
        << hierarchy;
  }
}

// A cancel at any poll, with and without the best sequence, leaves no routes and no valid result; the solve after it
// answers as one never cancelled. The stops keep the Sequence that they were given, or the order they were given in,
// numbered as the stops are loaded, or the whole new order of every route, which the best sequence writes before it
// draws the routes: never the new order of one route beside the old of another.
TEST_P(RouteOnBothPaths, ACancelAtAnyPollLeavesNoRoutesAndTheNextSolveAnswersWhole) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  std::vector<double> numbered;
  for (const bool reorder : {false, true}) {
    SCOPED_TRACE(reorder ? "best sequence" : "as given");
    const auto prepare = [&](RouteAnalysis& route) {
      if (reorder) route.Reorder(/*preserve_first=*/true, /*preserve_last=*/false);
      // From A the cheapest order is D, F, C at 1 + 2 + 1 minutes, against 3 + 1 + 3 as given. The
      // new order has to differ, or the check could not tell whether it had been written.
      route.AddStops(town, "AFCD", L"first");
      route.AddStops(town, "EB", L"second");
    };
    RouteAnalysis whole(town.network(), GetParam());
    prepare(whole);
    ASSERT_OK(whole.Solve());
    // Kept from the first round for use in the second, where a cancel may strike after the stops
    // are numbered as given and before the best sequence is written. The plain round must
    // therefore run first.
    if (!reorder) numbered = whole.OfStops(L"Sequence");
    RouteAnalysis cancelled(town.network(), GetParam());
    prepare(cancelled);
    const std::vector<double> given = cancelled.OfStops(L"Sequence");
    int reordered = 0;
    const int polls = cancelled.CancelAtEachPoll([&] {
      EXPECT_TRUE(cancelled.Rows(L"Routes").empty());
      const Ref<IRZResult> result = Get(cancelled.context(), &IRZContext::get_Result);
      EXPECT_TRUE(!result || !Get(result, &IRZResult::get_HasValidResult));
      const std::vector<double> sequence = cancelled.OfStops(L"Sequence");
      EXPECT_TRUE(sequence == given || sequence == numbered || sequence == whole.OfStops(L"Sequence"))
          << testing::PrintToString(sequence);
      reordered += sequence == whole.OfStops(L"Sequence");
    });
    EXPECT_GT(polls, 2);
    if (reorder) {
      // At least one cancel must fall after the new order was written, or that state would have
      // gone untested.
      EXPECT_GT(reordered, 0);
    }
    EXPECT_EQ(cancelled.Column<std::wstring>(L"Routes", L"Name"), whole.Column<std::wstring>(L"Routes", L"Name"));
    // Compared exactly, without a tolerance: after all the cancels the same input must give the
    // very same costs.
    EXPECT_EQ(cancelled.OfRoutes(L"Total_Minutes"), whole.OfRoutes(L"Total_Minutes"));
    EXPECT_EQ(cancelled.OfStops(L"Sequence"), whole.OfStops(L"Sequence"));
    EXPECT_EQ(cancelled.Column<std::wstring>(L"Stops", L"Name"), whole.Column<std::wstring>(L"Stops", L"Name"));
  }
}

}  // namespace
}  // namespace kovu::test
