/*
 * Puts an analysis layer of one solver kind through BuildServiceRequest and checks the JSON
 * inputs, the warnings and the errors that come out. Task writes a task description by hand and
 * gives its inputs recognizable defaults, so a test can tell a value that the layer sent from one
 * left to the service. MakeLayer has to run first, because the helpers and the solver interfaces
 * work on the layer_ and solver_ that it sets. Settings and rows come next and Build last, since
 * it reads the layer as it stands at that moment. Messages pile up in one messages_ object for the
 * whole test.
 */
#include "travexor/gptools/analysis/solve/service_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cartography/map.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/location_allocation.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {
namespace {

using testing::ElementsAre;

/// Parameters that every synchronous task has, besides those of its kind.
constexpr std::pair<const wchar_t*, const wchar_t*> kCommonInputs[] = {
    {L"Travel_Mode", L"GPString"},
    {L"Time_of_Day", L"GPDate"},
    {L"Time_Zone_for_Time_of_Day", L"GPString"},
    {L"Use_Hierarchy", L"GPBoolean"},
    {L"UTurn_at_Junctions", L"GPString"},
    {L"Overrides", L"GPString"},
    {L"Point_Barriers", L"GPFeatureRecordSetLayer"},
    {L"Line_Barriers", L"GPFeatureRecordSetLayer"},
    {L"Polygon_Barriers", L"GPFeatureRecordSetLayer"},
};

/// A task's description with the common inputs, the given ones (a record set's default lists `fields`) and an output.
Json Task(std::vector<std::pair<const wchar_t*, const wchar_t*>> inputs, std::vector<std::wstring> fields = {}) {
  // The parameters form an array because their order counts: the route test expects a request that
  // begins with Travel_Mode, the first input added here, and ends with Locate_Settings, the last
  // one of its kind.
  Json parameters = Json::Array();
  const auto add = [&](const wchar_t* name, const wchar_t* type, bool input) {
    Json parameter =
        Json::Object()
            .Set(L"name", name)
            .Set(L"dataType", type)
            .Set(L"direction", input ? L"kovuGPParameterDirectionInput" : L"kovuGPParameterDirectionOutput");
    // A record set's default is an object with a field list, from which the request learns which
    // attributes the service takes. The same `fields` go into each record set of the task,
    // barriers and output included.
    if (std::wstring_view(type) == L"GPFeatureRecordSetLayer") {
      Json list = Json::Array();
      // With no `fields` given this leaves an empty array, so the default still has a field list,
      // but one that names nothing.
      for (const std::wstring& field : fields) list.Add(Json::Object().Set(L"name", field));
      parameter.Set(L"defaultValue", Json::Object().Set(L"fields", std::move(list)));
    } else {
      // Other types share one text as a marker, even the Booleans and numbers. A test that reads
      // "service default" back knows that the request left that input alone.
      parameter.Set(L"defaultValue", L"service default");
    }
    parameters.Add(std::move(parameter));
  };
  for (const auto& [name, type] : kCommonInputs) add(name, type, true);
  for (const auto& [name, type] : inputs) add(name, type, true);
  // The output has to be passed over by the request. The route test proves it by counting names: 9
  // common inputs and 12 of the route make 21, with no place for Output_Routes.
  add(L"Output_Routes", L"GPFeatureRecordSetLayer", false);
  return Json::Object().Set(L"name", L"Task").Set(L"parameters", std::move(parameters));
}

/// A layer of one kind on a routing service, whose network is a small town's, with minutes and meters.
class ServiceRequestTest : public testing::Test {
 protected:
  // The service description copies the town's dataset, so the layer sees the town's attributes and
  // travel modes. A first context is made from that description and serves as the pattern for a
  // second one in the workspace, on which the layer is built. solver_ is then read back from the
  // layer's own context instead of keeping the local `solver`, so that settings put through it are
  // the ones that Build finds.
  void MakeLayer(const Guid& solver_class) {
    const auto service = Make<ServiceNetworkDescription>();
    service->CopyFromNetworkDataset(*town_->Describe());
    const auto solver = Create<IRZSolver>(solver_class);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, service.get(), L"L");
    const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, L"L");
    layer_ = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"L", {}, *map_), *context, *map_);
    solver_ = Get(layer_->Context(), &IRZContext::get_Solver);
  }

  // Adds one row straight to the layer's class, after MakeLayer. Each row gets the same point at
  // the origin, which suits the point classes used here: Stops, Origins and DemandPoints. Values
  // are set by the layer's field names, not by those of the service.
  void AddRow(std::wstring_view class_name, std::initializer_list<Table::NamedValue> values = {}) {
    const Ref<Table> table = layer_->FindClassTable(class_name);
    const Ref<Row> row = table->CreateRowBuffer();
    row->SetShape(MakePoint({0, 0}));
    for (const Table::NamedValue& value : values) row->Set(value.field, value.value);
    table->Insert(*row);
  }

  // Copies the town's mode into an object of its own and applies it to both the solver and the
  // layer's context. The mode must exist in the town, since the result of the lookup is
  // dereferenced at once.
  void ApplyDrivingTime() {
    const auto mode = Make<TravelMode>(*town_->Describe()->FindTravelMode(L"Driving Time"));
    Check(Require<IRZSolverTravelModeDefinition>(solver_)->ApplyTravelMode(&layer_->Context(), mode));
  }

  // Makes a new TaskRequest for each call, so values of one build do not reach the next, while
  // warnings stay in messages_. Only the values are returned; a test that needs the rest of the
  // ServiceRequest calls BuildServiceRequest itself.
  Json Build(const Json& description, double version = 10.9) {
    TaskRequest request(description);
    return BuildServiceRequest({*layer_, *messages_, version}, request).values;
  }

  // Takes the code of each message whatever its severity and keeps their order, so an empty list
  // means that the build reported nothing at all.
  std::vector<int32_t> WarningCodes() const {
    std::vector<int32_t> codes;
    for (const GPMessage& message : messages_->All()) codes.push_back(message.code);
    return codes;
  }

  // Settings are spread over several interfaces of the one solver. Asking solver_ for them, and
  // not a newly created solver, is what makes a setting count for the layer.
  template <class I>
  Ref<I> Solver() const {
    return Require<I>(solver_);
  }

  const test::TestNetwork town_ = test::Streets("A---B---C").Build();
  // Declared before data_, whose initializer needs the folder's path. Members are destroyed in
  // reverse order, so data_ gives up its reference to the workspace before the folder goes.
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
  const Ref<Messages> messages_ = Make<Messages>();
  Ref<AnalysisMapLayer> layer_;
  Ref<IRZSolver> solver_;
};

