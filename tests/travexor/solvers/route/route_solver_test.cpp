/*
 * Checks that a route solver's settings survive being saved and loaded, in current and older
 * forms, and that refused values leave them untouched. The later tests solve small letter maps and
 * then rebuild or swap the network beneath the analysis, to see when stops are located again,
 * which version of the streets a running solve uses and how the tables follow a new network.
 * SettingsOf and UnusualSolver serve the first group: one solver with many settings changed, and
 * one comparable value made from them.
 */
#include "platform/framework/files.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/stream_versions.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/solvers/route/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

// Copies the values into a tuple, so the result outlives a temporary solver such as a freshly
// loaded one. A setting left out here is not compared by the tests that use it.
auto SettingsOf(const IUnknown* object) {
  const auto solver = Require<RZRouteSolver>(object);
  const RouteSettings& route = solver->settings();
  const TimeSettings& time = solver->time();
  return std::tuple(route.find_best_sequence, route.preserve_first_stop, route.preserve_last_stop,
                    route.use_time_windows, route.create_traversal_result, route.output_lines, time.time_of_day,
                    time.usage, time.is_utc, time.input_fields_are_utc, time.synchronize,
                    solver->definition().impedance);
}

Ref<RZRouteSolver> UnusualSolver() {
  const auto solver = Make<RZRouteSolver>();
  solver->put_ImpedanceAttributeName(L"Minutes");
  solver->put_FindBestSequence(true);
  solver->put_PreserveLastStop(false);
  solver->put_UseTimeWindows(true);
  solver->put_CreateTraversalResult(false);
  solver->put_OutputLines(OutputLineType::kTrueShape);
  solver->put_StartTime(Date(1, 5, 6));
  solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  solver->put_TimeOfDayIsUTC(true);
  solver->put_InputDateTimeFieldsAreUTC(true);
  return solver;
}

TEST(RouteSolver, KeepsItsSettingsInEveryForm) {
  const Ref<RZRouteSolver> solver = UnusualSolver();
  EXPECT_EQ(SettingsOf(LoadObject(SaveObject(solver))), SettingsOf(solver));
  EXPECT_EQ(SettingsOf(ObjectFromXml(ObjectToXml(solver))), SettingsOf(solver));
  EXPECT_EQ(SettingsOf(FromJson<RZRouteSolver>(ToJson(solver))), SettingsOf(solver));
}

TEST(RouteSolver, OlderStreamsKeepWhatTheyCan) {
  const auto through = [](DocumentVersion version) {
    // The version goes to both the writing and the reading, which must agree on the layout.
    ObjectStream stream(SaveObject(UnusualSolver(), version), version);
    return Require<RZRouteSolver>(stream.ReadObject());
  };
  for (const DocumentVersion version : {2, 3, 4, 6}) {
    EXPECT_EQ(through(version)->time().time_of_day, Date(1, 5, 6));
    // These versions cannot tell the map's date apart, so kMapDateAndTimeOfDay comes back as the
    // custom date. The date and time themselves survive.
    EXPECT_EQ(through(version)->time().synchronize, DateTimeSynchronizeUsage::kCustomDateAndTimeOfDay);
    EXPECT_EQ(through(version)->settings().output_lines, OutputLineType::kTrueShape);
  }
  // Version 1 holds neither the time nor the line type. The time comes back unused and the lines
  // with measures, while the sequencing flag is kept.
  EXPECT_FALSE(through(1)->time().IsUsed());
  EXPECT_TRUE(through(1)->settings().find_best_sequence);
  EXPECT_EQ(through(1)->settings().output_lines, OutputLineType::kTrueShapeWithMeasure);
}

