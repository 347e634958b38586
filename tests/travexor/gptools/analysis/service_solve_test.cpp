/*
 * Runs SolveOnService on a real layer while the steps that would reach a server are replaced by
 * functions of the test. A solve connects, reads the task's description, builds the request, runs
 * the job and copies the outputs to the layer's classes; steps_ holds one function for each step
 * outside the building. The default functions note the inputs in sent_ and the copied classes in
 * copied_, and each test swaps the step that it is about. Tests of the real copying take that step
 * from ServiceSolveSteps::Standard().
 */
#include "travexor/gptools/analysis/solve/service_solve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/environment.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {
namespace {

using testing::ElementsAre;

/// A route task whose inputs are those that a route layer sends; `without` leaves one out.
Json RouteTask(std::wstring_view without = {}) {
  // Keeps to the essentials: the parameters have no default values, and their direction is the
  // short word Input. Stops is listed first, and the order is seen again in what the job receives.
  Json parameters = Json::Array();
  const std::pair<const wchar_t*, const wchar_t*> inputs[] = {
      {L"Stops", L"GPFeatureRecordSetLayer"},
      {L"Travel_Mode", L"GPString"},
      {L"Use_Hierarchy", L"GPBoolean"},
      {L"UTurn_at_Junctions", L"GPString"},
      {L"Point_Barriers", L"GPFeatureRecordSetLayer"},
      {L"Line_Barriers", L"GPFeatureRecordSetLayer"},
      {L"Polygon_Barriers", L"GPFeatureRecordSetLayer"},
      {L"Measurement_Units", L"GPString"},
      {L"Reorder_Stops_To_Find_Optimal_Routes", L"GPBoolean"},
      {L"Route_Shape", L"GPString"},
      {L"Populate_Directions", L"GPBoolean"},
      {L"Save_Route_Data", L"GPBoolean"},
      {L"Directions_Language", L"GPString"},
      {L"Directions_Distance_Units", L"GPString"},
      {L"Directions_Style_Name", L"GPString"},
      {L"Use_Time_Windows", L"GPBoolean"},
      {L"Ignore_Invalid_Locations", L"GPBoolean"},
  };
  for (const auto& [name, type] : inputs) {
    // The string view makes this compare characters. An empty `without` equals no name, so all 17
    // inputs stay.
    if (name == without) continue;
    parameters.Add(Json::Object().Set(L"name", name).Set(L"dataType", type).Set(L"direction", L"Input"));
  }
  return Json::Object().Set(L"name", L"FindRoutes").Set(L"parameters", std::move(parameters));
}

/// A route layer with one stop on a routing service, and a service whose every answer the test scripts.
class ServiceSolveTest : public testing::Test {
 protected:
  // Runs after all members have been initialized, so the town, the workspace and the map that
  // UseSolver needs are ready.
  ServiceSolveTest() { UseSolver(CLSID_RZRouteSolver); }

