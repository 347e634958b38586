/*
 * Drives the tools that change, solve and read out the route layer "L", along with layers of other
 * kinds, through the saved project, as a user would run them one after another. The fixture loads
 * West and East as stops; the direct route between them takes 2 minutes over 200 meters, and a
 * vehicle height of 5 forces a detour of 4.25 minutes over 400 meters. Many tests switch the
 * height between 4 and 5 to outdate a solve, and tell from these numbers which solve a result
 * comes from. State passes between runs through the files of the project, so a test that edits a
 * map itself must save it before the next run. The tests of failures first count the writes or
 * polls of a good run, or go on until one succeeds, and compare the contents after each failure.
 */
#include <sqlite3.h>

#include "platform/store/write_faults.h"
#include "tests/support/streets/damaged_shape.h"
#include "tests/travexor/gptools/analysis/editing/route_project.h"
#include "travexor/interfaces/solver.h"

namespace kovu::test {
namespace {

namespace msg = gp::msg;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts with two stops already loaded, in the order West, East. A further load without
// CLEAR adds to them, which some tests use to get four stops or several routes.
class LayerEditing : public RouteProject {
 protected:
  void SetUp() override {
    RouteProject::SetUp();
    ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  }

  // Passing "#" as the value changes nothing and returns the value in force, so the tests use the
  // same call to set a parameter and to read it back. The attribute and parameter names are
  // matched without regard to case.
  ToolOutcome Update(std::wstring attribute, std::wstring parameter, std::wstring value) const {
    return Run(L"UpdateAnalysisLayerAttributeParameter", OnLayer({{L"parameterized_attribute", attribute},
                                                                  {L"attribute_parameter_name", parameter},
                                                                  {L"attribute_parameter_value", value}}));
  }

  // Writes Edges, Junctions and Turns to out_ unless the arguments name them otherwise. Without
  // overwrite a second call is refused, because the outputs of the first are there.
  ToolOutcome CopyTraversed(Arguments arguments = {}, bool overwrite = false) const {
    arguments.insert(arguments.end(), {{L"input_network_analysis_layer", L"L"}, {L"output_location", out_->Path()}});
    return Run(L"CopyTraversedSourceFeatures", arguments, overwrite);
  }

  /// The text of the report, or the log of a run that failed.
  std::string Report(Arguments arguments = {}) const {
    // The report may replace an earlier one, so a test can call this repeatedly. Since a failed
    // run returns its log in place of the report, a test that needs success must look for text
    // that only a report holds, such as "West - East".
    arguments.insert(arguments.end(),
                     {{L"file_type", L"TEXT"}, {L"out_directions_file", PathText(folder_.path() / "report")}});
    const ToolOutcome outcome = Run(L"Directions", OnLayer(arguments), true);
    return outcome.succeeded ? ReadFile(ToPath(outcome.Text(L"out_directions_file"))) : outcome.Log();
  }