TEST(RouteSolver, EveryStreamVersionKeepsWhatItHolds) {
  const Ref<RZRouteSolver> solver = UnusualSolver();
  solver->put_DirectionsEnabled(true);
  solver->put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage::kMapDateAndTimeOfDay);
  ExpectEveryStreamVersionKeepsWhatItHolds(
      solver,
      [](int16_t version, const SolverStreamVersion& row, const PersistentSolver& loaded) {
        // The equalities below work both ways: a newer stream must keep a value, and an older one
        // must come back without it. For example, version 3 keeps the time of day but not the
        // map's date, which needs version 4.
        const auto& route = dynamic_cast<const RZRouteSolver&>(loaded);
        EXPECT_TRUE(route.settings().find_best_sequence && route.settings().use_time_windows);
        EXPECT_EQ(route.settings().output_lines,
                  version == 0 ? OutputLineType::kTrueShapeWithMeasure : OutputLineType::kTrueShape);
        // Directions belong to the part that solvers share, so they depend on that part's version
        // and not on the route solver's own.
        EXPECT_EQ(route.directions().enabled, row.common >= 4);
        EXPECT_EQ(route.time().time_of_day == Date(1, 5, 6), version >= 1);
        EXPECT_EQ(route.time().synchronize == DateTimeSynchronizeUsage::kMapDateAndTimeOfDay, version >= 4);
      },
      {474, 512, 524, 618});
}

TEST(RouteSolver, RefusesTimesItCannotUse) {
  const Ref<RZRouteSolver> solver = UnusualSolver();
  // Dates count days from December 30, 1899, so 8 falls in January 1900, and 2958465 is December
  // 31, 9999, a day that is already refused.
  EXPECT_EQ(solver->put_StartTime(8), solver_error::kTimeBefore1970);
  EXPECT_EQ(solver->put_StartTime(2958465), solver_error::kTimeAfter9999);
  EXPECT_EQ(solver->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime), E_INVALIDARG);
  EXPECT_EQ(solver->AddRouteStartTime(L"", 0.5, 1), E_INVALIDARG);
  // Compared with a fresh solver, to show that no refused call left a part of its change behind.
  EXPECT_EQ(SettingsOf(solver), SettingsOf(UnusualSolver()));

  // Without a start time there is nothing to synchronize, so the mode set by UnusualSolver is no
  // longer reported.
  solver->put_UseStartTime(false);
  EXPECT_EQ(Get(solver, &RZRouteSolver::get_DateTimeSynchronizeUsage), DateTimeSynchronizeUsage::kNone);
}

TEST(RouteSolver, LocatesAgainOnlyAfterARebuild) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network());
  // Both stops lie halfway along their streets, so the drive is half of AB, all of BC and half of
  // CD: 0.5 + 1 + 0.5 = 2 minutes.
  route.AddUnlocated(L"Stops", town.Point("AB"));
  route.AddUnlocated(L"Stops", town.Point("CD"));
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.Total(), 2, 1e-6);

  // Locating would undo this.
  route.Edit(L"Stops", 1, {{L"PosAlong", 0.25}});
  route.Edit(L"Stops", 2, {{L"PosAlong", 0.75}});
  ASSERT_OK(route.Solve());
  EXPECT_THAT(route.OfStops(L"PosAlong"), ElementsAre(0.25, 0.75));
  EXPECT_TRUE(route.messages().empty());

  // DE is not on the route, so only the rebuild itself can cause the stops to be located again.
  // They then return from 0.25 and 0.75 to the middles where their points lie.
  town->SourceTable(TestNetwork::kStreetsSource)->DeleteRows({.where = L"Name = 'DE'"});
  town->Build();
  ASSERT_OK(route.Solve());
  EXPECT_THAT(route.OfStops(L"PosAlong"), AreNear({0.5, 0.5}));
  EXPECT_EQ(route.CountMessages(L"network dataset has been rebuilt"), 1);
}

