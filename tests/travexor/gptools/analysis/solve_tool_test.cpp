/*
 * Runs the Solve tool on route and closest facility layers in a temporary project and checks what
 * it leaves there: routes, directions, stop statuses, solver settings and the stored traversal
 * result. The fixture's helpers open the project anew from its folder, so an expectation reads
 * saved state and not an object that a run still holds. Many tests solve once, change or break
 * something and solve again, since the rows of the earlier solve show what a failed run undid.
 * Tests that need their own message handler or cancel tracker build an environment and call the
 * tool directly.
 */
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <future>

#include "platform/framework/settings.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/workspace.h"
#include "tests/travexor/gptools/analysis/town_project.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/gptools/framework/layer_results.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

class SolveTool : public TownProject {
 protected:
  /// The stops are not located yet: the solve does that.
  void MakeRoute(std::string_view stops, const Arguments& arguments = {}) {
    ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer", arguments));
    for (const char letter : stops) AddStop(letter);
  }

  // The sequence is one more than the rows already there, so a stop goes to the end of the route:
  // "AE" gives A 1 and E 2, and a later C gets 3. A null window end sets no limit.
  void AddStop(char letter, const Variant& window_end = Variant::Null()) const {
    const Ref<Table> stops = Reopen()->FindClassTable(L"Stops");
    stops->Insert(
        {{L"Shape", town_.Point(letter)}, {L"Sequence", stops->RowCount() + 1}, {L"TimeWindowEnd", window_end}});
  }

  ToolOutcome Solve(Arguments arguments = {}) const {
    arguments.push_back({L"in_network_analysis_layer", L"L"});
    return Run(L"Solve", arguments);
  }

  // Total_Minutes must hold a number in each route, because the optional is dereferenced
  // unchecked. An empty vector therefore means that the layer has no routes.
  std::vector<double> RouteMinutes() const {
    std::vector<double> minutes;
    const Ref<Cursor> routes = Reopen()->FindClassTable(L"Routes")->Search();
    while (const Ref<Row> route = routes->Next()) minutes.push_back(*route->Value(L"Total_Minutes").TryDouble());
    return minutes;
  }

  /// Whether the next tool of this process finds the layer solved.
  bool NextToolFindsASolve() const {
    // A fresh environment loads the layer from the folder, as a following command would, so the
    // answer depends on the stored result and not on the layer that was just solved.
    gp::Environment environment(folder_.path());
    return RestoreLayerResult(*As<AnalysisMapLayer>(environment.FindLayer(L"L")));
  }
};

TEST_F(SolveTool, WritesTheRouteAndReplacesItsDirections) {
  MakeRoute("AE");
  const ToolOutcome solved = Solve();
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  EXPECT_TRUE(solved.parameters.Find(L"solve_succeeded")->Bool());
  // From A to E the way is A-B, then C or D, then E: three streets of a minute each.
  EXPECT_EQ(RouteMinutes(), std::vector{3.0});
  const int64_t points = Reopen()->DirectionPoints()->RowCount();
  EXPECT_GE(points, 3);
  ASSERT_SUCCEEDS(Solve());
  // The second solve has to replace the direction points of the first; adding to them would double
  // the count.
  EXPECT_EQ(Reopen()->DirectionPoints()->RowCount(), points);
}

TEST_F(SolveTool, KeepsOverridesAndTimeWindowsButNotWhatIsForOneRun) {
  MakeRoute("A", {{L"time_of_day", L"2026-03-14T06:00"}});
  // The OLE date 46095.5 is noon on 2026-03-14, six hours after the start at 06:00. The
  // three-minute route meets it, so the window is used without being violated.
  AddStop('E', OleDate{46095.5});
  // Read before the solve, so that the 17 meters given to a single run can be shown to leave the
  // saved precision alone.
  const Variant precision = Saved(&IRZSolverOutputGeneralization::get_OutputGeometryPrecision);
  ASSERT_SUCCEEDS(Solve({{L"ignore_invalids", L"HALT"},
                         {L"simplification_tolerance", L"17 Meters"},
                         {L"overrides", LR"({"UseRuntime":false})"}}));
  EXPECT_TRUE(Saved(&IRZSolverDefinition::get_IgnoreInvalidLocations));
  EXPECT_EQ(Saved(&IRZSolverOutputGeneralization::get_OutputGeometryPrecision), precision);
  EXPECT_TRUE(Saved(&IRZRouteSolver::get_UseTimeWindows));
  EXPECT_NE(Saved(&IRZSolverOverrides::get_SolverOverrides), nullptr);
  // Overrides belong to the latest call: a solve without the argument clears those that the solve
  // before had saved.
  ASSERT_SUCCEEDS(Solve());
  EXPECT_EQ(Saved(&IRZSolverOverrides::get_SolverOverrides), nullptr);
  EXPECT_EQ(Solve({{L"simplification_tolerance", L"0 Meters"}}).Codes(), std::vector{180});
}