  // Created while the fixture is constructed, before SetUp runs; folder_ belongs to the base class
  // and so exists by then. The copies go here rather than into the project's database unless a
  // test says otherwise.
  const Ref<Workspace> out_ = CreateWorkspace(PathText(folder_.path() / "out.lms"));
};

// The later updates of Oneway and Toll must not drop the height set first: if one of them rebuilt
// the parameters from the travel mode alone, the route would go back from 4.25 to 2 minutes. The
// usage "prefer_low" comes back in capitals, so a keyword is stored in its standard form and a
// number as given.
TEST_F(LayerEditing, ATallerVehicleAvoidsTheBridgeAlsoAfterAnotherUpdate) {
  EXPECT_NEAR(SolvedMinutes(), 2, 1e-6);
  ASSERT_SUCCEEDS(Update(L"height", L"vehicle height", L"5"));
  EXPECT_NEAR(SolvedMinutes(), 4.25, 1e-6);

  // The travel mode has no entry for these.
  ASSERT_SUCCEEDS(Update(L"Oneway", L"Restriction Usage", L"1.5"));
  ASSERT_SUCCEEDS(Update(L"Toll", L"Restriction Usage", L"prefer_low"));
  EXPECT_NEAR(SolvedMinutes(), 4.25, 1e-6);
  EXPECT_EQ(Update(L"Oneway", L"#", L"#").Text(L"attribute_parameter_value"), L"1.5");
  EXPECT_EQ(Update(L"Toll", L"#", L"#").Text(L"attribute_parameter_value"), L"PREFER_LOW");

  EXPECT_THAT(Update(L"Height", L"Vehicle Height", L"tall").Codes(), ElementsAre(msg::kValueNotOfType));
  EXPECT_THAT(Update(L"Height", L"Width", L"1").Codes(), ElementsAre(msg::kNotInDomain));
  EXPECT_THAT(Update(L"Minutes", L"Width", L"1").Codes(), ElementsAre(msg::kNotInDomain));
}

// A travel mode given as text may take the name of one of the network's modes and still differ from it.
TEST_F(LayerEditing, AnUpdateKeepsTheRestOfATravelModeGivenAsText) {
  // The name is that of a mode of the network, but this text also sets the vehicle height to 5. An
  // update that looked the mode up by its name would lose that height, and the route would cost 2
  // minutes again.
  const std::wstring taller_truck =
      LR"({"name":"Trucking Time","type":"TRUCK","impedanceAttributeName":"Minutes","timeAttributeName":"Minutes",)"
      LR"("distanceAttributeName":"Meters","restrictionAttributeNames":["Oneway","TurnRestriction","Height"],)"
      LR"("attributeParameterValues":[{"attributeName":"Height","parameterName":"Vehicle Height","value":5}]})";
  ASSERT_SUCCEEDS(Run(
      L"MakeRouteAnalysisLayer",
      {{L"network_data_source", city_->CatalogPath()}, {L"layer_name", L"L"}, {L"travel_mode", taller_truck}}, true));
  // Making the layer anew replaced the one that SetUp had filled, so the stops have to be loaded
  // again before a solve.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  EXPECT_NEAR(SolvedMinutes(), 4.25, 1e-6);
  ASSERT_SUCCEEDS(Update(L"Toll", L"Restriction Usage", L"prefer_low"));
  EXPECT_NEAR(SolvedMinutes(), 4.25, 1e-6);
  EXPECT_EQ(Update(L"Height", L"Vehicle Height", L"#").Text(L"attribute_parameter_value"), L"5");
}

TEST_F(LayerEditing, AnAddedFieldIsLoadedByItsName) {
  const Arguments rank = OnLayer(
      {{L"sub_layer", L"Stops"}, {L"field_name", L"Rank"}, {L"field_type", L"text"}, {L"field_alias", L"Order"}});
  // The run is stopped after one poll, and the layer is then reopened from the project to see that
  // no field was kept. The full run below can therefore add Rank as new.
  EXPECT_THAT(RunCancelled(L"AddFieldToAnalysisLayer", rank, 1).Codes(Severity::kAbort), ElementsAre(E_ABORT));
  EXPECT_EQ(Reopen()->FindClassTable(L"Stops")->FindField(L"Rank"), -1);

  ASSERT_SUCCEEDS(Run(L"AddFieldToAnalysisLayer", rank));
  // The new field is the last in the list. No length was given, and a text field then gets 50.
  // Adding it a second time is a warning and not a failure, so a script can repeat the step.
  const Field added = Reopen()->FindClassTable(L"Stops")->GetFields()->List().back();
  EXPECT_EQ(std::tie(added.type, added.length, added.alias), std::tuple(FieldType::kString, 50, L"Order"));
  EXPECT_THAT(Run(L"AddFieldToAnalysisLayer", rank).Codes(Severity::kWarning), ElementsAre(msg::kFieldExists));

  // No mapping is given, so Rank is filled from the field of the same name in the places: 2 for
  // West and 1 for East. The stops of SetUp were loaded before the field existed, hence CLEAR.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"append", L"CLEAR"}})));
  EXPECT_NEAR(SolvedMinutes(), 2, 1e-6);
  EXPECT_EQ(Column(L"Stops", L"Rank"), (Texts{L"2", L"1"}));
}

// A field that a list of fields or a where clause could not name again, or a negative length, adds nothing.
TEST_F(LayerEditing, AFieldOfAnInvalidNameOrLengthIsRefused) {
  // Each case holds the argument under test, its value, the field that must not appear, and the
  // expected message. The names with a blank at either end look for plain "Rank", so a tool that
  // trimmed the blank and added the field would be caught.
  const std::tuple<std::wstring, std::wstring, std::wstring, int32_t> cases[] = {
      {L"field_name", L"a;b", L"Rank", msg::kNameHasInvalidCharacters},
      {L"field_name", L" Rank", L"Rank", msg::kNameHasInvalidCharacters},
      {L"field_name", L"Rank ", L"Rank", msg::kNameHasInvalidCharacters},
      {L"field_name", L"2nd", L"2nd", msg::kNameHasInvalidCharacters},
      {L"field_length", L"-3", L"Rank", msg::kMustNotBeNegative},
  };
  for (const auto& [name, value, field, number] : cases) {
    SCOPED_TRACE(ToUtf8(name + L"=" + value));
    Arguments arguments = OnLayer({{L"sub_layer", L"Stops"}, {L"field_type", L"TEXT"}, {name, value}});
    // The cases that test the name pass it as their value already. The case of the length has to
    // add a name here, or the run would be refused for want of one instead of for the -3.
    if (name != L"field_name") arguments.push_back({L"field_name", field});
    const ToolOutcome refused = Run(L"AddFieldToAnalysisLayer", arguments);
    EXPECT_THAT(refused.Codes(), ElementsAre(number)) << refused.Log();
    EXPECT_EQ(Reopen()->FindClassTable(L"Stops")->FindField(field), -1);
  }
  // The other side of both limits: a length of 0 is accepted, as is a name with a digit and an
  // underscore after its first letter.
  ASSERT_SUCCEEDS(Run(
      L"AddFieldToAnalysisLayer",
      OnLayer(
          {{L"sub_layer", L"Stops"}, {L"field_name", L"Rank_2"}, {L"field_type", L"TEXT"}, {L"field_length", L"0"}})));
}

// The direct route leaves exactly one output empty, which is a warning and not a failure. The
// second copy needs overwrite because the first one has written its outputs.
TEST_F(LayerEditing, TraversedFeaturesAddUpToTheRoute) {
  EXPECT_THAT(CopyTraversed().Codes(Severity::kWarning), ElementsAre(msg::kEmptyOutput));
  ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
  ASSERT_SUCCEEDS(CopyTraversed({}, true));

  double minutes = 0;
  // The cost of a route is spread over the three outputs. At the pace of the direct route, 200
  // meters in 2 minutes, these 400 meters would cost 4, so Edges alone may fall short of 4.25.
  for (const wchar_t* name : {L"Edges", L"Junctions", L"Turns"}) {
    for (const std::wstring& value : Column(*out_->OpenTable(name), L"Attr_Minutes")) minutes += std::stod(value);
  }
  EXPECT_NEAR(minutes, 4.25, 1e-6);
  double meters = 0;
  for (const Row& edge : out_->OpenTable(L"Edges")->Search()) meters += edge.Shape()->Length();
  EXPECT_NEAR(meters, 400, 1e-3);

  // Five edges in a row have six junctions, one more than there are edges. The first and the last
  // are the stops, from a class of the layer, and the four between them are junctions of the
  // network.
  EXPECT_EQ(Column(*out_->OpenTable(L"Edges"), L"SourceName"), Texts(5, L"Streets"));
  EXPECT_EQ(Column(*out_->OpenTable(L"Junctions"), L"SourceType"),
            (Texts{L"RZ_CLASS", L"NETWORK", L"NETWORK", L"NETWORK", L"NETWORK", L"RZ_CLASS"}));
  EXPECT_FALSE(out_->OpenTable(L"Turns")->IsFeatureClass());
}

// Without an output location the copies go to the project's own database, which also holds the
// rows of the layer. The direct route has three edges.
TEST_F(LayerEditing, TraversedFeaturesGoToTheProjectUnlessToldOtherwise) {
  const ToolOutcome outcome = Run(L"CopyTraversedSourceFeatures", {{L"input_network_analysis_layer", L"L"}});
  ASSERT_SUCCEEDS(outcome);
  EXPECT_THAT(ToUtf8(outcome.Text(L"output_location")), testing::EndsWith("network_analysis.lms"));
  EXPECT_EQ(OpenTable(outcome.Text(L"output_location") + L"/Edges")->RowCount(), 3);
}

// One separator, a backslash or two separators at the end must not show up in the names of the
// outputs. With a feature dataset as the location, Edges goes into it, while Turns, a table
// without shapes, goes to the workspace around it.
TEST_F(LayerEditing, ALocationThatEndsInASeparatorNamesTheOutputsAsOneWithout) {
  out_->CreateFeatureDataset(L"main", city_->GetSpatialReference());
  const std::wstring workspace = out_->Path();
  const std::wstring dataset = workspace + L"/main";
  const std::pair<std::wstring, std::wstring> cases[] = {
      {workspace + L"/", workspace}, {workspace + L"\\", workspace}, {dataset + L"//", dataset}};
  for (const auto& [location, container] : cases) {
    SCOPED_TRACE(ToUtf8(location));
    const ToolOutcome copied = Run(L"CopyTraversedSourceFeatures",
                                   {{L"input_network_analysis_layer", L"L"}, {L"output_location", location}}, true);
    ASSERT_SUCCEEDS(copied);
    EXPECT_EQ(copied.Text(L"edge_features"), container + L"/Edges");
    EXPECT_EQ(copied.Text(L"turn_table"), workspace + L"/Turns");
    EXPECT_EQ(OpenTable(copied.Text(L"edge_features"))->RowCount(), 3);
  }
}

// The name EDGES differs from the default Edges in case alone and still counts as repeated. Two of
// the runs may overwrite, so the refusal has to come before the first output is replaced; the
// three rows at the end show that it does.
TEST_F(LayerEditing, RefusedOutputNamesCostNoData) {
  ASSERT_SUCCEEDS(CopyTraversed());
  EXPECT_THAT(CopyTraversed().Codes(), Contains(msg::kDatasetExists));
  EXPECT_THAT(CopyTraversed({{L"turn_table_name", L"EDGES"}}, true).Codes(), ElementsAre(msg::kOutputNameRepeated));
  EXPECT_THAT(CopyTraversed({{L"turn_table_name", L"2 way"}}, true).Codes(),
              ElementsAre(msg::kNameHasInvalidCharacters));
  EXPECT_EQ(out_->OpenTable(L"Edges")->RowCount(), 3);
}

// The layer solves on city_, while the streets at stake are those of town_: the sources of a
// network are protected also from a layer that does not use it. The row count shows that nothing
// was replaced.
TEST_F(LayerEditing, NoOutputReplacesTheStreetsOfANetwork) {
  const std::wstring streets = town_->schema().sources.front().name;
  const int64_t count = town_.workspace()->OpenTable(streets)->RowCount();
  // Without --overwrite too it is refused as such, not as an output that --overwrite would replace.
  for (const bool overwrite : {false, true}) {
    const ToolOutcome refused = Run(L"CopyTraversedSourceFeatures",
                                    {{L"input_network_analysis_layer", L"L"},
                                     {L"output_location", town_.workspace()->Path()},
                                     {L"edge_feature_class_name", streets}},
                                    overwrite);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_THAT(refused.Log(), AllOf(HasSubstr("is a source of the network"), Not(HasSubstr("--overwrite"))));
  }
  EXPECT_EQ(town_.workspace()->OpenTable(streets)->RowCount(), count);
}

// The project's database, where the outputs go by default, also holds the tables of its layers, and the traversed
// Junctions name those of the stops.
TEST_F(LayerEditing, NoOutputReplacesATableOfALayer) {
  // The table of direction lines is there to be protected only after a solve, so the layer is
  // solved first.
  ASSERT_SUCCEEDS(Run(L"Solve", OnLayer()));
  const Ref<AnalysisMapLayer> layer = Reopen();
  const Ref<Table> lines = layer->DirectionLines();
  ASSERT_TRUE(lines);
  const int64_t line_count = lines->RowCount();
  const std::pair<Ref<Table>, std::string> cases[] = {
      {layer->FindClassTable(L"Stops"), "is a class of an analysis layer, which no output replaces"},
      {lines, "is a table of the analysis layer of"},
  };
  for (const auto& [table, reason] : cases) {
    for (const bool overwrite : {false, true}) {
      SCOPED_TRACE(ToUtf8(table->Name()) + (overwrite ? " --overwrite" : ""));
      const ToolOutcome refused = Run(L"CopyTraversedSourceFeatures",
                                      {{L"input_network_analysis_layer", L"L"},
                                       {L"output_location", table->GetWorkspace()->Path()},
                                       {L"edge_feature_class_name", table->Name()}},
                                      overwrite);
      EXPECT_FALSE(refused.succeeded);
      EXPECT_THAT(refused.Log(), AllOf(HasSubstr(reason), Not(HasSubstr("--overwrite"))));
    }
  }
  EXPECT_EQ(Column(L"Stops", L"Name").size(), 2);
  // An Edges output has a SourceOID field and the direction lines have none. Finding none here,
  // with the row count as before, shows that the table is still the layer's own and not a copy of
  // the same name.
  EXPECT_EQ(Reopen()->DirectionLines()->FindField(L"SourceOID"), -1);
  EXPECT_EQ(Reopen()->DirectionLines()->RowCount(), line_count);
  EXPECT_NEAR(SolvedMinutes(), 2, 1e-6);
}

// A table whose stored schema does not read cannot be replaced, and validation says so rather than that the run
// replaces it.
TEST_F(LayerEditing, AnOutputWhoseStoredSchemaIsDamagedIsNotSaidToBeReplaced) {
  ASSERT_SUCCEEDS(CopyTraversed());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_.path() / "out.lms" / "data.gpkg").c_str(), &db), SQLITE_OK);
    // The connection closes at the end of this block, before the tool opens the same database. The
    // damage is then on disk, and no second connection is left that could hold a lock.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
    const char* damage = "UPDATE travexor_tables SET fields = X'0001' WHERE table_name = 'Edges'";
    ASSERT_EQ(sqlite3_exec(db, damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  const ToolOutcome refused = CopyTraversed({}, true);
  EXPECT_FALSE(refused.succeeded);
  EXPECT_THAT(refused.Log(), AllOf(HasSubstr("/out.lms/Edges\" exists already, and no output replaces it while it "
                                             "cannot be opened. The stored data is incomplete or damaged."),
                                   Not(HasSubstr("Edges\" exists already. The run replaces it."))));
  // The other outputs, which do read, are still replaced.
  EXPECT_THAT(refused.Log(), HasSubstr("Junctions\" exists already. The run replaces it."));
  // The entry for Edges must still be there: the refused run may not drop a table that it cannot
  // read.
  EXPECT_EQ(out_->Find(L"Edges").has_value(), true);
}

// A table of the feature dataset's name would hide the feature dataset from every path that names it.
TEST_F(LayerEditing, NoOutputTakesTheNameOfAFeatureDataset) {
  out_->CreateFeatureDataset(L"main", city_->GetSpatialReference());
  for (const bool overwrite : {false, true}) {
    const ToolOutcome refused = CopyTraversed({{L"turn_table_name", L"main"}}, overwrite);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_THAT(refused.Log(), AllOf(HasSubstr("which is no table"), Not(HasSubstr("--overwrite"))));
  }
  // Edges has a valid name, yet it is missing too, so the bad name of one output stops the run
  // before any of them is written. The last run uses "main" as a location and shows that the
  // feature dataset still works.
  EXPECT_FALSE(out_->FindTable(L"main"));
  EXPECT_FALSE(out_->FindTable(L"Edges"));
  ASSERT_SUCCEEDS(Run(L"CopyTraversedSourceFeatures",
                      {{L"input_network_analysis_layer", L"L"}, {L"output_location", out_->Path() + L"/main"}}));
}

// The matrix has no locations and was not solved. That both tools name the kind of solver shows
// that they refuse the layer before they try to solve it.
TEST_F(LayerEditing, ACostMatrixHasNeitherDirectionsNorTraversedFeatures) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeODCostMatrixAnalysisLayer", {}, L"OD"));
  EXPECT_THAT(Run(L"Directions", {{L"in_network_analysis_layer", L"OD"}}).Codes(),
              ElementsAre(msg::kSolverNotSupported));
  EXPECT_THAT(Run(L"CopyTraversedSourceFeatures", {{L"input_network_analysis_layer", L"OD"}}).Codes(),
              ElementsAre(msg::kSolverNotSupported));
}