TEST_P(RouteOnBothPaths, DoesNotSeeARebuildThatHappensWhileItSolves) {
  const TemporaryFolder folder;
  // The town is stored on disk so that the rebuild can open it a second time by its path, apart
  // from the network being solved.
  const std::wstring path = PathText(folder.path() / "town.lms");
  const TestNetwork town = Streets(kTwoBlocks).Build(CreateWorkspace(path));
  RouteAnalysis route(town.network(), GetParam());
  route.AddStops(town, "AC", L"first");
  route.AddStops(town, "AC", L"second");

  bool rebuilt = false;
  const auto rebuild = [&] {
    const Ref<NetworkDataset> other = OpenNetworkDataset(path + L"/main/Streets_ND");
    other->SourceTable(TestNetwork::kStreetsSource)->DeleteRows({.where = L"Name = 'AB'"});
    other->Build();
  };
  const auto progress = Make<TrackCancel>(Make<StepProgressor>([&](const StepProgressor::State& state) {
    // Waits for the message that names the second route, so the rebuild falls in the middle of the
    // solve. The exchange runs only on such a message and lets the rebuild happen once. Joining
    // the thread at once means the rebuild is complete before the solve goes on.
    if (state.message.ends_with(L"\"second\"") && !std::exchange(rebuilt, true)) std::thread(rebuild).join();
  }));
  ASSERT_OK(route.Solve(progress));
  // Without this, a change in the wording of the progress message would let the test pass with no
  // rebuild at all.
  ASSERT_TRUE(rebuilt);
  // The second route still drives A-B-C in 2 minutes, though AB is gone from the stored streets by
  // then.
  EXPECT_THAT(route.OfRoutes(L"Total_Minutes"), AreNear({2, 2}));
  EXPECT_EQ(town.LettersOn(*route.Line(1)), "ABC");

  // A new solve sees the rebuild: without AB the way from A to C leads through D and E and takes 4
  // minutes.
  ASSERT_OK(route.Solve());
  EXPECT_THAT(route.OfRoutes(L"Total_Minutes"), AreNear({4, 4}));
}

TEST(RouteSolver, FollowsItsContextToANetworkWithOtherCosts) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  const TestNetwork with_traffic = Streets(kHighStreet).Traffic("AB", speeds).Build();
  const TestNetwork without = Streets(kHighStreet).Minutes("AB", 3).Build();
  RouteAnalysis route(without.network());
  route.AddStops(without, "AC");
  // The stop's own 10 minutes are part of the total. With traffic that gives 10 + 1 + 1 = 12, and
  // on the other network, where AB takes 3 minutes, 10 + 3 + 1 = 14.
  route.Edit(L"Stops", 1, {{L"Attr_Minutes", 10.0}});
  ASSERT_OK(route.Solve());

  // The analysis starts on the network without traffic, so the two rounds first add the traffic
  // fields and then take them away again. The stops must survive both.
  for (const auto& [town, total] : {std::pair(&with_traffic, 12), {&without, 14}}) {
    ASSERT_TRUE(Succeeded(Require<IRZContextEdit>(&route.context())->Bind(town->network(), Make<Messages>())));
    EXPECT_EQ(route.table(L"Stops")->FindField(L"Attr_TravelTime") >= 0, town == &with_traffic);
    EXPECT_EQ(route.table(L"Routes")->FindField(L"Total_TravelTime") >= 0, town == &with_traffic);
    EXPECT_THAT(route.Column<std::wstring>(L"Stops", L"Name"), ElementsAre(L"A", L"C"));
    ASSERT_OK(route.Solve());
    EXPECT_NEAR(route.Total(), total, 1e-6);
  }
}

TEST(RouteSolver, KeepsDirectionsOnANetworkWhoseDirectionsNameNoLength) {
  // Clears the name in the schema before the build, so the network has directions but names no
  // length for them.
  const TestNetwork town =
      Streets(kHighStreet)
          .Adapt([](NetworkSchema& schema, Workspace&) { schema.directions->length_attribute.clear(); })
          .Build();
  RouteAnalysis route(town.network());
  Check(route->put_DirectionsEnabled(true));
  // Making another context lets the solver take up the network's directions again, which must not
  // switch off what was just enabled.
  Get(route.operator->(), &RZRouteSolver::CreateContext, town->Describe(), L"Again");
  EXPECT_TRUE(Get(route.operator->(), &RZRouteSolver::get_DirectionsEnabled));
  // That of the travel mode.
  EXPECT_EQ(Get(route.operator->(), &RZRouteSolver::get_DirectionsLengthAttributeName), L"Meters");
}

}  // namespace
}  // namespace kovu::test