TEST_F(SolveTool, OverridesThatAreNoJsonObjectSayWhatIsWrong) {
  MakeRoute("AE");
  // 1e400 is beyond the range of a double, about 1.8e308. NaN is no JSON value, and its N is the
  // 16th character of the text. The array is valid JSON, so it gets past the parser and is refused
  // for its kind.
  const std::pair<const wchar_t*, const char*> cases[] = {
      {LR"({"UseRuntime": 1e400})", "The text is not JSON (Invalid JSON: number overflow"},
      {LR"({"UseRuntime": NaN})", "The text is not JSON (Invalid JSON: parse error at line 1, column 16"},
      {LR"([1, 2])", "The text is not a JSON object, so the solve has no overrides."},
  };
  for (const auto& [text, reason] : cases) {
    const ToolOutcome solved = Solve({{L"overrides", text}});
    EXPECT_THAT(solved.Log(), ::testing::HasSubstr(reason));
  }
}

TEST_F(SolveTool, TheLayerSaysWhetherAStopWithoutAPlaceHaltsUnlessTheCallDoes) {
  MakeRoute("AE", {{L"ignore_invalid_locations", L"HALT"}});
  // A third stop without a shape has no place to be located at, which makes it the invalid
  // location of this test.
  Reopen()->FindClassTable(L"Stops")->Insert({{L"Sequence", 3}});
  EXPECT_FALSE(Solve().succeeded);

  const ToolOutcome continued = Solve({{L"terminate_on_solve_error", L"CONTINUE"}});
  EXPECT_TRUE(continued.succeeded) << continued.Log();
  EXPECT_FALSE(continued.parameters.Find(L"solve_succeeded")->Bool());
  EXPECT_THAT(continued.Log(), ::testing::HasSubstr("Invalid locations detected.")) << "the cause stays, as a warning";
  EXPECT_THAT(continued.Codes(Severity::kError), IsEmpty()) << continued.Log();
  EXPECT_THAT(RouteMinutes(), IsEmpty());

  // SKIP on the call outranks the layer's HALT: the stop without a place is warned of and left
  // out, and A to E is solved as usual.
  const ToolOutcome skipped = Solve({{L"ignore_invalids", L"SKIP"}});
  EXPECT_THAT(skipped.Codes(Severity::kWarning), Contains(30025)) << skipped.Log();
  EXPECT_EQ(RouteMinutes(), std::vector{3.0});
}