// A service area records what it reaches only where it draws lines, on the classic search, without the hierarchy.
TEST_F(LayerEditing, AServiceAreaHasTraversedFeaturesOnlyWhereItsSearchRecordsThem) {
  // Built with a hierarchy, which the two cases that switch it on solve with; the others run on
  // city_.
  const TestNetwork graded =
      Streets("A---B---C").Hierarchy("ABC", 1).Build(CreateWorkspace(PathText(folder_.path() / "graded.lms")));
  using Edit = std::function<void(IRZSolver&)>;
  const Edit no_traversal = [](IRZSolver& solver) {
    Check(Require<IRZServiceAreaSolver>(&solver)->put_CreateTraversalResult(false));
  };
  const Edit hierarchy = [](IRZSolver& solver) {
    Check(Require<IRZSolverDefinition>(&solver)->put_UseHierarchy(true));
  };
  struct Case {
    const char* name;
    const TestNetwork& network;
    const wchar_t* output;
    Edit edit;
    int32_t code;
    const char* says = "";
  };
  // The last case breaks two rules at once and expects the message about the lines. Here
  // validation speaks first, whereas the next test skips it and gets the message about the
  // hierarchy for the same settings.
  const Case cases[] = {
      {"without lines", city_, L"POLYGONS", nullptr, msg::kServiceAreaHasNoLines},
      {"on the engine", city_, L"LINES", nullptr, msg::kSolverHasNoTraversal, "\"UseRuntime\" false"},
      {"without a traversal result", city_, L"LINES", no_traversal, msg::kSolverHasNoTraversal},
      // Even where the layer asks for the traversal result.
      {"with the hierarchy", graded, L"LINES", hierarchy, msg::kHierarchyHasNoTraversal},
      {"with the hierarchy and without lines", graded, L"POLYGONS", hierarchy, msg::kServiceAreaHasNoLines},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_SUCCEEDS(Run(
        L"MakeServiceAreaAnalysisLayer",
        {{L"network_data_source", each.network->CatalogPath()}, {L"layer_name", L"SA"}, {L"output_type", each.output}},
        true));
    ASSERT_SUCCEEDS(
        Run(L"AddLocations",
            {{L"in_network_analysis_layer", L"SA"}, {L"sub_layer", L"Facilities"}, {L"in_table", PathOf(L"Places")}}));
    if (each.edit) {
      // The tools read the layer from the project, so a change to the solver made on this map
      // takes effect only once the map is saved. The same holds for the next test.
      const Ref<carto::Map> map = Make<carto::Map>(folder_.path());
      each.edit(*Get(As<AnalysisMapLayer>(map->FindLayer(L"SA"))->Context(), &IRZContext::get_Solver));
      map->Save();
    }
    const ToolOutcome refused = Run(L"CopyTraversedSourceFeatures",
                                    {{L"input_network_analysis_layer", L"SA"}, {L"output_location", out_->Path()}});
    EXPECT_THAT(refused.Codes(), ElementsAre(each.code));
    EXPECT_THAT(refused.Log(), HasSubstr(each.says));
    EXPECT_FALSE(out_->FindTable(L"Edges"));
  }
}