  // Builds layer_ anew for the given solver, with the description of the service as the pattern
  // for the context in the workspace.
  void UseSolver(const Guid& solver_class) {
    const auto service = Make<ServiceNetworkDescription>();
    service->CopyFromNetworkDataset(*town_->Describe());
    // Both addresses are set before a context is made from the description, since the layer has to
    // know its service; the connect step checks the end of the one it is handed.
    service->portal_url = L"https://portal.example.test/";
    service->service_url = L"https://portal.example.test/server/rest/services/Routing/Route/GPServer";
    const auto solver = Create<IRZSolver>(solver_class);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, service.get(), L"L");
    const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, L"L");
    layer_ = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"L", {}, *map_), *context, *map_);
    // Solver kinds without a Stops class give null here and simply get no row. The stop is needed
    // because a class without rows would leave its input at the service's default.
    if (const Ref<Table> stops = layer_->FindClassTable(L"Stops")) stops->Insert({{L"Shape", MakePoint({0, 0})}});
  }

  // Wraps the fixture's environment, messages and cancel tracker in a new Execution for each call.
  // The messages themselves are shared, so a test that solves more than once clears them when it
  // looks at those of a single solve.
  HRESULT Solve() {
    gp::Execution run{environment_, *messages_, *cancel_};
    return SolveOnService(*layer_, run, nullptr, steps_);
  }

  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const GPMessage& message : messages_->All()) codes.push_back(message.code);
    return codes;
  }

  const test::TestNetwork town_ = test::Streets("A---B---C").Build();
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
  const Ref<Messages> messages_ = Make<Messages>();
  const Ref<TrackCancel> cancel_ = Make<TrackCancel>();
  gp::Environment environment_;
  Ref<AnalysisMapLayer> layer_;
  // Filled by the default steps through `this`. They grow with each solve, so a test that solves
  // in a loop clears copied_ between rounds.
  std::vector<std::wstring> copied_;
  std::vector<std::wstring> sent_;
  // The default script of a solve that succeeds. It leaves copy_directions empty, which is enough
  // as long as the layer has directions off.
  ServiceSolveSteps steps_{
      .connect =
          [](SolverKind, const RoutingServiceSource& source, TrackCancel*) {
            EXPECT_THAT(source.service_url, testing::EndsWith(L"/GPServer"));
            // Version 10.9 is the newer behavior, in which directions come as record sets among
            // the job's outputs.
            return RoutingServiceConnection{.rest_version = 10.9};
          },
      .describe_task =
          [](const RoutingServiceConnection&, std::wstring_view task) {
            EXPECT_EQ(task, L"FindRoutes");
            return RouteTask();
          },
      .run_job =
          [this](ServiceConnectionContext& job, const std::vector<gp::JobInput>& inputs, Messages*) {
            for (const gp::JobInput& input : inputs) sent_.push_back(input.name);
            // Five outputs are the least that a route needs, as its stops are read from the fifth.
            // Empty objects will do, because copy_class below does not look into them.
            job.job_results.resize(5, {.value = Json::Object()});
            return S_OK;
          },
      .copy_class =
          [this](AnalysisMapLayer&, const Json&, const ServiceClassCopy& copy, ObjectIdMap&, Messages&) {
            copied_.push_back(copy.class_name);
            return S_OK;
          },
  };
};

TEST_F(ServiceSolveTest, ASolveSendsTheRequestAndCopiesTheOutputsOfItsKind) {
  EXPECT_EQ(Solve(), S_OK);
  // All 17 inputs of RouteTask arrive, in the task's order, those for which the layer has nothing
  // of its own included.
  EXPECT_EQ(sent_.size(), 17u);
  EXPECT_EQ(sent_.front(), L"Stops");
  // Stops are copied before routes, although their output comes later in the job's list.
  EXPECT_THAT(copied_, ElementsAre(L"Stops", L"Routes"));
}