TEST_F(SolveTool, ASolveThatFailsKeepsTheStatusesThatTellWhichStopIsAtFault) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeRouteAnalysisLayer", {{L"ignore_invalid_locations", L"HALT"}}));
  const Ref<Table> places = town_.workspace()->CreateTable(
      {L"Places", {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()})}});
  for (const char letter : {'A', 'E'}) places->Insert({{L"Shape", town_.Point(letter)}});
  ASSERT_SUCCEEDS(Run(L"AddLocations", {{L"in_network_analysis_layer", L"L"},
                                        {L"sub_layer", L"Stops"},
                                        {L"in_table", town_.workspace()->Path() + L"/Places"},
                                        {L"allow_auto_relocate", L"NO_ALLOW"}}));
  // The street on which the second stop was located, kept so that each pass of the loop can put it
  // back.
  const Variant street = Reopen()->FindClassTable(L"Stops")->GetRow(2)->Value(L"SourceOID");
  // A run that goes on past the failed solve keeps the same rows, and no more of the solve before than one that stops.
  for (const wchar_t* on_error : {L"TERMINATE", L"CONTINUE"}) {
    SCOPED_TRACE(ToUtf8(on_error));
    const Ref<Row> moved = Reopen()->FindClassTable(L"Stops")->GetRow(2);
    // The pass before left the stop on street 999, so it is repaired and solved first. Without
    // that there would be no routes and no result for the failing solve to drop.
    moved->Set(L"SourceOID", street);
    moved->Store();
    ASSERT_SUCCEEDS(Solve());
    ASSERT_TRUE(NextToolFindsASolve());
    // The second stop's street is gone, and the stop may not be moved.
    moved->Set(L"SourceOID", 999);
    moved->Store();

    EXPECT_EQ(Solve({{L"terminate_on_solve_error", on_error}}).succeeded, std::wstring_view(on_error) == L"CONTINUE");
    std::vector<int32_t> statuses;
    for (const Row& stop : Reopen()->FindClassTable(L"Stops")->Search()) {
      // A status that is null reads as -1, so it cannot pass for the 0 of a located stop.
      statuses.push_back(stop.Value(L"Status").TryInt32().value_or(-1));
    }
    EXPECT_EQ(statuses, (std::vector<int32_t>{0, static_cast<int32_t>(LocationStatus::kElementNotLocated)}));
    EXPECT_THAT(RouteMinutes(), IsEmpty());
    EXPECT_FALSE(NextToolFindsASolve());
  }
}

TEST_F(SolveTool, EditsThatCannotBeSavedAreNoSuccess) {
  MakeRoute("AE");
  gp::Environment environment(folder_.path());
  // The stop is added through this environment's layer, because the run below uses the same
  // environment.
  const auto layer = As<AnalysisMapLayer>(environment.FindLayer(L"L"));
  // The disk fills up when the tool warns of this stop, which is after the solve.
  layer->FindClassTable(L"Stops")->Insert({{L"Sequence", 3}});
  rlimit room;
  getrlimit(RLIMIT_FSIZE, &room);
  // Only the soft limit drops to zero. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  const rlimit full{0, room.rlim_max};
  // By default a write past the limit kills the process with this signal. Ignored, the signal lets
  // the write fail with an error that the tool can report.
  std::signal(SIGXFSZ, SIG_IGN);
  const auto messages = Make<Messages>([&](const GPMessage& message) {
    if (message.code == 30025) setrlimit(RLIMIT_FSIZE, &full);
  });
  const auto cancel = Make<TrackCancel>();
  gp::Execution run{environment, *messages, *cancel};
  const gp::RunResult result = gp::RunTool(*gp::FindTool(L"Solve"), {{L"in_network_analysis_layer", L"L"}}, run);
  // The limit is lifted before the checks, which open the project again.
  setrlimit(RLIMIT_FSIZE, &room);
  EXPECT_THAT(RouteMinutes(), IsEmpty());
  EXPECT_FALSE(result.parameters.Find(L"solve_succeeded")->Bool());
  EXPECT_THAT(messages->All(), Contains(::testing::Field(&GPMessage::code, 30009)));
}

TEST_F(SolveTool, ARouteThatTheDatabaseRefusesLeavesTheRoutesAsTheyWere) {
  MakeRoute("AE");
  ASSERT_SUCCEEDS(Solve());
  // With C the route would take 4 minutes, so the 3.0 expected below can only be the route of the
  // first solve.
  AddStop('C');
  // A rule that another program put into the database refuses every new route.
  const Ref<Table> routes = Reopen()->FindClassTable(L"Routes");
  // The trigger is stored in the database file, so it also binds the connections that the tool
  // opens itself. RAISE(ABORT) fails the insert with the given text, which the log has to pass on.
  const std::string rule = "CREATE TRIGGER refuse BEFORE INSERT ON \"" + ToUtf8(routes->Name()) +
                           "\" BEGIN SELECT RAISE(ABORT, 'no new routes'); END";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.path() / "network_analysis.lms" / "data.gpkg").c_str(), &db), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db, rule.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);

  for (const wchar_t* on_error : {L"TERMINATE", L"CONTINUE"}) {
    SCOPED_TRACE(ToUtf8(on_error));
    const ToolOutcome refused = Solve({{L"terminate_on_solve_error", on_error}});
    EXPECT_EQ(refused.succeeded, std::wstring_view(on_error) == L"CONTINUE") << refused.Log();
    if (refused.succeeded) {
      EXPECT_FALSE(refused.parameters.Find(L"solve_succeeded")->Bool());
    } else {
      EXPECT_THAT(refused.Log(), ::testing::HasSubstr("no new routes"));
    }
    EXPECT_EQ(RouteMinutes(), std::vector{3.0});
    EXPECT_FALSE(NextToolFindsASolve());
  }
}

