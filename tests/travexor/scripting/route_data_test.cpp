// Route data of the scripting results, read back by the archiver's own command and by Python's sqlite3, which share no
// code with ours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/cartography/layer_file.h"
#include "platform/cartography/layer_package.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/network/network_schema.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/route_data_check.h"
#include "tests/support/streets/streets.h"
#include "tests/support/streets/test_network.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/enums/solver_settings.h"
#include "travexor/interfaces/layer.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/scripting/closest_facility/closest_facility_result_object.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/last_mile/last_mile_result_object.h"
#include "travexor/scripting/last_mile/last_mile_solver_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/route/route_solver_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Solves a route with directions and saves it as trip.zip beside a database workspace named
// trip.lms, which shares its stem. The neighbour's table Mine must outlive the save, and RouteInfo
// must not turn up in it, so neither replacing the neighbour nor writing into it goes unnoticed.
TEST(RouteData, OfARouteOpensElsewhereAndSparesADatabaseBesideIt) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->put_ReturnDirections(true));
  // An OLE date counts days, with the time of day as the fraction: 46000 is 9 December 2025, so
  // 46000.5 is noon of that day.
  ASSERT_OK(route->put_TimeOfDay(Variant(OleDate{46000.5})));
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AFD"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  TemporaryFolder folder;
  // The neighbour has to stand before the save, since the checks on Mine below are about what a
  // save does to a database that is already there.
  PutNeighbour(folder.path());
  const fs::path archive = folder.path() / "trip.zip";
  ASSERT_OK(Require<IGPRZRouteSolverResult>(result)->SaveRouteData(PathText(archive)));
  EXPECT_TRUE(OpenWorkspace(PathText(folder.path() / "trip.lms"))->Contains(L"Mine"));
  EXPECT_FALSE(OpenWorkspace(PathText(folder.path() / "trip.lms"))->Contains(L"RouteInfo"));
  CheckArchive(archive, "route", folder.path());
  // Nor is the database replaced when the route data are pointed at its file.
  const fs::path database = folder.path() / "trip.lms" / "data.gpkg";
  EXPECT_EQ(
      OutcomeOf([&] { return Require<IGPRZRouteSolverResult>(result)->SaveRouteData(PathText(database)); }).description,
      "\"" + ToUtf8(PathText(database)) + "\" is a database, which a file of a result does not replace.");
  // Looked at again after the refusal: a save that opened or emptied the file first and reported
  // the error afterwards would have the right message and still lose Mine.
  EXPECT_TRUE(OpenWorkspace(PathText(folder.path() / "trip.lms"))->Contains(L"Mine"));
}

// The same result is saved twice, with a change of the solver's time zone setting between the
// saves. The windows read back must be equal, which holds only if a result keeps the meaning that
// its times had at the solve instead of asking the solver at the save.
TEST(RouteData, OfARouteGivesItsWindowsInUtcAsTheyWereSolvedAfterTheTimeZoneOfTimeFieldsChanges) {
  // F opens at 18:00 in New York, given as a local time.
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->put_TimeOfDay(Variant(OleDate{46000.5})));
  const Ref<Table> stops = Points(town, "AFD");
  // The new column is filled for F alone. A and D go without a window, which is why the list
  // expected below has a single entry.
  stops->AddField({L"TimeWindowStart", FieldType::kDate});
  for (Row& row : stops->Update()) {
    // 46000.75 is 18:00 on 9 December 2025, six hours after the route's start at 46000.5.
    if (row.Value(L"Name").ToString() == L"F") row.Set(L"TimeWindowStart", OleDate{46000.75});
    row.Store();
  }
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), stops, nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  TemporaryFolder folder;
  // Saves the result under a name of its own for each call, so the second reading cannot come from
  // the first archive. It uses EXPECT_OK because a fatal gtest assertion returns without a value
  // and cannot stand in a lambda that returns one.
  const auto saved = [&](std::string name) {
    const fs::path archive = folder.path() / (name + ".zip");
    EXPECT_OK(Require<IGPRZRouteSolverResult>(result)->SaveRouteData(PathText(archive)));
    return LocalWindowStarts(archive);
  };
  // The window as it was loaded: 46000.75 is day 46000, 12/9/2025, and three quarters of a day,
  // 6:00 PM. A reading shifted by the offset between New York and UTC would show another hour.
  const std::vector<std::wstring> solved{L"F 12/9/2025 6:00:00 PM"};
  EXPECT_EQ(saved("local"), solved);
  // The next solve would take the windows as UTC; this result's were not.
  ASSERT_OK(route->put_TimeZoneForTimeFields(1));
  EXPECT_EQ(saved("later"), solved);
}

/// A point barrier at `letter` that only adds a cost, and so blocks nothing.
Ref<Table> Toll(const TestNetwork& town, char letter, const wchar_t* name) {
  // Points takes a string of letters, so the one letter becomes a string of length one. The result
  // is a table with a single barrier in it.
  const Ref<Table> toll = Points(town, std::string(1, letter));
  toll->AddField({L"BarrierType", FieldType::kInteger});
  for (Row& row : toll->Update()) {
    row.Set(L"Name", name);
    // Type 2 is the barrier that adds a cost. BarriersOf puts the type after the name, so a
    // barrier called Toll is read back as "Toll 2".
    row.Set(L"BarrierType", 2);
    row.Store();
  }
  return toll;
}

/// Each point barrier of an archive as its name and type.
std::vector<std::wstring> BarriersOf(const fs::path& archive) {
  std::vector<std::wstring> barriers;
  // The list has the order in which the search yields the rows. The tests here save one point
  // barrier at a time, so they can compare it with ElementsAre without sorting.
  for (Row& row : OpenRouteDataWorkspace(archive)->OpenTable(L"Barriers")->Search())
    barriers.push_back(row.Value(L"Name").ToString() + L" " + row.Value(L"BarrierType").ToString());
  return barriers;
}