// A host may run the tool without validating it first: the run then tells of what the solves of every kind must keep
// before it tells of the lines that a service area does not draw.
TEST_F(LayerEditing, ARunOfAServiceAreaWithoutLinesNamesItsSearchFirst) {
  const TestNetwork graded =
      Streets("A---B---C").Hierarchy("ABC", 1).Build(CreateWorkspace(PathText(folder_.path() / "graded.lms")));
  const struct {
    const char* name;
    const TestNetwork& network;
    std::function<void(IRZSolver&)> edit;
    int32_t code;
  } cases[] = {
      {"with the hierarchy", graded,
       [](IRZSolver& solver) { Check(Require<IRZSolverDefinition>(&solver)->put_UseHierarchy(true)); },
       msg::kHierarchyHasNoTraversal},
      {"without a traversal result", city_,
       [](IRZSolver& solver) { Check(Require<IRZServiceAreaSolver>(&solver)->put_CreateTraversalResult(false)); },
       msg::kSolverHasNoTraversal},
      {"with nothing else amiss", city_, [](IRZSolver&) {}, msg::kServiceAreaHasNoLines},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_SUCCEEDS(Run(
        L"MakeServiceAreaAnalysisLayer",
        {{L"network_data_source", each.network->CatalogPath()}, {L"layer_name", L"SA"}, {L"output_type", L"POLYGONS"}},
        true));
    const Ref<carto::Map> map = Make<carto::Map>(folder_.path());
    each.edit(*Get(As<AnalysisMapLayer>(map->FindLayer(L"SA"))->Context(), &IRZContext::get_Solver));
    map->Save();

    // Execute is called directly with parameters filled in by hand, because the Run helper used
    // elsewhere would validate them first and stop there. A refusal then arrives as an exception
    // instead of in a ToolOutcome, and the code stays 0 if none is thrown.
    const Ref<gp::Tool> tool = gp::FindTool(L"CopyTraversedSourceFeatures");
    gp::Environment environment(folder_.path());
    gp::Parameters parameters = tool->ParameterInfo();
    parameters[L"input_network_analysis_layer"].Give(L"SA", environment);
    parameters[L"output_location"].Give(out_->Path(), environment);
    const Ref<Messages> messages = Make<Messages>();
    const Ref<TrackCancel> cancel = Make<TrackCancel>();
    gp::Execution run{environment, *messages, *cancel};
    int32_t refused = 0;
    try {
      tool->Execute(parameters, run);
    } catch (const gp::ToolError& error) {
      refused = error.GetMessage().code;
    }
    EXPECT_EQ(refused, each.code);
    EXPECT_FALSE(out_->FindTable(L"Edges"));
  }
}