TEST_F(SolveTool, ARunThatFailsAfterTheSolveLeavesNoResultForTheNextTool) {
  MakeRoute("AE");
  ASSERT_SUCCEEDS(Solve());
  ASSERT_TRUE(NextToolFindsASolve());
  AddStop('C');
  Reopen()->FindClassTable(L"Stops")->Insert({{L"Sequence", 4}});
  // The run fails once the routes are solved and written, so that they are undone.
  gp::Environment environment(folder_.path());
  // The handler refers to the variable that it helps to initialize. It runs only when a message
  // arrives, and by then the variable is set. The warning about the stop without a shape triggers
  // it.
  const Ref<Messages> messages = Make<Messages>([&](const GPMessage& message) {
    if (message.code == 30025) messages->Add(gp::Error(gp::msg::kSolveFailed));
  });
  const auto cancel = Make<TrackCancel>();
  gp::Execution run{environment, *messages, *cancel};
  EXPECT_FALSE(gp::RunTool(*gp::FindTool(L"Solve"), {{L"in_network_analysis_layer", L"L"}}, run).succeeded);
  // The route by way of C would take 4.0 minutes; 3.0 shows that the written routes were rolled
  // back.
  EXPECT_EQ(RouteMinutes(), std::vector{3.0});
  EXPECT_FALSE(NextToolFindsASolve());
}

TEST_F(SolveTool, ASolveThatKeepsNoTraversalLeavesTheNextToolNoneOfTheSolveBefore) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeClosestFacilityAnalysisLayer"));
  const auto put = [&](const wchar_t* class_name, char letter) {
    Reopen()->FindClassTable(class_name)->Insert({{L"Shape", town_.Point(letter)}});
  };
  put(L"Facilities", 'A');
  put(L"Incidents", 'C');
  const Arguments classic = {{L"overrides", LR"({"UseRuntime":false})"}};
  ASSERT_SUCCEEDS(Solve(classic));
  ASSERT_TRUE(NextToolFindsASolve());

  // Solved in chunks, the routes from C and E keep no traversal; that of the route from C alone is not theirs.
  put(L"Incidents", 'E');
  constexpr std::wstring_view kChunks = L"Software\\KOVU\\Travexor\\ClosestFacility";
  // Chunking is forced, with one incident in each chunk, so the two incidents are solved apart
  // from each other.
  const ScopedSetting forced(kChunks, L"ForceChunking", 1);
  const ScopedSetting one_each(kChunks, L"IncidentChunkSize", 1);
  ASSERT_SUCCEEDS(Solve(classic));
  EXPECT_EQ(Reopen()->FindClassTable(L"CFRoutes")->RowCount(), 2);
  EXPECT_FALSE(NextToolFindsASolve());
  const Ref<Workspace> out = CreateWorkspace(PathText(folder_.path() / "out.lms"));
  const ToolOutcome copied =
      Run(L"CopyTraversedSourceFeatures", {{L"input_network_analysis_layer", L"L"}, {L"output_location", out->Path()}});
  EXPECT_THAT(copied.Codes(), Contains(gp::msg::kSolverHasNoTraversal)) << copied.Log();
  const ToolOutcome described = Run(L"Directions", {{L"in_network_analysis_layer", L"L"},
                                                    {L"file_type", L"TEXT"},
                                                    {L"out_directions_file", PathText(folder_.path() / "report")}});
  EXPECT_FALSE(described.succeeded) << described.Log();
}

// Each database opened while one lives takes no value longer than the given number of bytes, as SQLite takes none
// longer than a gigabyte by default.
class ShortValues {
 public:
  explicit ShortValues(int bytes) {
    longest_ = bytes;
    // SQLite calls the registered function for each connection opened from now on, so the length
    // is set first. The function takes more arguments than the registration's type says, hence the
    // cast.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Limit));
  }
  // A copy would cancel the registration in its destructor while the first object still needs it.
  ShortValues(const ShortValues&) = delete;
  ~ShortValues() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Limit)); }

 private:
  static int Limit(sqlite3* db, char**, const void*) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, longest_);
    return SQLITE_OK;
  }
  // Static, because SQLite hands the callback no data of the caller's.
  static inline int longest_ = 0;
};