// Locate_Settings must stay last, as the route test checks the final name of the request. Tests
// that need other inputs change a copy of this list.
const std::vector<std::pair<const wchar_t*, const wchar_t*>> kRouteInputs = {
    {L"Stops", L"GPFeatureRecordSetLayer"},
    {L"Measurement_Units", L"GPString"},
    {L"Reorder_Stops_To_Find_Optimal_Routes", L"GPBoolean"},
    {L"Preserve_Terminal_Stops", L"GPString"},
    {L"Route_Shape", L"GPString"},
    {L"Populate_Directions", L"GPBoolean"},
    {L"Save_Route_Data", L"GPBoolean"},
    {L"Directions_Language", L"GPString"},
    {L"Directions_Distance_Units", L"GPString"},
    {L"Directions_Style_Name", L"GPString"},
    {L"Use_Time_Windows", L"GPBoolean"},
    {L"Locate_Settings", L"GPString"},
};

// Built for version 10.8, while most other tests use the default 10.9, because the way route data
// is asked for differs between the two.
TEST_F(ServiceRequestTest, ARouteSendsEveryInputInTheTasksOrderAndOnlyTheFieldsThatTheServiceTakes) {
  MakeLayer(CLSID_RZRouteSolver);
  ApplyDrivingTime();
  // The layer calls the field Attr_Minutes and the task lists AdditionalTime, so the request has
  // to rename it by way of the impedance. The 2.5 set here is looked up below under the service's
  // name.
  AddRow(L"Stops", {{L"Name", L"Depot"}, {L"Attr_Minutes", 2.5}});
  const Json values = Build(Task(kRouteInputs, {L"Name", L"AdditionalTime"}), 10.8);

  std::vector<std::wstring> names;
  for (const auto& [name, value] : values.members()) names.push_back(name);
  EXPECT_EQ(names.size(), std::size(kCommonInputs) + kRouteInputs.size());
  EXPECT_EQ(names.front(), L"Travel_Mode");
  EXPECT_EQ(names.back(), L"Locate_Settings");
  // The locate settings travel as JSON text inside a string value, so they have to be parsed a
  // second time before their keys can be checked.
  const std::optional<Json> locate = Json::TryParse(values[L"Locate_Settings"].AsString());
  ASSERT_TRUE(locate && locate->Has(L"default")) << "the layer's locate settings, by the classes' JSON names";

  EXPECT_THAT(values[L"Travel_Mode"].AsString(), testing::HasSubstr(L"Driving Time"));
  EXPECT_EQ(values[L"Measurement_Units"].AsString(), L"Minutes");
  EXPECT_EQ(values[L"UTurn_at_Junctions"].AsString(), L"Allowed");
  EXPECT_EQ(values[L"Preserve_Terminal_Stops"].AsString(), L"service default") << "no reordering, no choice sent";
  EXPECT_EQ(values[L"Route_Shape"].AsString(), L"True Shape with Measures");
  // The two flags are compared with each other and not with a fixed value, so the check holds
  // whether or not a new layer has directions on. At 10.8 route data goes along with directions.
  EXPECT_EQ(values[L"Save_Route_Data"].AsBool(), values[L"Populate_Directions"].AsBool());
  // No time of day was put on the solver, so the marker from the task must come through unchanged.
  EXPECT_EQ(values[L"Time_of_Day"].AsString(), L"service default");
  EXPECT_FALSE(values[L"Point_Barriers"].Has(L"features")) << "a class without rows keeps the default";

  const Json& stops = values[L"Stops"][L"features"];
  ASSERT_EQ(stops.size(), 1u);
  const Json& attributes = stops[0][L"attributes"];
  std::vector<std::wstring> sent;
  for (const auto& [name, value] : attributes.members()) sent.push_back(name);
  // ObjectID is sent although the task lists just Name and AdditionalTime, so three attributes are
  // expected. Their order does not matter here, unlike that of the inputs.
  EXPECT_THAT(sent, testing::UnorderedElementsAre(L"Name", L"AdditionalTime", L"ObjectID"));
  EXPECT_EQ(attributes[L"AdditionalTime"].AsDouble(), 2.5);
  EXPECT_EQ(values[L"Stops"][L"geometryType"].AsString(), L"Point");
  EXPECT_NO_THROW(gp::RecordSetFromJson(values[L"Stops"])) << "the record set reads back";
}