// Each Edges row is a piece of a street that a facility reaches, and so is each line of the service area.
TEST_F(LayerEditing, AServiceAreaCopiesTheEdgesOfItsLines) {
  const Ref<Table> shops = CreateFeatures(L"Shops", GeometryType::kPoint);
  shops->Insert({{L"Shape", city_.Point("AB", 0.5, -10)}, {L"Name", L"West"}});
  ASSERT_SUCCEEDS(Run(L"MakeServiceAreaAnalysisLayer", {{L"network_data_source", city_->CatalogPath()},
                                                        {L"layer_name", L"SA"},
                                                        {L"cutoffs", L"1.5"},
                                                        {L"output_type", L"LINES"}}));
  // CLEAR makes the facilities match the rows of Shops at that moment: one on the first pass and
  // two on the second, not three.
  const auto load = [&] {
    return Run(L"AddLocations", {{L"in_network_analysis_layer", L"SA"},
                                 {L"sub_layer", L"Facilities"},
                                 {L"in_table", PathOf(L"Shops")},
                                 {L"append", L"CLEAR"}});
  };
  ASSERT_SUCCEEDS(load());
  // The override takes the search off the engine, which records no traversal and would have the
  // copy refused. The layer keeps it, as the second pass solves again without giving it and still
  // gets its edges.
  ASSERT_SUCCEEDS(Run(L"Solve", {{L"in_network_analysis_layer", L"SA"}, {L"overrides", LR"({"UseRuntime":false})"}}));

  // Where each row starts and ends along its street, and the total cost at its far end.
  using Piece = std::tuple<std::wstring, std::wstring, std::wstring, std::wstring, std::wstring>;
  // The two tables name the total at the far end differently, so the field is passed in. The rows
  // are sorted because the tables need not list their pieces in the same order, and the values are
  // compared as texts.
  const auto pieces = [](Table& table, std::wstring_view far_total) {
    std::vector<Piece> all;
    for (const Row& row : table.Search()) {
      const auto text = [&](std::wstring_view field) { return row.Text(table.FieldIndex(field)); };
      all.emplace_back(text(L"FacilityID"), text(L"SourceOID"), text(L"FromPosition"), text(L"ToPosition"),
                       text(far_total));
    }
    std::ranges::sort(all);
    return all;
  };
  for (const size_t facilities : {1u, 2u}) {
    SCOPED_TRACE(facilities);
    const ToolOutcome copied =
        Run(L"CopyTraversedSourceFeatures",
            {{L"input_network_analysis_layer", L"SA"}, {L"output_location", out_->Path()}}, true);
    ASSERT_SUCCEEDS(copied);
    const Ref<Table> lines = Reopen(L"SA")->FindClassTable(L"SALines");
    const Ref<Table> edges = out_->OpenTable(L"Edges");
    ASSERT_GT(lines->RowCount(), 2);
    // The copy is compared with the lines piece by piece, then by total length. The largest cost
    // equals the cutoff of 1.5, so the last edges are cut where the limit falls along a street
    // instead of being dropped or kept whole. The count of distinct facilities shows that the
    // second one has edges of its own.
    EXPECT_EQ(pieces(*edges, L"Cumul_Minutes"), pieces(*lines, L"ToCumul_Minutes"));
    double edge_meters = 0, line_meters = 0, largest = 0;
    for (const Row& edge : edges->Search()) {
      edge_meters += edge.Shape()->Length();
      largest = std::max(largest, std::stod(edge.Text(edges->FieldIndex(L"Cumul_Minutes"))));
    }
    for (const Row& line : lines->Search()) line_meters += line.Shape()->Length();
    EXPECT_NEAR(edge_meters, line_meters, 1e-6);
    EXPECT_NEAR(largest, 1.5, 1e-9);
    const Texts reaching = Column(*edges, L"FacilityID");
    EXPECT_EQ(std::set(reaching.begin(), reaching.end()).size(), facilities);
    EXPECT_EQ(Column(*edges, L"SourceName"), Texts(edges->RowCount(), L"Streets"));
    EXPECT_EQ(Column(*edges, L"SourceType"), Texts(edges->RowCount(), L"NETWORK"));
    EXPECT_THAT(Column(*out_->OpenTable(L"Junctions"), L"SourceType"), Contains(L"RZ_CLASS"));
    // A second facility outdates the solve, which the tool makes again on the search of the last.
    shops->Insert({{L"Shape", city_.Point("CF", 0.5, -30)}, {L"Name", L"East"}});
    ASSERT_SUCCEEDS(load());
  }
}

// Directions reports the specific reason and then that it cannot generate directions, while the
// copy reports the reason alone. The order matters to ElementsAre, so a change in how the tool
// reports would show here.
TEST_F(LayerEditing, AFleetWithoutRouteLinesSaysWhyItHasNoDirections) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeVehicleRoutingProblemAnalysisLayer", {{L"line_shape", L"NO_LINES"}}, L"Fleet"));
  const ToolOutcome directions = Run(L"Directions", {{L"in_network_analysis_layer", L"Fleet"},
                                                     {L"file_type", L"TEXT"},
                                                     {L"out_directions_file", PathText(folder_.path() / "report")}});
  EXPECT_THAT(directions.Codes(), ElementsAre(msg::kFleetHasNoLines, msg::kCannotGenerateDirections));
  EXPECT_THAT(Run(L"CopyTraversedSourceFeatures",
                  {{L"input_network_analysis_layer", L"Fleet"}, {L"output_location", out_->Path()}})
                  .Codes(),
              ElementsAre(msg::kFleetHasNoLines));
}

// Two layers that differ in their settings: "Straight" draws straight lines and so has no paths
// along the streets, and "Along" keeps the defaults. Both tools must refuse the first for that
// reason.
TEST_F(LayerEditing, ALastMileLayerHasTraversedFeaturesWhereItsRoutesFollowTheStreets) {
  ASSERT_SUCCEEDS(MakeLayer(L"MakeLastMileDeliveryAnalysisLayer",
                            {{L"line_shape", L"STRAIGHT_LINES"}, {L"generate_directions_on_solve", L"NO_DIRECTIONS"}},
                            L"Straight"));
  ASSERT_SUCCEEDS(MakeLayer(L"MakeLastMileDeliveryAnalysisLayer", {}, L"Along"));
  const auto copy = [&](std::wstring_view layer) {
    return Run(L"CopyTraversedSourceFeatures",
               {{L"input_network_analysis_layer", std::wstring(layer)}, {L"output_location", out_->Path()}}, true)
        .Codes();
  };
  EXPECT_THAT(copy(L"Straight"), ElementsAre(msg::kDeliveryHasNoPaths));
  EXPECT_THAT(Run(L"Directions", {{L"in_network_analysis_layer", L"Straight"},
                                  {L"file_type", L"TEXT"},
                                  {L"out_directions_file", PathText(folder_.path() / "report")}})
                  .Codes(),
              ElementsAre(msg::kDeliveryHasNoPaths, msg::kCannotGenerateDirections));
  // The layer without orders cannot be solved, but it is not refused for want of paths.
  EXPECT_THAT(copy(L"Along"),
              testing::AllOf(Not(Contains(msg::kDeliveryHasNoPaths)), Not(Contains(msg::kSolverHasNoTraversal))));
}