TEST_F(SolveTool, AResultTooLongForTheDatabaseIsNotKeptAndTheSolveStands) {
  std::string there_and_back;
  for (int leg = 0; leg < 48; ++leg) there_and_back += "AE";
  // 48 times "AE" makes 96 stops and 95 legs of three minutes, 285 minutes in all.
  MakeRoute(there_and_back);
  ASSERT_SUCCEEDS(Solve());
  const std::wstring document = L"traversal result of " + Reopen()->Definition().layers.front()->data.dataset;
  const auto kept = [&] {
    return OpenWorkspace(PathText(folder_.path() / "network_analysis.lms"))->FindStoredDocument(document);
  };
  ASSERT_TRUE(kept());
  // The database can still read that result, but not that of a longer route; nothing else that the solve writes comes
  // near either.
  const auto length = static_cast<int>(kept()->content.size());
  for (const char letter : std::string_view("CECECECE")) AddStop(letter);
  {
    // The limit reaches only databases opened within this block, so the checks after it read the
    // stored document without one.
    const ShortValues limit(length + 1024);
    const ToolOutcome solved = Solve();
    ASSERT_TRUE(solved.succeeded) << solved.Log();
    // The eight added stops go from E to C and back, one minute a leg: 285 + 8 = 293.
    EXPECT_EQ(RouteMinutes(), std::vector{293.0});
  }
  // Another thread, as the next command, reads no result from the database, and so solves again.
  EXPECT_EQ(kept()->content, "");
  EXPECT_FALSE(std::async(std::launch::async, [&] { return NextToolFindsASolve(); }).get());
}

TEST_F(SolveTool, ACancelAtAnyMomentLeavesRowsAndSettingsAsTheyWere) {
  struct CancelLater : TrackCancel {
    // With polls_left at 1 the first poll goes on and the second cancels. The counter is atomic,
    // so polls from several threads are counted correctly.
    bool Continue() override { return polls_left-- > 0; }
    std::atomic<int> polls_left;
  };
  MakeRoute("AE");
  ASSERT_SUCCEEDS(Solve());
  AddStop('A');
  const int64_t points = Reopen()->DirectionPoints()->RowCount();

  int polls = 1;
  for (;; ++polls) {
    const auto cancel = Make<CancelLater>();
    cancel->polls_left = polls;
    gp::Environment environment(folder_.path());
    // HALT and the overrides are settings that a cancelled run must take back. CONTINUE must not
    // turn a cancel into a success, which would end the loop early.
    const Arguments arguments = {{L"in_network_analysis_layer", L"L"},
                                 {L"ignore_invalids", L"HALT"},
                                 {L"terminate_on_solve_error", L"CONTINUE"},
                                 {L"overrides", LR"({"ThreadCount":1})"}};
    if (RunTool(*gp::FindTool(L"Solve"), arguments, environment, cancel).succeeded) break;
    const auto layer = As<AnalysisMapLayer>(environment.FindLayer(L"L"));
    // The solver is taken from the layer that the cancelled run worked on, so this checks the
    // object in memory, while RouteMinutes reads the saved project.
    const auto solver = Require<IRZSolverDefinition>(Get(layer->Context(), &IRZContext::get_Solver));
    ASSERT_FALSE(layer->GetWorkspace().IsBeingEdited());
    ASSERT_TRUE(Get(solver, &IRZSolverDefinition::get_IgnoreInvalidLocations));
    ASSERT_EQ(ToJsonText(solver), L"");
    ASSERT_EQ(RouteMinutes(), std::vector{3.0}) << polls;
    ASSERT_EQ(layer->DirectionPoints()->RowCount(), points);
  }
  EXPECT_GT(polls, 2);
  // The run that is not cancelled drives from A to E and back to A, twice three minutes.
  EXPECT_EQ(RouteMinutes(), std::vector{6.0});
}

}  // namespace
}  // namespace kovu::test