TEST_F(ServiceSolveTest, EachFailingStepFailsTheSolveWithItsMessageAndCopiesNothing) {
  const struct {
    const char* name;
    std::function<void(ServiceSolveSteps&)> script;
    HRESULT expected;
    int32_t message;
  } cases[] = {
      {"a token that the portal refuses",
       [](ServiceSolveSteps& steps) {
         // The return type is written out because the body only throws; a deduced type would be
         // void and would not fit the step.
         steps.connect = [](auto, auto&, auto) -> RoutingServiceConnection {
           throw HrException(E_ACCESSDENIED, L"The portal refused the token.");
         };
       },
       E_ACCESSDENIED, 30306},
      {"a task without an input that the layer must send",
       [](ServiceSolveSteps& steps) { steps.describe_task = [](auto&, auto) { return RouteTask(L"Route_Shape"); }; },
       E_UNEXPECTED, 30307},
      {"a job that the user cancelled",
       [](ServiceSolveSteps& steps) { steps.run_job = [](auto&, auto&, auto) { return E_ABORT; }; }, E_ABORT, 0},
      {"a job that failed on the service",
       [](ServiceSolveSteps& steps) { steps.run_job = [](auto&, auto&, auto) { return E_FAIL; }; }, E_FAIL, 0},
      {"a copy that fails",
       [](ServiceSolveSteps& steps) { steps.copy_class = [](auto&, auto&, auto&, auto&, auto&) { return E_FAIL; }; },
       E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A script overwrites a step for good, so the full set is kept and put back at the end of the
    // round. Otherwise a refused token in the first case would fail the later ones too.
    const ServiceSolveSteps kept = steps_;
    c.script(steps_);
    // Both lists are emptied so that a round is judged by its own solve and not by what an earlier
    // one left.
    copied_.clear();
    messages_->Clear();
    EXPECT_EQ(Solve(), c.expected);
    // A code of 0 means that the case expects no particular message, so just the result is
    // compared.
    if (c.message) {
      EXPECT_THAT(Codes(), testing::Contains(c.message));
    }
    // The failing copy is the one case that gets as far as the copying, so the check that nothing
    // was copied is meant for the others.
    if (std::string_view(c.name) != "a copy that fails") {
      EXPECT_TRUE(copied_.empty());
    }
    steps_ = kept;
  }
}

TEST_F(ServiceSolveTest, ACopyThatFailsIsWarnedOf) {
  steps_.copy_class = [](auto&, auto&, auto&, auto&, auto&) { return E_FAIL; };
  EXPECT_EQ(Solve(), E_FAIL);
  // Stops the test here on an empty list, since back() needs at least one message.
  ASSERT_FALSE(messages_->All().empty());
  // The warning has to be the last message, so nothing may be reported after the failed copy.
  EXPECT_EQ(messages_->All().back().text, L"Failed to CopyResultsToRZClasses.");
}

TEST_F(ServiceSolveTest, DirectionsComeAsRecordSetsFromNewServicesAndAsRouteDataFromOlderOnes) {
  // The default script has no such step, so the standard one is used to see which way it takes for
  // each version.
  steps_.copy_directions = ServiceSolveSteps::Standard().copy_directions;
  Check(Require<IRZSolverDirectionsDefinition>(Get(layer_->Context(), &IRZContext::get_Solver))
            ->put_DirectionsEnabled(true));
  const struct {
    double version;
    const wchar_t* warning;
  } cases[] = {
      // The scripted job has five outputs and no server: too few for the record sets, and nothing to download from.
      {10.9, nullptr},
      {10.8, L"Failed to DownloadAndSaveRouteData."},
  };
  // Both versions end in E_UNEXPECTED, so the result cannot tell the two ways apart. The warning
  // can: the download reports its own failure, while the record sets fail for want of outputs
  // without such a text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    messages_->Clear();
    // Holds `c` by reference, which works because the solve runs within the same round of the
    // loop. The step is replaced again in the next one.
    steps_.connect = [&](auto, auto&, auto) { return RoutingServiceConnection{.rest_version = c.version}; };
    EXPECT_EQ(Solve(), E_UNEXPECTED);
    std::vector<std::wstring> warnings;
    for (const GPMessage& message : messages_->All())
      if (message.text.starts_with(L"Failed to")) warnings.push_back(message.text);
    // A null warning stands for an empty list. Comparing whole lists also shows that the failure
    // is reported once and not more often.
    EXPECT_EQ(warnings, c.warning ? std::vector<std::wstring>{c.warning} : std::vector<std::wstring>{});
  }
}

TEST_F(ServiceSolveTest, ASolveWithoutAWayBackSendsNothing) {
  // The steps are checked before anything runs: without copy_class the job could compute results,
  // but they would never reach the layer.
  steps_.copy_class = nullptr;
  EXPECT_EQ(Solve(), E_INVALIDARG);
  EXPECT_TRUE(sent_.empty()) << "nothing is sent that cannot come back";
  // Set up again with a working copy_class but no copy_directions, which stays empty because it is
  // not named. The right side is complete before the assignment takes place, so it may read from
  // steps_ itself.
  steps_ = {.connect = steps_.connect,
            .describe_task = steps_.describe_task,
            .run_job = steps_.run_job,
            .copy_class = [](auto&, auto&, auto&, auto&, auto&) { return S_OK; }};
  // Directions make copy_directions a required step. With them off, the default script solves
  // without it, so this setting alone is what turns the second solve into E_INVALIDARG.
  Check(Require<IRZSolverDirectionsDefinition>(Get(layer_->Context(), &IRZContext::get_Solver))
            ->put_DirectionsEnabled(true));
  EXPECT_EQ(Solve(), E_INVALIDARG) << "a solve that cannot copy directions asks for none";
  EXPECT_TRUE(sent_.empty());
}