// A street whose stored shape cannot be read, damaged since the build, cannot be drawn along a route or copied: each
// tool that needs the shapes of the route's streets fails and names it.
TEST_F(LayerEditing, ToolsThatDrawTheRouteNameAStreetWhoseShapeCannotBeRead) {
  // The ID is read before the damage is done, while the row can still be found by its name. BC
  // lies on the direct route, so each of the three tools needs its shape.
  const int64_t damaged = city_.workspace()->OpenTable(L"Streets")->Search({.where = L"Name = 'BC'"})->Next()->Id();
  DamageStoredShape(folder_.path() / "city.lms" / "data.gpkg", "Streets", damaged);
  const std::string named = "The row with the ID " + std::to_string(damaged) + " in \"Streets\" cannot be read.";
  const ToolOutcome solved = Run(L"Solve", OnLayer());
  EXPECT_FALSE(solved.succeeded);
  EXPECT_THAT(solved.Log(), HasSubstr(named));
  EXPECT_THAT(Report(), HasSubstr(named));
  const ToolOutcome copied = CopyTraversed({}, true);
  EXPECT_FALSE(copied.succeeded);
  EXPECT_THAT(copied.Log(), HasSubstr(named));
}

// The units are given in the first report alone, and the later ones still measure in meters, so
// the layer keeps them. No solve is asked for after the update either: the report itself has to
// bring in the 400 meters of the detour.
TEST_F(LayerEditing, DirectionsFollowTheLayerAndKeepTheirUnits) {
  EXPECT_THAT(Report({{L"report_units", L"Meters"}}), HasSubstr("200.0 meters"));
  ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
  EXPECT_THAT(Report(), AllOf(HasSubstr("Turn right onto BD"), HasSubstr("400.0 meters"), HasSubstr(" min")));
  EXPECT_THAT(Report({{L"report_time", L"NO_REPORT_TIME"}}), AllOf(HasSubstr("400.0 meters"), Not(HasSubstr(" min"))));
}

// The time attribute may come quoted, as an entry of a list, and with blanks around it: it names the attribute that the
// layer reports in already, which takes no new solve.
TEST_F(LayerEditing, DirectionsTakeATimeAttributeQuotedOrWithBlanksAsItsName) {
  ASSERT_NEAR(SolvedMinutes(), 2, 1e-6);
  // A solve rewrites the Routes table and so changes its stamp. An equal stamp before and after a
  // report shows that the report used the solve that was there.
  const auto solved_at = [&] { return Reopen()->FindClassTable(L"Routes")->ChangeStamp(); };
  const auto before = solved_at();
  for (const wchar_t* name : {L"'Minutes'", L" Minutes ", L"' Minutes '"}) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_THAT(Report({{L"time_attribute", name}}), AllOf(HasSubstr("West - East"), HasSubstr(" min")));
    EXPECT_EQ(solved_at(), before);
  }
  // A text that is none of the choices, cleaned or not, is still refused.
  for (const wchar_t* name : {L"'Meters'", L"Minutes;Meters", L"'Bogus'"}) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_THAT(Report({{L"time_attribute", name}}),
                AllOf(HasSubstr("time_attribute: The value is not one of: Minutes."), Not(HasSubstr("West - East"))));
    EXPECT_EQ(solved_at(), before);
  }
}

TEST_F(LayerEditing, ToolsThatSolveAgainRewriteTheLayersDirectionPointsAndLines) {
  const auto line_minutes = [&] {
    double minutes = 0;
    for (const std::wstring& value : Column(*Reopen()->DirectionLines(), L"Minutes")) minutes += std::stod(value);
    return minutes;
  };
  // Both entries give a plain yes or no, since Report returns text even when its run fails. For
  // the first, success is a text that starts with the name of the route.
  const std::vector<std::pair<const char*, std::function<bool()>>> tools = {
      {"Directions", [&] { return Report().starts_with("West - East"); }},
      {"CopyTraversedSourceFeatures", [&] { return CopyTraversed({}, true).succeeded; }},
  };
  for (const auto& [tool, solve_again] : tools) {
    SCOPED_TRACE(tool);
    // A height of 4 passes on BC and gives the 2 minutes to start from; the second entry needs
    // this because the first left the height at 5. The later update outdates that solve, and no
    // Solve is run, so the tool alone can bring the direction lines to 4.25.
    ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"4"));
    ASSERT_NEAR(SolvedMinutes(), 2, 1e-6);
    EXPECT_NEAR(line_minutes(), 2, 1e-6);

    ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
    ASSERT_TRUE(solve_again());
    EXPECT_NEAR(line_minutes(), 4.25, 1e-6);
    EXPECT_THAT(Column(*Reopen()->DirectionPoints(), L"DisplayText"), Contains(HasSubstr(L"Turn right onto BD")));
  }
}

// Stops deleted by another program, as QGIS or SQL deletes them, outdate the solve that the project keeps: the tools
// that use it solve again rather than describe the stops that went.
TEST_F(LayerEditing, ToolsSolveAgainAfterTheStopsAreEditedOutsideTheProgram) {
  // Added to the stops of SetUp, this makes West, East, West, East. The route goes there, back and
  // there again, well over the 2 minutes of a single trip.
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  ASSERT_GT(SolvedMinutes(), 2.5);
  const std::string there_and_back = Report();
  const auto solved_at = [&] { return Reopen()->FindClassTable(L"Routes")->ChangeStamp(); };
  const auto solved = solved_at();
  ASSERT_EQ(Report(), there_and_back);
  EXPECT_EQ(solved_at(), solved);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_.path() / "network_analysis.lms" / "data.gpkg").c_str(), &db), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, sqlite3_close);
  // Deletes by ID past the program, straight in the project's database. With IDs 1 to 4 in the
  // order of loading, 3 leaves West, East, West and 2 leaves West, East, which is the route of 2
  // minutes with three edges again.
  const auto delete_stops_after = [&](int id) {
    const std::string sql =
        "DELETE FROM " + ToUtf8(Reopen()->FindClassTable(L"Stops")->Name()) + " WHERE ObjectID > " + std::to_string(id);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  };
  delete_stops_after(3);
  // Report gets no hint that rows are gone and must find out from the stops themselves. A report
  // equal to the first would mean that it described the old solve.
  const std::string and_back = Report();
  EXPECT_NE(and_back, there_and_back);
  EXPECT_EQ(Column(L"Routes", L"StopCount"), Texts{L"3"});
  // That solve is kept with the stamps of the stops as it left them, so the next run uses it.
  const auto solved_again = solved_at();
  EXPECT_EQ(Report(), and_back);
  EXPECT_EQ(solved_at(), solved_again);

  delete_stops_after(2);
  ASSERT_SUCCEEDS(CopyTraversed());
  EXPECT_EQ(out_->OpenTable(L"Edges")->RowCount(), 3);
  EXPECT_EQ(Column(L"Routes", L"StopCount"), Texts{L"2"});
  EXPECT_NEAR(SolvedMinutes(), 2, 1e-6);
}