// Solves with one sequence setting, barrier and set of preserved stops, then changes them all on
// the solver before saving. What the archive tells must be the state at the solve, so a save that
// reads the live solver object fails on every check below.
TEST(RouteData, OfARouteTellsTheSequenceAndBarriersThatItWasSolvedWithAfterTheSolverIsChanged) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->put_FindBestSequence(true));
  ASSERT_OK(route->put_PreserveFirstStop(false));
  ASSERT_OK(route->put_PreserveLastStop(true));
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AFD"), nullptr, false, kNoRowLimit));
  ASSERT_OK(
      route->Load(static_cast<int32_t>(RouteInput::kBarriers), Toll(town, 'E', L"Toll"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  // All three flags are turned to the opposite of what was solved. If just one were left alone,
  // its check below would pass whether the value came from the result or from the solver.
  ASSERT_OK(route->put_FindBestSequence(false));
  ASSERT_OK(route->put_PreserveFirstStop(true));
  ASSERT_OK(route->put_PreserveLastStop(false));
  // With false as its fourth argument, Load replaces the rows of the input. The solver now holds
  // the Gate at B and no longer the Toll at E, while the archive must still say "Toll 2".
  ASSERT_OK(
      route->Load(static_cast<int32_t>(RouteInput::kBarriers), Toll(town, 'B', L"Gate"), nullptr, false, kNoRowLimit));

  TemporaryFolder folder;
  const fs::path archive = folder.path() / "trip.zip";
  ASSERT_OK(Require<IGPRZRouteSolverResult>(result)->SaveRouteData(PathText(archive)));
  const Ref<Table> info = OpenRouteDataWorkspace(archive)->OpenTable(L"RouteInfo");
  for (const Row& row : info->Search()) {
    const Json settings = Json::Parse(row.Text(info->FieldIndex(L"AnalysisSettings")));
    EXPECT_TRUE(settings[L"findBestSequence"].AsBool());
    EXPECT_FALSE(settings[L"preserveFirstStop"].AsBool());
    EXPECT_TRUE(settings[L"preserveLastStop"].AsBool());
  }
  // The loop above checks nothing if the table is empty. Requiring exactly one row makes sure that
  // its three checks were made, and made once.
  EXPECT_EQ(info->RowCount(), 1);
  EXPECT_THAT(BarriersOf(archive), testing::ElementsAre(L"Toll 2"));
}

// Saves the first result before and after the solver gets other directions settings and solves
// again. The AnalysisSettings texts are compared whole, so a difference in any setting written
// there fails the test, not just one in the units.
TEST(RouteData, OfARouteTellsTheDirectionsSettingsOfItsSolveAfterTheSolverSolvesAgain) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->put_ReturnDirections(true));
  ASSERT_OK(route->put_DirectionsDistanceUnits(Units::kKilometers));
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AF"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> first;
  ASSERT_OK(route->Solve(&first));
  ASSERT_TRUE(Get(first, &IGPRZSolverResult::get_SolveSucceeded));
  TemporaryFolder folder;
  // Saves the first result, whichever solve came last, and returns the settings text of each
  // RouteInfo row. Each call needs a file name of its own, so that both archives are really
  // written.
  const auto settings = [&](const char* name) {
    const fs::path archive = folder.path() / name;
    EXPECT_OK(Require<IGPRZRouteSolverResult>(first)->SaveRouteData(PathText(archive)));
    const Ref<Table> info = OpenRouteDataWorkspace(archive)->OpenTable(L"RouteInfo");
    std::vector<std::wstring> texts;
    for (const Row& row : info->Search()) texts.push_back(row.Text(info->FieldIndex(L"AnalysisSettings")));
    return texts;
  };
  const std::vector<std::wstring> solved = settings("solved.zip");
  ASSERT_OK(route->put_DirectionsDistanceUnits(Units::kMiles));
  ASSERT_OK(route->put_ReturnDirections(false));
  Ref<IGPRZSolverResult> second;
  // Changing the settings alone would not be enough for this test: solving again also replaces
  // whatever the solver object keeps of its latest solve, which the first result must not lean on.
  ASSERT_OK(route->Solve(&second));
  EXPECT_EQ(settings("later.zip"), solved);
}

// Gives a route solver and a cost matrix solver the same barrier at E, and looks inside their
// results for a Barriers class. The route must have kept a copy and the matrix must not.
TEST(RouteData, IsWhatResultsKeepTheBarriersOfTheirSolveFor) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AF"), nullptr, false, kNoRowLimit));
  ASSERT_OK(
      route->Load(static_cast<int32_t>(RouteInput::kBarriers), Toll(town, 'E', L"Toll"), nullptr, false, kNoRowLimit));
  const auto matrix = Make<GPRZODCostMatrixSolver>();
  Check(matrix->Initialize(town.network(), nullptr, nullptr));
  ASSERT_OK(
      matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kOrigins), Points(town, "A"), nullptr, false, kNoRowLimit));
  ASSERT_OK(matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kDestinations), Points(town, "F"), nullptr, false,
                         kNoRowLimit));
  ASSERT_OK(matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kBarriers), Toll(town, 'E', L"Toll"), nullptr, false,
                         kNoRowLimit));
  // Takes the interface that both solver classes share, so one lambda serves both. A result
  // without outputs counts as one that keeps no barriers.
  const auto keeps_barriers = [](IGPRZAnalysisInputs& solver) {
    Ref<IGPRZSolverResult> result;
    EXPECT_OK(solver.Solve(&result));
    EXPECT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
    // The raw pointer borrows from the Ref above and is good only while that is alive, so
    // everything asked of it is asked before the lambda returns.
    const auto* kept = dynamic_cast<GPRZSolverResultBase*>(result.get());
    return kept && kept->outputs() && kept->outputs()->Contains(L"Barriers");
  };
  EXPECT_TRUE(keeps_barriers(*route));
  // A cost matrix writes no route data: a copy of many barriers would only cost every solve time and memory.
  EXPECT_FALSE(keeps_barriers(*matrix));
}