TEST_F(ServiceSolveTest, AnEmptyClassLeavesItsInputAtTheServicesOwnDefaultAndARowTakesOnlyTheAcceptedFields) {
  // A default with fields of its own, so the test can see that the input comes back whole and is
  // not rebuilt from the layer's empty class.
  const Json barriers_default = Json::Parse(
      LR"({"geometryType": "Point", "spatialReference": {"wkid": 4326},
      "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Name", "type": "String"}], "features": []})");
  steps_.connect = [](SolverKind kind, const RoutingServiceSource&, TrackCancel*) {
    RoutingServiceConnection connection{.rest_version = 10.9};
    // The accepted fields come with the connection and are read per input: Name alone for stops
    // and point barriers, and no list at all for the line and polygon barriers.
    connection.accepted_fields =
        ReadAcceptedServiceFields(kind, Json::Parse(LR"({"Stops": {"defaultValue": {"fields": [{"name": "Name"}]}},
            "Point_Barriers": {"defaultValue": {"fields": [{"name": "Name"}]}},
            "Line_Barriers": {}, "Polygon_Barriers": {}})"));
    return connection;
  };
  // Puts the default into the Point_Barriers parameter. Each parameter is a copy, so the changed
  // ones are gathered in a new array that replaces the old one and keeps its order.
  steps_.describe_task = [&](const RoutingServiceConnection&, std::wstring_view) {
    Json task = RouteTask();
    Json parameters = Json::Array();
    for (Json parameter : task[L"parameters"].items()) {
      if (parameter.Get<std::wstring>(L"name") == L"Point_Barriers") parameter.Set(L"defaultValue", barriers_default);
      parameters.Add(std::move(parameter));
    }
    return task.Set(L"parameters", std::move(parameters));
  };
  // A polygon barrier with a name and scaled costs, for a service that lists no field of its polygon barriers.
  layer_->FindClassTable(L"PolygonBarriers")
      ->Insert({{L"Shape", MakePolygon({{0, 0}, {0, 1}, {1, 1}, {0, 0}})},
                {L"Name", Variant(L"closed")},
                {L"BarrierType", Variant(1)}});
  std::map<std::wstring, Json> values;
  // Keeps the values besides the names, which the default step does not. It still has to provide
  // five outputs, or the copying after the job would have nothing to read.
  steps_.run_job = [&](ServiceConnectionContext& job, const std::vector<gp::JobInput>& inputs, Messages*) {
    for (const gp::JobInput& input : inputs) values[input.name] = input.value;
    job.job_results.resize(5, {.value = Json::Object()});
    return S_OK;
  };
  ASSERT_EQ(Solve(), S_OK);
  // Compared as text, so a change in the fields, the geometry type or the spatial reference would
  // show as well.
  EXPECT_EQ(values[L"Point_Barriers"].ToString(), barriers_default.ToString());
  // Name is the one field that the service lists for stops. The other five go in any case: the
  // ObjectID and the four that say where on the network a stop lies.
  std::vector<std::wstring> stop_fields;
  for (const Json& field : values[L"Stops"][L"fields"].items()) stop_fields.push_back(field.Get<std::wstring>(L"name"));
  // The ObjectID goes too: the service gives it back to key its rows by.
  EXPECT_THAT(stop_fields, testing::UnorderedElementsAre(L"ObjectID", L"Name", L"SourceID", L"SourceOID", L"PosAlong",
                                                         L"SideOfEdge"));
  // The barrier goes with its shape and its ObjectID alone, as the service takes no more of it.
  const Json& polygons = values[L"Polygon_Barriers"];
  ASSERT_EQ(polygons[L"features"].size(), 1u) << polygons.ToString();
  // Name and BarrierType were set on the row, but just one field may be left. The shape is not a
  // field; it stands beside the attributes as the geometry.
  EXPECT_EQ(polygons[L"fields"].size(), 1u) << polygons.ToString();
  EXPECT_TRUE(polygons[L"features"][0].Has(L"geometry"));
}

}  // namespace
}  // namespace kovu