TEST_F(LayerEditing, ASolveAgainTellsWhatTheDirectionsSayOnce) {
  // Counts the warnings that mention the language "xx". A run that solves again writes directions
  // during the solve and may write them once more for its report, so the same warning could come
  // up twice.
  const auto said_of_xx = [](const ToolOutcome& outcome) {
    return std::ranges::count_if(outcome.messages, [](const GPMessage& message) {
      return message.severity == Severity::kWarning && message.text.find(L"xx") != std::wstring::npos;
    });
  };
  ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
  const ToolOutcome directions = Run(L"Directions",
                                     OnLayer({{L"file_type", L"TEXT"},
                                              {L"out_directions_file", PathText(folder_.path() / "report")},
                                              {L"language", L"xx"}}),
                                     true);
  ASSERT_SUCCEEDS(directions);
  EXPECT_EQ(said_of_xx(directions), 1) << directions.Log();

  // Going back to 4 outdates the solve that the report has just made. The copy is given no
  // language, so its one warning comes from the "xx" that the layer kept.
  ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"4"));
  const ToolOutcome copied = CopyTraversed({}, true);
  ASSERT_SUCCEEDS(copied);
  EXPECT_EQ(said_of_xx(copied), 1) << copied.Log();
}

TEST_F(LayerEditing, AReportThatFailsAfterASolveAgainLeavesTheNextRunToSolve) {
  ASSERT_NEAR(SolvedMinutes(), 2, 1e-6);
  ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
  // The sheet is not XML, so the run fails late, when the report is written, after it has solved
  // the layer for the height of 5. If the new solve counted as kept while its rows were undone,
  // the next run would describe the old route of 2 minutes.
  WriteFile(folder_.path() / "bad.xsl", "not a style sheet");
  ASSERT_THAT(Report({{L"stylesheet", PathText(folder_.path() / "bad.xsl")}}), HasSubstr("Start tag expected"));

  // That run is undone with its solve's rows; the next describes and writes the routes of a solve that it keeps.
  EXPECT_THAT(Report(), HasSubstr("Turn right onto BD"));
  EXPECT_EQ(Column(L"Routes", L"Total_Minutes"), Texts{L"4.25"});
  double minutes = 0;
  for (const std::wstring& value : Column(*Reopen()->DirectionLines(), L"Minutes")) minutes += std::stod(value);
  EXPECT_NEAR(minutes, 4.25, 1e-6);
}

TEST_F(LayerEditing, DirectionsDescribeTheSelectedRoutesThroughTheUsersStyleSheet) {
  // The mapping gives RouteName no field but a fixed default, so the two loads put the same places
  // on a route "One" and a route "Two". The sheet prints the name of each route in brackets.
  for (const std::wstring name : {L"One", L"Two"}) {
    ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"field_mappings", L"RouteName # " + name}})));
  }
  const std::filesystem::path sheet = folder_.path() / "names.xsl";
  WriteFile(sheet, R"(<stylesheet version="1.0" xmlns="http://www.w3.org/1999/XSL/Transform"><output method="text"/>
    <template match="/"><for-each select="*/*">[<value-of select="@name"/>]</for-each></template></stylesheet>)");
  EXPECT_THAT(Report({{L"stylesheet", PathText(sheet)}}), AllOf(HasSubstr("[One]"), HasSubstr("[Two]")));

  const Ref<carto::Map> map = Make<carto::Map>(folder_.path());
  const Ref<carto::TableView> routes = As<AnalysisMapLayer>(map->FindLayer(L"L"))->FindSublayer(L"Routes");
  // The selection is made on a map opened here and reaches the tool once that map is saved. The
  // report must then equal "[Two]" exactly, where before it held both names.
  routes->Select(routes->GetTable().SelectIds({.where = L"Name = 'Two'"}));
  map->Save();
  EXPECT_EQ(Report({{L"stylesheet", PathText(sheet)}}), "[Two]");

  WriteFile(sheet, "<broken");
  EXPECT_THAT(Report({{L"stylesheet", PathText(sheet)}}), HasSubstr("The directions cannot be generated."));
}