/// Closest facilities at A and C for incidents at E and F on the town, solved with `settings` made first.
Ref<IGPRZSolverResult> SolveClosestFacility(const TestNetwork& town,
                                            const std::function<void(GPRZClosestFacilitySolver&)>& settings) {
  const auto object = Make<GPRZClosestFacilitySolver>();
  Check(object->Initialize(town.network(), nullptr, nullptr));
  // The callback runs after Initialize and before any Load, so settings that bear on how inputs
  // are loaded are in force for both loads. It gets the solver object itself, and a caller may
  // keep a reference to it for use after the solve.
  settings(*object);
  Check(object->Load(static_cast<int32_t>(ClosestFacilityInput::kFacilities), Points(town, "AC"), nullptr, false,
                     kNoRowLimit));
  Check(object->Load(static_cast<int32_t>(ClosestFacilityInput::kIncidents), Points(town, "EF"), nullptr, false,
                     kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  // This helper returns a value, so it cannot use gtest's fatal assertions, which need a function
  // that returns void. Check does their work here and in the other helpers that return something.
  // Whether the solve succeeded is left to the caller to ask.
  Check(object->Solve(&result));
  return result;
}

// Each end as the routes were solved, whichever direction the solver object has taken since.
TEST(RouteData, OfClosestFacilitiesNamesEachEndOfEveryRoute) {
  const TestNetwork town = HoursAndFeet();
  // Both travel directions are run, as the two ends of a route swap their roles with it: what is a
  // facility at the start in one is an incident at the start in the other.
  for (const int32_t direction : {0, 1}) {
    SCOPED_TRACE(direction);
    Ref<GPRZClosestFacilitySolver> solver;
    const Ref<IGPRZSolverResult> result = SolveClosestFacility(town, [&](GPRZClosestFacilitySolver& object) {
      // Kept in a Ref so that the solver outlives SolveClosestFacility, whose own reference goes
      // when it returns. The direction is changed through it afterwards.
      solver = &object;
      Check(object.put_ReturnDirections(true));
      Check(object.put_TravelDirection(direction));
      Check(object.put_TimeOfDay(Variant(OleDate{46000.5})));
      // Two facilities for each of the two incidents makes up to four routes, so an end that is
      // named wrongly cannot hide behind there being one route to choose from.
      Check(object.put_NumberOfFacilitiesToFind(2));
    });
    ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
    // Turns 0 into 1 and 1 into 0. From here on the solver disagrees with the result, and ends
    // named by the solver's present direction would come out the wrong way round.
    Check(solver->put_TravelDirection(1 - direction));

    TemporaryFolder folder;
    PutNeighbour(folder.path());
    const fs::path archive = folder.path() / "trip.zip";
    ASSERT_OK(Require<IGPRZClosestFacilitySolverResult>(result)->SaveRouteData(PathText(archive)));
    EXPECT_TRUE(OpenWorkspace(PathText(folder.path() / "trip.lms"))->Contains(L"Mine"));
    // The last argument is the direction of the solve, the loop's value, and not the one that the
    // solver has by now.
    CheckArchive(archive, "closest facility", folder.path(), direction == 1);
  }
}

/// The direction classes of a saved archive, as names with their type letters.
std::vector<std::vector<std::pair<std::wstring, char>>> DirectionFieldsOf(const fs::path& archive) {
  // One workspace serves both tables, so the archive is opened once. The points come first and the
  // lines second; comparing two such results compares like with like.
  const Ref<Workspace> shared = OpenRouteDataWorkspace(archive);
  return {FieldsWithTypes(*shared->OpenTable(L"DirectionPoints")),
          FieldsWithTypes(*shared->OpenTable(L"DirectionLines"))};
}

// Solves each kind of analysis twice, with and without directions, and compares the fields of the
// direction classes in the two archives. Readers can then rely on the classes being there with one
// schema, whatever the script asked for.
TEST(RouteData, WithoutDirectionsHasTheirClassesEmptyWithTheFieldsThatDirectionsWouldHave) {
  const TestNetwork town = HoursAndFeet();
  TemporaryFolder folder;
  const auto route = [&](bool directions) -> Ref<IGPRZSolverResult> {
    const auto object = Make<GPRZRouteSolver>();
    Check(object->Initialize(town.network(), nullptr, nullptr));
    Check(object->put_ReturnDirections(directions));
    Check(object->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AFD"), nullptr, false, kNoRowLimit));
    Ref<IGPRZSolverResult> result;
    Check(object->Solve(&result));
    return result;
  };
  const auto closest = [&](bool directions) {
    return SolveClosestFacility(
        town, [&](GPRZClosestFacilitySolver& object) { Check(object.put_ReturnDirections(directions)); });
  };
  // Tries the result as a route's and otherwise requires it to be a closest facility's, since
  // SaveRouteData is called through the interface of each kind. Another kind of analysis added to
  // the table below needs a branch here.
  const auto save = [&](const Ref<IGPRZSolverResult>& result, const std::string& name) {
    const fs::path archive = folder.path() / (name + ".zip");
    if (const auto routes = As<IGPRZRouteSolverResult>(result)) {
      Check(routes->SaveRouteData(PathText(archive)));
    } else {
      Check(Require<IGPRZClosestFacilitySolverResult>(result)->SaveRouteData(PathText(archive)));
    }
    return archive;
  };
  // The lambdas have different types, and std::function gives them one so that they fit in an
  // array. They refer to the town and the folder, which are declared before them and outlive the
  // loop.
  const struct {
    std::string kind;
    std::function<Ref<IGPRZSolverResult>(bool)> solve;
  } analyses[] = {{"route", route}, {"closest facility", closest}};
  for (const auto& [kind, solve] : analyses) {
    SCOPED_TRACE(kind);
    const fs::path described = save(solve(true), kind + " described");
    const fs::path bare = save(solve(false), kind + " bare");
    // More than zero here is what gives the zero on the next line its weight: it shows that the
    // reader does find directions in an archive that has them.
    EXPECT_GT(ReadBackAsServiceRouteData(described, kind), 0);
    EXPECT_EQ(ReadBackAsServiceRouteData(bare, kind), 0);
    EXPECT_EQ(DirectionFieldsOf(bare), DirectionFieldsOf(described));
  }
}

/// The result of a route through A, F and D solved by a script with the solver's defaults; null if it failed.
Ref<IGPRZSolverResult> SolvedRoute(const TestNetwork& town) {
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  Ref<IGPRZSolverResult> result;
  // The solve runs only if the load succeeded, because || stops at the first failure. A failure
  // comes back as null, so callers assert the result before they use it.
  if (Failed(route->Load(static_cast<int32_t>(RouteInput::kStops), Points(town, "AFD"), nullptr, false, kNoRowLimit)) ||
      Failed(route->Solve(&result))) {
    return nullptr;
  }
  return result;
}

// Tries paths that must be refused, then saves one result as a layer file and as a package and
// opens both, and at last takes the permission to save away from the result.
TEST(LayerFiles, AResultSavesItsLayerAsAFileOrAPackageThatOpensAgain) {
  const TestNetwork town = HoursAndFeet();
  const Ref<IGPRZSolverResult> result = SolvedRoute(town);
  ASSERT_TRUE(result);
  TemporaryFolder folder;

  // A null error means that only the failure is checked and not its wording, as for the empty
  // path.
  const struct {
    std::wstring path;
    const wchar_t* error;
  } refused[] = {
      {L"", nullptr},
      {PathText(folder.path() / "route.txt"), L"Output layer file must use a .lyr or .lpkx extension."},
      {PathText(folder.path() / "nowhere" / "route.lyr"), L"Invalid output layer file path: \""},
  };
  for (const auto& [path, error] : refused) {
    const HRESULT saved = result->SaveAsLayerFile(path);
    EXPECT_TRUE(Failed(saved)) << ToUtf8(path);
    if (error) {
      // A part of the message is enough, as the rest can hold the path of the temporary folder,
      // which differs from run to run.
      EXPECT_THAT(ToUtf8(ErrorDescription(saved)), HasSubstr(ToUtf8(error)));
    }
  }

  ASSERT_OK(result->SaveAsLayerFile(PathText(folder.path() / "route.lyr")));
  EXPECT_TRUE(carto::OpenLayerFile(folder.path() / "route.lyr"));
  // The extension is in capitals on purpose: route.LPKX must be taken for a package just as
  // route.lpkx is.
  ASSERT_OK(result->SaveAsLayerFile(PathText(folder.path() / "route.LPKX")));
  EXPECT_EQ(carto::OpenLayerPackage(folder.path() / "route.LPKX", folder.path() / "unpacked").size(), 1u);

  // The permission is read at each save. The same result was saved twice above and is refused now,
  // with no solve in between.
  ASSERT_OK(result->put_AllowSaveLayerFile(false));
  EXPECT_EQ(ErrorDescription(result->SaveAsLayerFile(PathText(folder.path() / "again.lyr"))),
            L"The layer cannot be saved since 'allowSaveLayerFile' was not set to true.");
}

// Gives the solver a tolerance, a query and an override for the stops, and expects the layer
// opened from the saved package to give back the very same settings text.
TEST(LayerFiles, APackageOpensWithTheLocateSettingsOfTheScript) {
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  const auto stops = static_cast<int32_t>(RouteInput::kStops);
  // 123 feet holds for the inputs in general and the 40 metres set below for the stops alone. The
  // two numbers and units differ so that the JSON shows which value ended up where.
  ASSERT_OK(route->put_SearchTolerance(123));
  ASSERT_OK(route->put_SearchToleranceUnits(Units::kFeet));
  const auto query = Make<gp::ValueTable>(2);
  // A row has two columns: the name of the source and the condition for it. The condition is
  // looked for below under "where".
  query->rows = {{L"Streets", L"ObjectID > 0"}};
  ASSERT_OK(route->put_SearchQuery(query));
  ASSERT_OK(route->SetLocateSettingsOverrides(stops, nullptr, false, 40, Units::kMeters));
  ASSERT_OK(route->Load(stops, Points(town, "AFD"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  const std::wstring settings = Get(route, &IGPRZSolver::get_LocateSettingsJson);
  // Makes sure first that the text holds what was set. Otherwise two texts of plain defaults would
  // be equal too, and the comparison with the opened layer would prove nothing.
  ASSERT_THAT(ToUtf8(settings),
              testing::AllOf(HasSubstr(R"("tolerance":123,"toleranceUnits":"kovuFeet")"),
                             HasSubstr(R"("where":"ObjectID > 0")"), HasSubstr(R"("stops":{"tolerance":40)")));

  TemporaryFolder folder;
  ASSERT_OK(result->SaveAsLayerFile(PathText(folder.path() / "route.lpkx")));
  const auto layer =
      Require<AnalysisMapLayer>(carto::OpenLayerPackage(folder.path() / "route.lpkx", folder.path() / "open").at(0));
  EXPECT_EQ(Get(Require<IRZContextImpl>(&layer->Context()), &IRZContextImpl::GetLocateSettingsJSON, false).ToString(),
            settings);
  // Saving and opening the package must leave the solver's own settings as they were.
  EXPECT_EQ(Get(route, &IGPRZSolver::get_LocateSettingsJson), settings);
}

// Follows a field that the stops class does not have by itself: a mapping brings it in, the saved
// layer keeps it, and a new solver on the opened layer loads and solves with it.
TEST(LayerFiles, AFieldThatAScriptsMappingsGaveTheStopsOpensWithTheLayerAndTakesTheNextLoadsAndSolves) {
  const TestNetwork town = HoursAndFeet();
  // Makes stops whose CustomerName is the given prefix and the point's letter, so "Ann " at A and
  // F gives "Ann A" and "Ann F". Each value tells which load a stop came from.
  const auto calls_at = [&](std::string_view letters, const wchar_t* customer) {
    const Ref<Table> calls = Points(town, letters);
    calls->AddField({.name = L"CustomerName", .type = FieldType::kString, .length = 40});
    for (Row& row : calls->Update()) {
      row.Set(L"CustomerName", std::wstring(customer) + row.Value(L"Name").ToString());
      row.Store();
    }
    return calls;
  };
  const auto stops = static_cast<int32_t>(RouteInput::kStops);
  const auto customers = [](IRZContext& context) {
    std::vector<std::wstring> names;
    for (const Row& row : FindMember<Table>(Get(&context, &IRZContext::get_Classes), L"Stops")->Search()) {
      names.push_back(row.Value(L"CustomerName").ToString());
    }
    return names;
  };
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  const Ref<Table> calls = calls_at("AF", L"Ann ");
  // The mappings are made with the table to be loaded at hand, which is how CustomerName comes to
  // be among them and reaches the stops.
  const Ref<IRZClassFieldMap> map = Get(route.get(), &GPRZRouteSolver::FieldMappings, stops, false, calls.get());
  ASSERT_OK(route->Load(stops, calls, map, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(route->Solve(&result));
  TemporaryFolder folder;
  ASSERT_OK(result->SaveAsLayerFile(PathText(folder.path() / "calls.lyr")));

  const Ref<IRZContext> context =
      Get(Require<IRZLayer>(carto::OpenLayerFile(folder.path() / "calls.lyr")), &IRZLayer::get_Context);
  EXPECT_THAT(customers(*context), testing::UnorderedElementsAre(L"Ann A", L"Ann F"));
  const auto again = Make<GPRZRouteSolver>();
  // Initialised with the context of the opened layer and not with the network, so this solver
  // works on the stops that the file brought along.
  Check(again->Initialize(context.get(), nullptr, nullptr));
  // True as the fourth argument appends, so D joins A and F. No mappings are passed this time:
  // CustomerName must be filled because the class now has a field of that name.
  ASSERT_OK(again->Load(stops, calls_at("D", L"Bo "), nullptr, true, kNoRowLimit));
  ASSERT_OK(again->Solve(&result));
  EXPECT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_THAT(Get(Require<IGPRZResultOutputs>(result), &IGPRZResultOutputs::get_FieldNames, stops)->Items(),
              testing::Contains(L"CustomerName"));
  // All three stops in the layer's own context: the new solver wrote into it rather than into a
  // copy, and the append kept the earlier customers.
  EXPECT_THAT(customers(*context), testing::UnorderedElementsAre(L"Ann A", L"Ann F", L"Bo D"));
}

TEST(LayerFiles, AResultIsRefusedItsLayerOnceItsSolverObjectHasLoadedChangedOrSolvedAgain) {
  // The layer is the solver object's analysis, which a later load or solve rewrites: an earlier result would save
  // the rows of another solve under its name.
  const TestNetwork town = HoursAndFeet();
  const auto route = Make<GPRZRouteSolver>();
  Check(route->Initialize(town.network(), nullptr, nullptr));
  const auto stops = static_cast<int32_t>(RouteInput::kStops);
  ASSERT_OK(route->Load(stops, Points(town, "AFD"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> first;
  ASSERT_OK(route->Solve(&first));
  TemporaryFolder folder;
  // Two saves in a row also show that saving does not itself count as a change of the analysis, or
  // the second would be refused.
  ASSERT_OK(first->SaveAsLayerFile(PathText(folder.path() / "before.lyr")));
  ASSERT_OK(first->SaveAsLayerFile(PathText(folder.path() / "before.lpkx")));
  const std::wstring refused =
      L"The analysis of this result has changed since its solve: save a result's layer before its solver object "
      L"loads, changes a setting or solves again.";
  // Checks the message and also that no file was left behind, since a refusal that came after
  // writing had begun would leave a layer with the wrong rows.
  const auto expect_refused = [&](const char* name) {
    EXPECT_EQ(ErrorDescription(first->SaveAsLayerFile(PathText(folder.path() / name))), refused) << name;
    EXPECT_FALSE(fs::exists(folder.path() / name)) << name;
  };

  // The solver's settings are the layer's too; one put back as it was leaves the analysis as the solve left it.
  ASSERT_OK(route->put_FindBestSequence(true));
  expect_refused("resequenced.lyr");
  ASSERT_OK(route->put_FindBestSequence(false));
  // The setting is back at its solved value, so the save works again: what counts is whether the
  // analysis differs from the solve, not whether a setter was called.
  ASSERT_OK(first->SaveAsLayerFile(PathText(folder.path() / "as_before.lyr")));

  // A cancelled solve changes no class, but leaves the context's result out of date.
  const auto cancel = Make<TrackCancel>();
  // Cancelled before the solve starts, so the solve cannot finish first and the outcome does not
  // depend on timing.
  cancel->Cancel();
  ASSERT_OK(route->putref_TrackCancel(cancel));
  Ref<IGPRZSolverResult> cancelled;
  (void)route->Solve(&cancelled);
  ASSERT_FALSE(cancelled && Get(cancelled, &IGPRZSolverResult::get_SolveSucceeded));
  expect_refused("cancelled.lyr");
  // The tracker stays cancelled, so it has to be taken off the solver or the second solve below
  // would be cancelled as well.
  ASSERT_OK(route->putref_TrackCancel(nullptr));

  // Two stops instead of three. The row counts at the end of the test, 3 and 2, thereby tell the
  // two solves' files apart.
  ASSERT_OK(route->Load(stops, Points(town, "AD"), nullptr, false, kNoRowLimit));
  for (const char* name : {"loaded.lyr", "loaded.lpkx"}) expect_refused(name);

  Ref<IGPRZSolverResult> second;
  ASSERT_OK(route->Solve(&second));
  // A new solve brings the solver's context up to date for its own result only. The first result
  // stays refused while the second can be saved.
  expect_refused("solved.lyr");
  ASSERT_OK(second->SaveAsLayerFile(PathText(folder.path() / "after.lyr")));
  ASSERT_OK(second->SaveAsLayerFile(PathText(folder.path() / "after.lpkx")));
  const auto rows_of = [&](const char* name) {
    const Ref<IRZContext> context =
        Get(Require<IRZLayer>(carto::OpenLayerFile(folder.path() / name)), &IRZLayer::get_Context);
    return FindMember<Table>(Get(context, &IRZContext::get_Classes), L"Stops")->RowCount();
  };
  EXPECT_EQ(rows_of("before.lyr"), 3);
  EXPECT_EQ(rows_of("after.lyr"), 2);
}

// Puts links with the extensions of a layer file and a package where the save will write, leading
// to the file of a database. The extension passes, so the refusal has to come from what the link
// leads to.
TEST(LayerFiles, ReplaceNoDatabaseThroughALinkToItsFile) {
  const TestNetwork town = HoursAndFeet();
  const Ref<IGPRZSolverResult> result = SolvedRoute(town);
  ASSERT_TRUE(result);
  TemporaryFolder folder;
  PutNeighbour(folder.path());
  // A layer file is written through a link to the file that it leads to.
  const fs::path database = folder.path() / "trip.lms" / "data.gpkg";
  for (const char* name : {"trip.lyr", "trip.lpkx"}) {
    fs::create_symlink(database, folder.path() / name);
    // The message names the path that the caller gave, the link, and not the database file behind
    // it.
    EXPECT_EQ(OutcomeOf([&] { return result->SaveAsLayerFile(PathText(folder.path() / name)); }).description,
              "\"" + ToUtf8(PathText(folder.path() / name)) +
                  "\" is a database, which a file of a result does not "
                  "replace.");
    EXPECT_TRUE(OpenWorkspace(PathText(folder.path() / "trip.lms"))->Contains(L"Mine")) << name;
  }
  // Nor through one to the log that SQLite keeps beside the database's file, as a crash leaves it.
  WriteFile(fs::path(database) += "-wal", "frames");
  // The += works on a temporary copy of the path, so `database` itself keeps its name while the
  // link leads to data.gpkg-wal.
  fs::create_symlink(fs::path(database) += "-wal", folder.path() / "log.lyr");
  EXPECT_THAT(OutcomeOf([&] { return result->SaveAsLayerFile(PathText(folder.path() / "log.lyr")); }).description,
              HasSubstr("log.lyr\" is a log of the database"));
  // The log must be untouched byte for byte: it can hold changes that have not yet reached the
  // database's file.
  EXPECT_EQ(ReadFile(fs::path(database) += "-wal"), "frames");
}

// A pipe at a layer file's path, or a link to one, is refused before it is read to see whether it is a database: the
// reading waited for a writer that never came.
TEST(LayerFiles, ReplaceNoPipe) {
  const TestNetwork town = HoursAndFeet();
  const Ref<IGPRZSolverResult> result = SolvedRoute(town);
  ASSERT_TRUE(result);
  TemporaryFolder folder;
  const fs::path pipe = folder.path() / "pipe";
  // Mode 0600 lets the owner read and write the pipe, so the refusal cannot come from missing
  // permissions. Nothing here opens the other end: a save that opened the pipe for reading would
  // hang the test instead of failing it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const char* name : {"trip.lyr", "trip.lpkx"}) {
    const fs::path path = folder.path() / name;
    fs::create_symlink(pipe, path);
    EXPECT_EQ(OutcomeOf([&] { return result->SaveAsLayerFile(PathText(path)); }).description,
              "Cannot write \"" + ToUtf8(PathText(path)) + "\": it is no file.");
    // The link must still be a link, since a save that put a new file in its place would also have
    // destroyed what was there.
    EXPECT_TRUE(fs::is_symlink(path)) << name;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
}

/// The day of the fleets' solves, 9 December 2025.
constexpr double kFleetDay = 46000;

/// A van that starts at A at 08:00 and ends there.
Ref<Table> Vans() {
  // The table lives in a memory workspace and is made afresh on each call, so a test may change
  // its rows, as those that rename the van do, without touching another's.
  const Ref<Table> vans = CreateMemoryWorkspace(L"Vans")->CreateTable({L"Vans",
                                                                       {{L"Name", FieldType::kString},
                                                                        {L"StartDepotName", FieldType::kString},
                                                                        {L"EndDepotName", FieldType::kString},
                                                                        {L"EarliestStartTime", FieldType::kDate},
                                                                        {L"LatestStartTime", FieldType::kDate}}});
  // 8.0 / 24 is a third of a day, so the value is 46000.333..., 08:00 on the fleet's day. As both
  // the earliest and the latest start it leaves the solver no choice, and the van cannot wait out
  // C's window at the depot.
  const OleDate eight{kFleetDay + 8.0 / 24};
  vans->Insert({{L"Name", L"Van"},
                {L"StartDepotName", L"A"},
                {L"EndDepotName", L"A"},
                {L"EarliestStartTime", eight},
                {L"LatestStartTime", eight}});
  return vans;
}

/// Orders at C, which opens at 13:00, long after the van could be there, and at F.
Ref<Table> Orders(const TestNetwork& town) {
  const Ref<Table> orders = Points(town, "CF");
  orders->AddField({L"TimeWindowStart", FieldType::kDate});
  for (Row& row : orders->Update()) {
    // 46000 and 13/24 of a day is 13:00, five hours after the van starts. F gets no window, so a
    // wait can arise at C alone.
    if (row.Value(L"Name").ToString() == L"C") row.Set(L"TimeWindowStart", OleDate{kFleetDay + 13.0 / 24});
    row.Store();
  }
  return orders;
}

/// Loads a depot at A, orders at C and F and the van into the inputs that begin with `first_input`, the orders'.
void LoadFleet(IGPRZAnalysisInputs& object, const TestNetwork& town, int32_t first_input) {
  // The inputs are numbered from the orders on: with 100 the depots are 101 and the vans 102, with
  // 200 they are 201 and 202. Both fleet solvers follow this pattern, which lets one helper load
  // either.
  Check(object.Load(first_input + 1, Points(town, "A"), nullptr, false, kNoRowLimit));
  Check(object.Load(first_input, Orders(town), nullptr, false, kNoRowLimit));
  Check(object.Load(first_input + 2, Vans(), nullptr, false, kNoRowLimit));
}

/// Loads a depot at A, orders at C and F and the van, solves, and checks the route data of the solve; then, when
/// `also_without_directions`, that of a solve without directions.
template <class Result>
void SolveAndCheckFleet(IGPRZAnalysisInputs& object, const TestNetwork& town, int32_t first_input,
                        bool also_without_directions) {
  // The fatal assertions below end this function and not the test that called it. What a test does
  // after the call runs even if one of them has failed.
  LoadFleet(object, town, first_input);
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(object.Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  TemporaryFolder folder;
  PutNeighbour(folder.path());
  const fs::path archive = folder.path() / "trip.zip";
  ASSERT_OK(Require<Result>(result)->SaveRouteData(PathText(archive)));
  EXPECT_TRUE(OpenWorkspace(PathText(folder.path() / "trip.lms"))->Contains(L"Mine"));
  // Only at C did the van wait.
  EXPECT_THAT(CheckArchive(archive, "fleet", folder.path()), HasSubstr("held 1"));
  EXPECT_GT(ReadBackAsServiceRouteData(archive, "fleet"), 0);
  if (!also_without_directions) return;

  // Without directions the route data has their classes all the same, empty and with the same fields.
  ASSERT_OK(Require<IGPRZRouteAndDirectionsSolver>(&object)->put_ReturnDirections(false));
  // The variable now holds the second result and lets go of the first. The first solve's archive
  // is on disk by then, so its fields can still be compared below.
  ASSERT_OK(object.Solve(&result));
  const fs::path bare = folder.path() / "bare.zip";
  ASSERT_OK(Require<Result>(result)->SaveRouteData(PathText(bare)));
  EXPECT_EQ(ReadBackAsServiceRouteData(bare, "fleet"), 0);
  EXPECT_EQ(DirectionFieldsOf(bare), DirectionFieldsOf(archive));
}

/// Solves the depot at A, the orders at C and F and the van with a barrier at E that only adds a cost, and checks that
/// the route data keeps that barrier: the route solve that draws a fleet's paths shares the fleet's barriers and holds
/// none of its own.
template <class Result>
void CheckFleetKeepsItsBarriers(IGPRZAnalysisInputs& object, const TestNetwork& town, int32_t first_input,
                                int32_t barriers_input) {
  LoadFleet(object, town, first_input);
  ASSERT_OK(object.Load(barriers_input, Toll(town, 'E', L"Toll"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(object.Solve(&result));
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));
  TemporaryFolder folder;
  const fs::path archive = folder.path() / "trip.zip";
  ASSERT_OK(Require<Result>(result)->SaveRouteData(PathText(archive)));
  const Ref<Workspace> saved = OpenRouteDataWorkspace(archive);
  // Compares the shape with the town's point E, as a barrier could keep its name and type and
  // still be saved at another place. That there is such a row at all is made sure of by the
  // ElementsAre below.
  for (Row& row : saved->OpenTable(L"Barriers")->Search())
    EXPECT_TRUE(row.Shape() && row.Shape()->Equals(*town.Point('E')));
  EXPECT_THAT(BarriersOf(archive), testing::ElementsAre(L"Toll 2"));
  // The classes for the other barrier shapes are to be there too, without rows, as only a point
  // barrier was loaded.
  EXPECT_EQ(saved->OpenTable(L"PolylineBarriers")->RowCount(), 0);
  EXPECT_EQ(saved->OpenTable(L"PolygonBarriers")->RowCount(), 0);
}

/// A last-mile solver on the town that may save route data and returns directions, whose routes start at 8:00 on the
/// fleet's day.
Ref<GPRZLastMileDeliverySolver> LastMileOnTown(const TestNetwork& town) {
  const auto object = Make<GPRZLastMileDeliverySolver>();
  Check(object->Initialize(town.network(), nullptr, nullptr));
  Check(object->put_AllowSaveRouteData(true));
  Check(object->put_ReturnDirections(true));
  // The day and the time of day are two settings: 46000 is the date at midnight, and 8.0 / 24
  // below is 08:00 as a bare fraction with no day.
  Check(object->put_EarliestRouteStartDate(Variant(OleDate{kFleetDay})));
  Check(object->put_EarliestRouteStartTime(Variant(OleDate{8.0 / 24})));
  Check(object->put_MaxRouteTotalTime(4800.0));
  return object;
}

TEST(RouteData, OfAFleetKeepsTheBarriersOfItsSolve) {
  const TestNetwork town = HoursAndFeet();
  const auto vrp = Make<GPRZVehicleRoutingProblemSolver>();
  Check(vrp->InitializeWithVersion(town.network(), nullptr, 2));
  ASSERT_OK(vrp->put_DefaultDate(Variant(OleDate{kFleetDay})));
  ASSERT_OK(vrp->put_AllowSaveRouteData(true));
  // 100 is the orders' input of this solver and 107 its point barriers. The last-mile solver below
  // has 200 and 206, so the distance between them is not the same and both numbers are passed.
  CheckFleetKeepsItsBarriers<IGPRZVehicleRoutingProblemSolverResult>(*vrp, town, 100, 107);

  // The temporary Ref lives until the end of the full expression, so the solver stays alive for
  // the whole call although no variable holds it.
  CheckFleetKeepsItsBarriers<IGPRZLastMileDeliverySolverResult>(*LastMileOnTown(town), town, 200, 206);
}

/// The names of the routes in the RouteInfo of an archive.
std::vector<std::wstring> RouteInfoNames(const fs::path& archive) {
  std::vector<std::wstring> names;
  for (Row& row : OpenRouteDataWorkspace(archive)->OpenTable(L"RouteInfo")->Search())
    names.push_back(row.Value(L"RouteName").ToString());
  return names;
}

/// A fleet solver on the town that may save route data, with its depot, orders and van loaded.
Ref<GPRZVehicleRoutingProblemSolver> FleetOnTown(const TestNetwork& town) {
  const auto object = Make<GPRZVehicleRoutingProblemSolver>();
  Check(object->InitializeWithVersion(town.network(), nullptr, 2));
  Check(object->put_DefaultDate(Variant(OleDate{kFleetDay})));
  Check(object->put_AllowSaveRouteData(true));
  // Loaded last, after the date and the permission are set. A caller can solve at once or replace
  // one input first.
  LoadFleet(*object, town, 100);
  return object;
}

/// The result of a fleet's solve with a toll at E, the one that later solves are compared with.
Ref<IGPRZSolverResult> SolvedWithToll(GPRZVehicleRoutingProblemSolver& object, const TestNetwork& town) {
  Check(object.Load(107, Toll(town, 'E', L"Toll"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> result;
  Check(object.Solve(&result));
  return result;
}

/// The route names, then the barriers, of the route data that a fleet result saves into `archive`.
std::vector<std::wstring> SavedRoutesAndBarriers(IGPRZSolverResult& result, const fs::path& archive) {
  EXPECT_OK(Require<IGPRZVehicleRoutingProblemSolverResult>(&result)->SaveRouteData(PathText(archive)));
  std::vector<std::wstring> names = RouteInfoNames(archive);
  // The barriers follow the route names in one list, so a single comparison with, say, "Van" and
  // "Toll 2" covers both. The strings belong to a temporary vector and can be moved out of it.
  for (std::wstring& barrier : BarriersOf(archive)) names.push_back(std::move(barrier));
  return names;
}

// Solves twice with another van name and another barrier, and saves both results only after the
// second solve. Each archive must tell its own solve, so data shared through the solver object
// would show up as Renamed or Gate in the first.
TEST(RouteData, OfAFleetTellsItsRoutesAndBarriersAfterTheSolverSolvesAgain) {
  const TestNetwork town = HoursAndFeet();
  const Ref<GPRZVehicleRoutingProblemSolver> object = FleetOnTown(town);
  const Ref<IGPRZSolverResult> first = SolvedWithToll(*object, town);
  ASSERT_TRUE(first && Get(first, &IGPRZSolverResult::get_SolveSucceeded));
  // The same van under another name.
  const Ref<Table> renamed = Vans();
  for (Row& row : renamed->Update()) {
    row.Set(L"Name", L"Renamed");
    row.Store();
  }
  // 102 is the van's input, two after the orders' 100. The load replaces the van, so the second
  // solve knows it only as Renamed.
  ASSERT_OK(object->Load(102, renamed, nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(107, Toll(town, 'B', L"Gate"), nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> second;
  ASSERT_OK(object->Solve(&second));
  ASSERT_TRUE(Get(second, &IGPRZSolverResult::get_SolveSucceeded));

  TemporaryFolder folder;
  EXPECT_THAT(SavedRoutesAndBarriers(*first, folder.path() / "first.zip"), testing::ElementsAre(L"Van", L"Toll 2"));
  EXPECT_THAT(SavedRoutesAndBarriers(*second, folder.path() / "second.zip"),
              testing::ElementsAre(L"Renamed", L"Gate 2"));
}

// After a good solve, a cancelled and a failed one follow. Neither may disturb what the first
// result saves, so its routes and barriers are read back after each and compared with those saved
// right after the solve.
TEST(RouteData, OfAFleetIsThatOfItsSolveAfterLaterSolvesFailOrAreCancelled) {
  const TestNetwork town = HoursAndFeet();
  const Ref<GPRZVehicleRoutingProblemSolver> object = FleetOnTown(town);
  const Ref<IGPRZSolverResult> first = SolvedWithToll(*object, town);
  ASSERT_TRUE(first && Get(first, &IGPRZSolverResult::get_SolveSucceeded));
  TemporaryFolder folder;
  const auto saved = [&](const char* name) { return SavedRoutesAndBarriers(*first, folder.path() / name); };
  const std::vector<std::wstring> solved = saved("solved.zip");
  EXPECT_THAT(solved, testing::ElementsAre(L"Van", L"Toll 2"));

  // The barrier is changed before the solve that gets cancelled. Route data taken from the
  // solver's present inputs would then say "Gate 2" where "Toll 2" is expected.
  ASSERT_OK(object->Load(107, Toll(town, 'B', L"Gate"), nullptr, false, kNoRowLimit));
  const auto cancel = Make<TrackCancel>();
  cancel->Cancel();
  ASSERT_OK(object->putref_TrackCancel(cancel));
  Ref<IGPRZSolverResult> cancelled;
  (void)object->Solve(&cancelled);
  EXPECT_FALSE(cancelled && Get(cancelled, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_EQ(saved("after_cancel.zip"), solved);

  // A van whose depot is not there fails the solve.
  ASSERT_OK(object->putref_TrackCancel(nullptr));
  const Ref<Table> lost = Vans();
  for (Row& row : lost->Update()) {
    // The one depot loaded is called A, so this name matches none.
    row.Set(L"StartDepotName", L"Nowhere");
    row.Store();
  }
  ASSERT_OK(object->Load(102, lost, nullptr, false, kNoRowLimit));
  Ref<IGPRZSolverResult> failed;
  (void)object->Solve(&failed);
  EXPECT_FALSE(failed && Get(failed, &IGPRZSolverResult::get_SolveSucceeded));
  EXPECT_EQ(saved("after_failure.zip"), solved);
}

// A solve without route shapes comes first and one with them second, on the same solver object.
// The first result must go on refusing to save, as the paths that exist by then belong to the
// other solve.
TEST(RouteData, OfAFleetSolvedWithoutPathsIsRefusedAfterTheSolverSolvesWithThem) {
  const TestNetwork town = HoursAndFeet();
  const Ref<GPRZVehicleRoutingProblemSolver> object = FleetOnTown(town);
  ASSERT_OK(object->put_RouteShapeType(static_cast<int32_t>(OutputLineType::kNone)));
  Ref<IGPRZSolverResult> bare;
  ASSERT_OK(object->Solve(&bare));
  // The solve itself succeeds: leaving out the shapes is no error, and only the later request for
  // route data is refused.
  ASSERT_TRUE(Get(bare, &IGPRZSolverResult::get_SolveSucceeded));
  ASSERT_OK(object->put_RouteShapeType(static_cast<int32_t>(OutputLineType::kTrueShapeWithMeasure)));
  Ref<IGPRZSolverResult> drawn;
  ASSERT_OK(object->Solve(&drawn));
  ASSERT_TRUE(Get(drawn, &IGPRZSolverResult::get_SolveSucceeded));

  // The solve without paths has no route data of its own, and is not given that of the later solve.
  TemporaryFolder folder;
  EXPECT_FAILS(E_FAIL, Require<IGPRZVehicleRoutingProblemSolverResult>(bare)->SaveRouteData(
                           PathText(folder.path() / "bare.zip")));
  // The refusal must not leave an empty or half-written archive behind.
  EXPECT_FALSE(fs::exists(folder.path() / "bare.zip"));
  ASSERT_OK(
      Require<IGPRZVehicleRoutingProblemSolverResult>(drawn)->SaveRouteData(PathText(folder.path() / "drawn.zip")));
  EXPECT_THAT(RouteInfoNames(folder.path() / "drawn.zip"), testing::ElementsAre(L"Van"));
}

TEST(RouteData, OfAFleetComesFromTheSolveOfItsRoutes) {
  const TestNetwork town = HoursAndFeet();
  const auto object = Make<GPRZVehicleRoutingProblemSolver>();
  Check(object->InitializeWithVersion(town.network(), nullptr, 2));
  ASSERT_OK(object->put_DefaultDate(Variant(OleDate{kFleetDay})));
  ASSERT_OK(object->put_AllowSaveRouteData(true));
  // SolveAndCheckFleet starts by checking an archive with directions, so they have to be switched
  // on before the call. It turns them off itself for its second solve, which is asked for by the
  // final true.
  ASSERT_OK(object->put_ReturnDirections(true));
  SolveAndCheckFleet<IGPRZVehicleRoutingProblemSolverResult>(*object, town, 100, true);
}

TEST(RouteData, OfALastMileDeliveryComesFromTheSolveOfItsRoutes) {
  const TestNetwork town = HoursAndFeet();
  const Ref<GPRZLastMileDeliverySolver> object = LastMileOnTown(town);
  // Its routes do not follow the network unless asked to: without directions it saves no route data.
  SolveAndCheckFleet<IGPRZLastMileDeliverySolverResult>(*object, town, 200, false);
  // The solver keeps the inputs that SolveAndCheckFleet loaded, so the solves below need no load
  // of their own and differ from the checked one in their settings alone.
  ASSERT_OK(object->put_ReturnDirections(false));
  Ref<IGPRZSolverResult> result;
  ASSERT_OK(object->Solve(&result));
  TemporaryFolder folder;
  EXPECT_EQ(ErrorDescription(Require<IGPRZLastMileDeliverySolverResult>(result)->SaveRouteData(
                PathText(folder.path() / "straight.zip"))),
            L"To save route data, you must either return directions or generate routes with shapes that follow the "
            L"network.");
  // With such shapes and no directions, the direction classes are there all the same, empty.
  ASSERT_OK(object->put_RouteShapeType(static_cast<int32_t>(OutputLineType::kTrueShapeWithMeasure)));
  ASSERT_OK(object->Solve(&result));
  const fs::path shaped = folder.path() / "shaped.zip";
  ASSERT_OK(Require<IGPRZLastMileDeliverySolverResult>(result)->SaveRouteData(PathText(shaped)));
  EXPECT_EQ(ReadBackAsServiceRouteData(shaped, "fleet"), 0);
}

}  // namespace
}  // namespace kovu::test