namespace kovu {
namespace {

TEST_F(ServiceSolveTest, TheServicesRowsComeBackInTheUnitsOfTheLayersAttributes) {
  // Uses the real copying, so rows are written to the layer's tables and can be read back at the
  // end.
  steps_.copy_class = ServiceSolveSteps::Standard().copy_class;
  const auto mode = Make<TravelMode>(*town_->Describe()->FindTravelMode(L"Driving Time"));
  const Ref<IRZSolver> solver = Get(layer_->Context(), &IRZContext::get_Solver);
  // The mode settles which attributes stand for time and distance, here Minutes and Meters, and
  // with them the names and units of the fields that the results go into.
  Check(Require<IRZSolverTravelModeDefinition>(solver)->ApplyTravelMode(&layer_->Context(), mode));
  // The stop's own ID is read from the table instead of being assumed, because the scripted answer
  // has to carry it as ORIG_FID.
  const int64_t stop = layer_->FindClassTable(L"Stops")->Search()->Next()->Id();
  steps_.run_job = [&](ServiceConnectionContext& job, const std::vector<gp::JobInput>&, Messages*) {
    // Just two outputs are filled: the routes at index 1 and the stops at index 4. The others stay
    // as resize made them.
    job.job_results.resize(5);
    // The service answers in minutes and miles, under ObjectIDs of its own.
    job.job_results[1].value = Json::Parse(
        LR"({"geometryType": "Polyline", "spatialReference": {"wkid": 4326},
        "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Name", "type": "String"},
                   {"name": "FirstStopOID", "type": "Integer"},
                   {"name": "Total_Minutes", "type": "Double"}, {"name": "Total_Miles", "type": "Double"},
                   {"name": "Total_Kilometers", "type": "Double"}],
        "features": [{"attributes": {"ObjectID": 40, "Name": "Depot - Client", "FirstStopOID": 1,
                                     "Total_Minutes": 90, "Total_Miles": 2, "Total_Kilometers": 3.2},
                      "geometry": {"paths": [[[0, 0], [0.01, 0]]]}}]})");
    // The text goes through Format, so its braces are doubled, and the single empty pair takes the
    // stop's ID. The row's own ObjectID is 9, to show that the stop is found by ORIG_FID.
    job.job_results[4].value =
        Json::Parse(Format(LR"({{"geometryType": "Point", "spatialReference": {{"wkid": 4326}},
        "fields": [{{"name": "ObjectID", "type": "OID"}}, {{"name": "ORIG_FID", "type": "Integer"}},
                   {{"name": "Cumul_Minutes", "type": "Double"}}],
        "features": [{{"attributes": {{"ObjectID": 9, "ORIG_FID": {}, "Cumul_Minutes": 12.5}},
                       "geometry": {{"x": 0, "y": 0}}}}]}})",
                           stop));
    return S_OK;
  };
  // The last message is added to the output if the solve fails; the test for an empty list comes
  // first because back() needs an element.
  ASSERT_EQ(Solve(), S_OK) << (messages_->All().empty() ? std::wstring() : messages_->All().back().text);

  const Ref<Table> routes = layer_->FindClassTable(L"Routes");
  ASSERT_EQ(routes->RowCount(), 1);
  const Ref<Row> route = routes->Search()->Next();
  EXPECT_EQ(route->Text(route->FindField(L"Name")), L"Depot - Client");
  EXPECT_DOUBLE_EQ(route->Double(route->FindField(L"Total_Minutes")), 90);
  // Meters is the layer's distance attribute, so the 2 miles must arrive as 3218.688. The small
  // tolerance allows for rounding in the conversion, while the 90 minutes need none.
  EXPECT_NEAR(route->Double(route->FindField(L"Total_Meters")), 2 * 1609.344, 1e-6);
  // Fetched by the ID that the stop had before the solve: the service's values must be written to
  // the existing row and not to a new one.
  const Ref<Row> updated = layer_->FindClassTable(L"Stops")->GetRow(stop);
  EXPECT_DOUBLE_EQ(updated->Double(updated->FindField(L"Cumul_Minutes")), 12.5);
}

}  // namespace
}  // namespace kovu