// A cancel at each poll of a report or a copy in turn, on a layer solved or one that the tool solves again: the run
// fails as cancelled and leaves the layer, the report and the copies as they were; the next run is whole.
TEST_F(LayerEditing, AReportOrACopyCancelledAtAnyPollLeavesAllAsItWasAndTheNextRunIsWhole) {
  const std::filesystem::path report = folder_.path() / "report";
  // Puts everything that a run could change into one text: the report file, the rows of the three
  // copies, the cost of the route and the direction texts. Comparing two such texts finds any
  // trace that a cancelled run left in them.
  const auto state = [&] {
    // The report takes the extension of its type.
    std::string text;
    for (const auto& file : std::filesystem::directory_iterator(folder_.path())) {
      if (file.path().stem() == "report") text += file.path().filename().string() + ":" + ReadFile(file.path());
    }
    for (const wchar_t* name : {L"Edges", L"Junctions", L"Turns"}) {
      text += ToUtf8(name) + ":";
      if (out_->Contains(name)) {
        for (const std::wstring& value : Column(*out_->OpenTable(name), L"SourceOID")) text += ToUtf8(value) + ",";
      }
    }
    for (const std::wstring& value : Column(L"Routes", L"Total_Minutes")) text += ToUtf8(value) + ";";
    for (const std::wstring& value : Column(*Reopen()->DirectionPoints(), L"DisplayText")) text += ToUtf8(value) + ";";
    return text;
  };
  const std::vector<std::pair<std::wstring, Arguments>> tools = {
      {L"Directions", OnLayer({{L"file_type", L"TEXT"}, {L"out_directions_file", PathText(report)}})},
      {L"CopyTraversedSourceFeatures", {{L"input_network_analysis_layer", L"L"}, {L"output_location", out_->Path()}}},
  };
  for (const auto& [tool, arguments] : tools) {
    for (const bool solved : {true, false}) {
      SCOPED_TRACE(ToUtf8(tool) + (solved ? " solved" : " to solve again"));
      // Each round starts from a solve at a height of 4. For the second kind the height then goes
      // to 5 without a solve, so the tool has to solve as part of its run and polls are cancelled
      // there too.
      ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"4"));
      ASSERT_NEAR(SolvedMinutes(), 2, 1e-6);
      if (!solved) ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
      const std::string before = state();
      int checks = 0;
      for (;; ++checks) {
        // A new environment for each try reads the project from its folder again, so nothing that
        // a cancelled run held in memory can help or spoil the next. One more poll is let through
        // each time, until the run ends by itself.
        gp::Environment environment(folder_.path());
        environment.overwrite_outputs = true;
        const ToolOutcome outcome = RunTool(*gp::FindTool(tool), arguments, environment, Make<StopAfter>(checks));
        if (outcome.succeeded) break;
        ASSERT_THAT(outcome.Codes(Severity::kAbort), ElementsAre(E_ABORT)) << checks << outcome.Log();
        ASSERT_EQ(state(), before) << checks;
      }
      const std::string after = state();
      EXPECT_GT(checks, 0);
      EXPECT_THAT(after, HasSubstr(solved ? "2;" : "4.25;"));
      EXPECT_THAT(after, HasSubstr(tool == L"Directions" ? "West - East" : "Edges:1"));
      // A run that nothing interrupts must reach the same state as the one that got through after
      // the cancelled tries.
      ASSERT_SUCCEEDS(Run(tool, arguments, true));
      EXPECT_EQ(state(), after);
    }
  }
}

// Each write of a copy that solves the layer again fails in turn, those that save the layer among them: a run that
// fails leaves the outputs of the run before, and one that succeeds has replaced them whole. So it is in a database of
// their own and in the project's, where the layer is saved with them.
TEST_F(LayerEditing, ACopyThatSolvesAgainAndFailsLeavesTheOutputsAsTheyWere) {
  for (const std::wstring& location : {out_->Path(), PathText(folder_.path() / "network_analysis.lms")}) {
    SCOPED_TRACE(ToUtf8(location));
    const auto copy = [&] {
      return Run(L"CopyTraversedSourceFeatures",
                 {{L"input_network_analysis_layer", L"L"}, {L"output_location", location}}, true);
    };
    const auto contents = [&] {
      const Ref<Workspace> workspace = OpenWorkspace(location);
      std::string text;
      for (const wchar_t* name : {L"Edges", L"Junctions", L"Turns"}) {
        text += ToUtf8(name) + ":";
        if (workspace->Contains(name)) {
          for (const std::wstring& value : Column(*workspace->OpenTable(name), L"SourceOID")) {
            text += ToUtf8(value) + ",";
          }
        }
      }
      return text;
    };
    // Sets up one try: outputs of the direct route, and a layer outdated by the height of 5. The
    // copy that follows has to solve and then replace the outputs, so a failure can strike in
    // either part.
    const auto copy_under_the_bridge = [&] {
      ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"4"));
      ASSERT_SUCCEEDS(copy());
      ASSERT_SUCCEEDS(Update(L"Height", L"Vehicle Height", L"5"));
    };
    copy_under_the_bridge();
    const std::string under = contents();
    int64_t writes = 0;
    {
      // The writes are counted on a run without faults, and the loop below then fails each number
      // from 1 to that count. The run also gives the contents that a successful copy must have,
      // which differ from those under the bridge.
      const WriteFaults counting;
      ASSERT_SUCCEEDS(copy());
      writes = counting.Tried();
    }
    const std::string around = contents();
    ASSERT_NE(around, under);
    int64_t failed = 0;
    // A run that fails leaves the outputs from under the bridge, which the next one starts from.
    bool succeeded = true;
    for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
      SCOPED_TRACE(fail_at);
      // A failed run leaves the starting state as it was, so it is set up again only after a
      // success. The first pass needs it because the counting run succeeded.
      if (succeeded) copy_under_the_bridge();
      ToolOutcome outcome;
      {
        // The fault ends with this block, so that reading the contents afterwards meets no failing
        // write.
        const WriteFaults fault(fail_at);
        outcome = copy();
      }
      EXPECT_EQ(contents(), outcome.succeeded ? around : under) << outcome.Log();
      succeeded = outcome.succeeded;
      failed += !succeeded;
    }
    // Some writes can fail without harm to the run, so not each one has to make it fail. More than
    // half must, or the faults would hardly be testing the copy.
    EXPECT_GT(failed, writes / 2);
  }
}

// Each write of the copy fails in turn: the run then fails or has written every output whole, and the next run that
// may replace its outputs writes them whole.
TEST_F(LayerEditing, ACopyWhoseWriteFailsFailsAndTheNextCopyIsWhole) {
  // With the layer solved beforehand the copy does not solve, and the writes counted below are
  // those of the copy alone.
  ASSERT_SUCCEEDS(Run(L"Solve", OnLayer()));
  const auto contents = [&] {
    std::string text;
    for (const wchar_t* name : {L"Edges", L"Junctions", L"Turns"}) {
      text += ToUtf8(name) + ":";
      if (out_->Contains(name)) {
        for (const std::wstring& value : Column(*out_->OpenTable(name), L"SourceOID")) text += ToUtf8(value) + ",";
      }
    }
    return text;
  };
  int64_t writes = 0;
  {
    const WriteFaults counting;
    ASSERT_SUCCEEDS(CopyTraversed());
    writes = counting.Tried();
  }
  const std::string whole = contents();
  ASSERT_GT(writes, 0);
  int64_t failed = 0;
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    SCOPED_TRACE(fail_at);
    ToolOutcome outcome;
    {
      const WriteFaults fault(fail_at);
      outcome = CopyTraversed({}, true);
      // The count comes from a copy that created its outputs, while these runs replace existing
      // ones and may write in another order. This makes sure that the write with this number was
      // reached and did fail.
      ASSERT_TRUE(fault.Failed());
    }
    // A write that the store can do without, such as the choice of its journal, fails nothing.
    if (outcome.succeeded) {
      EXPECT_EQ(contents(), whole);
    }
    failed += !outcome.succeeded;
    // A copy without faults must work from whatever the failed one left behind. It also restores
    // the whole outputs, so each pass starts from the same state.
    ASSERT_SUCCEEDS(CopyTraversed({}, true));
    ASSERT_EQ(contents(), whole);
  }
  EXPECT_GT(failed, writes / 2);
}

}  // namespace
}  // namespace kovu::test