TEST_F(ServiceRequestTest, SettingsFollowTheSolverAndTheVersionOfTheService) {
  MakeLayer(CLSID_RZRouteSolver);
  const auto route = Solver<IRZRouteSolver>();
  // Reordering is what brings Preserve_Terminal_Stops into the request; without it the previous
  // test saw the service's default. The two flags below then make one word: first stop free and
  // last stop kept gives "Preserve Last".
  Check(route->put_FindBestSequence(true));
  Check(route->put_PreserveFirstStop(false));
  Check(route->put_PreserveLastStop(true));
  Check(route->put_OutputLines(OutputLineType::kNone));
  Check(Solver<IRZSolverDefinition>()->put_RestrictUTurns(UTurnPolicy::kAtDeadEnds));
  Check(Solver<IRZSolverDirectionsDefinition>()->put_DirectionsEnabled(true));
  const auto time = Solver<IRZTimeAwareSolverSettings>();
  // A value this small stands for a weekday and a time, not for a calendar date. Day 0 of these
  // dates is Saturday 30 December 1899, so day 3 is a Tuesday and .5 is noon. The request moves it
  // to a Tuesday in 1990, and 32875.5 becomes 631281600000 milliseconds since 1970.
  Check(time->put_TimeOfDay(3.5));  // Tuesday, noon
  Check(time->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
  // This flag decides the time zone input: with it set, the request must say "UTC".
  Check(time->put_TimeOfDayIsUTC(true));
  const Json values = Build(Task(kRouteInputs), 10.9);
  EXPECT_EQ(values[L"Preserve_Terminal_Stops"].AsString(), L"Preserve Last");
  EXPECT_EQ(values[L"Route_Shape"].AsString(), L"None");
  EXPECT_EQ(values[L"UTurn_at_Junctions"].AsString(), L"Allowed only at Dead Ends");
  EXPECT_TRUE(values[L"Populate_Directions"].AsBool());
  // Directions are on, yet route data is not asked for. At 10.8 the same two inputs had to be
  // equal, so this pair of tests pins down where the behavior changes.
  EXPECT_FALSE(values[L"Save_Route_Data"].AsBool()) << "10.9 sends directions without route data";
  // Tuesday 2 January 1990, noon: day 32875.5 of the platform's dates.
  EXPECT_EQ(values[L"Time_of_Day"].AsInt64(), OleDate{32875.5}.ToUnixMilliseconds());
  EXPECT_EQ(values[L"Time_Zone_for_Time_of_Day"].AsString(), L"UTC");
}

TEST_F(ServiceRequestTest, SettingsThatTheTaskCannotTakeAreWarnedOfOnceAndRequiredOnesFail) {
  MakeLayer(CLSID_RZRouteSolver);
  // The task has no input for accumulated attributes. Two names are set, to show that the setting
  // as a whole is warned of once and not once for each name.
  Check(Solver<IRZSolverDefinition>()->put_AccumulateAttributeNames(
      Make<StringArray>(std::vector<std::wstring>{L"Meters", L"Minutes"})));
  Check(Solver<IRZSolverDefinition>()->put_IgnoreInvalidLocations(false));
  Build(Task(kRouteInputs));
  // Checked before the second build, because messages_ would go on collecting. Two settings that
  // the task cannot take give two codes, in this order.
  EXPECT_THAT(WarningCodes(), ElementsAre(30231, 30301));

  std::vector<std::pair<const wchar_t*, const wchar_t*>> without_shape = kRouteInputs;
  // The names are plain pointers, so one side is made a string view to compare the characters;
  // comparing the pointers would compare addresses.
  std::erase_if(without_shape, [](const auto& input) { return std::wstring_view(input.first) == L"Route_Shape"; });
  // Route_Shape counts as required: a task without it makes the build throw, where the optional
  // inputs above only led to warnings. Guard turns what is thrown into an HRESULT to compare.
  EXPECT_EQ(Guard([&] { Build(Task(without_shape)); }), E_UNEXPECTED);
}

TEST_F(ServiceRequestTest, ATaskThatAccumulatesIsSentTheNamesAndTheCopyLearnsThem) {
  MakeLayer(CLSID_RZRouteSolver);
  Check(Solver<IRZSolverDefinition>()->put_AccumulateAttributeNames(
      Make<StringArray>(std::vector<std::wstring>{L"Meters"})));
  std::vector<std::pair<const wchar_t*, const wchar_t*>> inputs = kRouteInputs;
  // With this input in the task, the setting that was warned of in the previous test can be sent,
  // which is why no warning is expected at the end.
  inputs.emplace_back(L"Accumulate_Attributes", L"GPMultiValue:GPString");
  TaskRequest request(Task(inputs));
  // The whole result is kept here, because task_accumulates and the attribute names stand beside
  // the values. They tell the later copy of the results which accumulated fields to look for.
  const ServiceRequest built = BuildServiceRequest({*layer_, *messages_, 10.9}, request);
  EXPECT_TRUE(built.task_accumulates);
  EXPECT_THAT(built.accumulate_attribute_names, ElementsAre(L"Meters"));
  // A multivalue input goes as a JSON array of names, not as one joined text.
  EXPECT_EQ(built.values[L"Accumulate_Attributes"], Json(std::vector<std::wstring>{L"Meters"}));
  EXPECT_TRUE(WarningCodes().empty());
}

TEST_F(ServiceRequestTest, AServiceAreaSendsItsBreaksWhateverTheLocaleAndItsPolygonWords) {
  MakeLayer(CLSID_RZServiceAreaSolver);
  const auto area = Solver<IRZServiceAreaSolver>();
  // The breaks must come out as "1 2.5 10": parted by spaces, with a point for the decimals and no
  // trailing zeros. A comma from the user's locale would change the meaning of 2.5.
  Check(area->put_DefaultBreaks(Make<DoubleArray>(std::vector<double>{1, 2.5, 10})));
  Check(area->put_OutputPolygons(OutputPolygonType::kDetailed));
  // The merge and overlap flags are two settings of the solver but one word for the task: merging
  // on and overlap off gives "Merge by Break Value".
  Check(area->put_MergeSimilarPolygonRanges(true));
  Check(area->put_OverlapPolygons(false));
  Check(Solver<IRZSolverDefinition>()->put_UseHierarchy(true));
  const Json values = Build(Task({{L"Facilities", L"GPFeatureRecordSetLayer"},
                                  {L"Break_Values", L"GPString"},
                                  {L"Break_Units", L"GPString"},
                                  {L"Travel_Direction", L"GPString"},
                                  {L"Polygons_for_Multiple_Facilities", L"GPString"},
                                  {L"Polygon_Overlap_Type", L"GPString"},
                                  {L"Polygon_Detail", L"GPString"},
                                  {L"Polygon_Trim_Distance", L"GPLinearUnit"},
                                  {L"Output_Type", L"GPString"}}));
  EXPECT_EQ(values[L"Break_Values"].AsString(), L"1 2.5 10");
  // The solver's kDetailed polygons are called "Standard" in the task's words, so the names of the
  // two sides cannot be matched by their sound.
  EXPECT_EQ(values[L"Polygon_Detail"].AsString(), L"Standard");
  EXPECT_EQ(values[L"Polygons_for_Multiple_Facilities"].AsString(), L"Merge by Break Value");
  EXPECT_EQ(values[L"Output_Type"].AsString(), L"Polygons");

  // Putting an empty array takes the earlier breaks away. The build must then throw rather than
  // return a request for a service area without breaks.
  Check(area->put_DefaultBreaks(Make<DoubleArray>()));
  EXPECT_EQ(Guard([&] { Build(Task({{L"Facilities", L"GPFeatureRecordSetLayer"}})); }), E_UNEXPECTED);
}

TEST_F(ServiceRequestTest, AMatrixWhoseImpedanceIsItsTimeStatesBothUnits) {
  MakeLayer(CLSID_RZODCostMatrixSolver);
  ApplyDrivingTime();
  // The field's suffix is the impedance attribute, which the service does not know; the request
  // has to send the 5.0 as plain Cutoff, the name in the task's field list.
  AddRow(L"Origins", {{L"Name", L"O"}, {L"Cutoff_Minutes", 5.0}});
  const Json values = Build(Task({{L"Origins", L"GPFeatureRecordSetLayer"},
                                  {L"Destinations", L"GPFeatureRecordSetLayer"},
                                  {L"Time_Units", L"GPString"},
                                  {L"Distance_Units", L"GPString"},
                                  {L"Number_of_Destinations_to_Find", L"GPLong"},
                                  {L"Cutoff", L"GPDouble"},
                                  {L"Origin_Destination_Line_Shape", L"GPString"}},
                                 {L"Name", L"Cutoff"}));
  // The matrix task has separate inputs for time and distance, so both are stated, although the
  // impedance is itself the time.
  EXPECT_EQ(values[L"Time_Units"].AsString(), L"Minutes");
  EXPECT_EQ(values[L"Distance_Units"].AsString(), L"Meters");
  // The test set no number of destinations, and the marker shows that nothing was made up for it.
  EXPECT_EQ(values[L"Number_of_Destinations_to_Find"].AsString(), L"service default");
  EXPECT_EQ(values[L"Origins"][L"features"][0][L"attributes"][L"Cutoff"].AsDouble(), 5.0);
}

TEST_F(ServiceRequestTest, AnAllocationNamesItsProblemAndItsDemandCutoffsAsTheTaskTakesThem) {
  MakeLayer(CLSID_RZLocationAllocationSolver);
  const auto allocation = Solver<IRZLocationAllocationSolver>();
  // The problem type goes as words with spaces. It is the one solver setting made here, and the
  // capacity, market share and factor inputs checked below keep the service's default.
  Check(allocation->put_ProblemType(LocationAllocationProblemType::kMaximizeMarketShare));
  // No travel mode is applied in this test, so the layer keeps the impedance it was made with. The
  // 7.0 is a time, which is why it belongs in TimeCutoff.
  AddRow(L"DemandPoints", {{L"Name", L"D"}, {L"Cutoff_Minutes", 7.0}});
  const Json values = Build(Task({{L"Facilities", L"GPFeatureRecordSetLayer"},
                                  {L"Demand_Points", L"GPFeatureRecordSetLayer"},
                                  {L"Measurement_Units", L"GPString"},
                                  {L"Number_of_Facilities_to_Find", L"GPLong"},
                                  {L"Problem_Type", L"GPString"},
                                  {L"Default_Capacity", L"GPDouble"},
                                  {L"Target_Market_Share", L"GPDouble"},
                                  {L"Measurement_Transformation_Model", L"GPString"},
                                  {L"Measurement_Transformation_Factor", L"GPDouble"},
                                  {L"Travel_Direction", L"GPString"},
                                  {L"Allocation_Line_Shape", L"GPString"}},
                                 {L"Name", L"cutoff", L"TimeCutoff"}));
  EXPECT_EQ(values[L"Problem_Type"].AsString(), L"Maximize Market Share");
  EXPECT_EQ(values[L"Default_Capacity"].AsString(), L"service default");
  EXPECT_EQ(values[L"Target_Market_Share"].AsString(), L"service default");
  EXPECT_EQ(values[L"Measurement_Transformation_Factor"].AsString(), L"service default");
  EXPECT_EQ(values[L"Demand_Points"][L"features"][0][L"attributes"][L"TimeCutoff"].AsDouble(), 7.0)
      << "\"cutoff\" in other letters is not \"Cutoff\"";
}

}  // namespace
}  // namespace kovu
