/*
 * Runs tools from their arguments to their outcome and checks the codes, the log, the parameters
 * and what is left on disk. Most tests build a ScriptedTool from a parameter table, hang lambdas
 * on its update and execute steps, and pass it to test::RunTool with the environment. The Runner
 * fixture gives each test its own small street network, project folder and environment, so
 * settings changed in one test do not reach another. The last two tests use no tool and give
 * values straight to parameters.
 */
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cartography/feature_layer.h"
#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/decode.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"

namespace kovu::gp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// A tool whose steps the test supplies.
struct ScriptedTool final : Object, Tool {
  explicit ScriptedTool(std::vector<Parameter> table) : table(std::move(table)) {}

  Parameters ParameterInfo() const override { return table; }
  // The update step runs before the checks, so values that it sets are checked in the same pass.
  // If it throws, ValidateParameters is not reached in that pass.
  void Validate(Parameters& parameters, bool update_values, Environment& environment) override {
    update(parameters, update_values);
    ValidateParameters(parameters, environment);
  }
  void Execute(Parameters& parameters, Execution& run) override {
    // Set before the step runs, so that the flag also tells of an execution that ended in an
    // exception.
    executed = true;
    execute(parameters, run);
  }

  std::vector<Parameter> table;
  // Both steps start as functions that do nothing, because calling an empty std::function throws.
  // A test sets just the step it needs.
  std::function<void(Parameters&, bool)> update = [](Parameters&, bool) {};
  std::function<void(Parameters&, Execution&)> execute = [](Parameters&, Execution&) {};
  bool executed = false;
};

Ref<ScriptedTool> ToolWith(std::vector<Parameter> table) { return Make<ScriptedTool>(std::move(table)); }

class Runner : public ::testing::Test {
 protected:
  // Joins the text without looking whether anything has that name, so tests also use it for paths
  // that lead nowhere.
  std::wstring PathOf(std::wstring_view name) const { return town_.workspace()->Path() + L"/" + std::wstring(name); }

  const test::TestNetwork town_ = test::Streets("A---B---C").Build();
  const TemporaryFolder project_;
  // Must stay below project_: members are built in the order they are declared, and this one takes
  // the folder's path. It is also destroyed before the folder is.
  Environment environment_{project_.path()};
};

TEST_F(Runner, AGivenValueWinsOverWhatANewInputResets) {
  const auto tool = ToolWith(
      {{L"layer", {}, StringType()}, {L"tolerance", {}, LinearUnitType(), kOptional}, {L"name", {}, StringType()}});
  std::vector<std::wstring> passes;
  tool->update = [&](Parameters& parameters, bool update_values) {
    // Recorded before this step changes anything, so each entry shows what the pass was handed,
    // including what the pass before it left in the tolerance.
    passes.push_back(Format(L"{} {} {}", parameters[0].validated, update_values, parameters[1].Text()));
    // Holds in the first pass, where layer is new and not yet validated. The 5000 Meters set here
    // must give way to the given 9 feet, which the second entry of passes shows.
    if (parameters[0].altered && !parameters[0].validated) parameters[1].SetText(L"5000 Meters");
    if (parameters[0].validated && parameters[2].IsEmpty()) parameters[2].SetText(L"Proposed");
  };
  const auto outcome =
      test::RunTool(*tool, {{L"LAYER", L"x"}, {L"tolerance", L"9 feet"}, {L"name", L"#"}}, environment_);
  EXPECT_TRUE(outcome.succeeded) << outcome.Log();
  EXPECT_THAT(passes, ElementsAre(L"false true 9 Feet", L"true true 9 Feet", L"true false 9 Feet"));
  EXPECT_EQ(outcome.Text(L"name"), L"Proposed");
}

TEST_F(Runner, RefusesAWrongValueWithOneMessageOnItsParameter) {
  // One existing empty file serves two cases: as input it has the wrong extension for xml, and as
  // report it is an output that already exists.
  const std::wstring file = PathText(project_.path() / "a.txt");
  WriteFile(ToPath(file), "");
  const auto tool = ToolWith({
      {L"table", {}, TableViewType()},
      {.name = L"points",
       .type = FeatureLayerType(),
       .usage = kOptional,
       .domain = {.geometry_types = {GeometryType::kPoint}}},
      {.name = L"field",
       .type = FieldNameType(),
       .usage = kOptional,
       .domain = {.field_types = {FieldType::kDouble}},
       .dependencies = {L"table"}},
      {L"append", {}, BooleanType(), kOptional, L"APPEND", MakeBooleanDomain(L"APPEND", L"CLEAR")},
      {L"modes", {}, MultiValueType(StringType()), kOptional, L"", Keywords({L"Car", L"Walk"})},
      {L"cutoffs", {}, MultiValueType(DoubleType()), kOptional, L"", {.range = {{0, 60}}}},
      {L"rows", {}, ValueTableType({{L"Source", StringType()}}), kOptional, L"", {.columns = {Keywords({L"Streets"})}}},
      {L"xml", {}, FileType(), kOptional, L"", {.extensions = {L"xml"}}},
      {L"report", {}, FileType(), kOptionalOutput},
      {L"copy", {}, FeatureClassType(), kOptionalOutput},
  });
  town_.workspace()->CreateTable({.name = L"Kept", .fields = {{L"Name", FieldType::kString}}});
  // Each pair is one wrong argument and the single code it must give. Items of a list are checked
  // one by one: in 5;x the x is not a number, which gives 840, while in 5;61 the 61 is a number
  // outside 0 to 60, which gives 864. Name is a string field where a double is asked for, so it
  // gives 889, and a field that does not exist gives 728.
  const std::pair<Argument, int32_t> cases[] = {
      {{L"table", L""}, 735},
      {{L"table", PathOf(L"Nothing")}, 732},
      {{L"table", PathOf(L"Streets_ND")}, 840},
      {{L"table", L"a.kxc/T"}, 229},
      {{L"points", PathOf(L"Streets")}, 3660},
      {{L"field", L"Nothing"}, 728},
      {{L"field", L"Name"}, 889},
      {{L"append", L"APEND"}, 800},
      {{L"modes", L"car;Bike"}, 800},
      {{L"cutoffs", L"5;x"}, 840},
      {{L"cutoffs", L"5;61"}, 864},
      {{L"rows", L"Roads"}, 800},
      {{L"xml", file}, 814},
      {{L"report", file}, 258},
      {{L"copy", PathOf(L"Kept")}, 258},
      // A source of the network is refused as one that no output replaces, which --overwrite does not change.
      {{L"copy", PathOf(L"Streets")}, 0},
  };
  for (const auto& [wrong, number] : cases) {
    std::vector arguments{wrong};
    // The table is required and the field is looked up in it. Without a good table, the other
    // cases would bring a second code and ElementsAre would fail.
    if (wrong.name != L"table") arguments.push_back({L"table", PathOf(L"Streets")});
    const auto outcome = test::RunTool(*tool, arguments, environment_);
    EXPECT_THAT(outcome.Codes(), ElementsAre(number)) << outcome.Log();
    EXPECT_THAT(outcome.Log(), ::testing::StartsWith(ToUtf8(wrong.name) + ": "));
  }
  EXPECT_FALSE(tool->executed);

  // The same report file that gave 258 is accepted once outputs may be overwritten. With the
  // workspace set, Streets is found by its bare name, and clear matches the keyword CLEAR, which
  // reads as false.
  environment_.overwrite_outputs = true;
  environment_.SetSetting(L"workspace", town_.workspace()->Path());
  const auto outcome = test::RunTool(
      *tool, {{L"table", L"Streets"}, {L"field", L"ft_minutes"}, {L"append", L"clear"}, {L"report", file}},
      environment_);
  EXPECT_TRUE(outcome.succeeded) << outcome.Log();
  EXPECT_FALSE(outcome.parameters[3].Bool());
}

// An item of a list that is none of the keywords is named; one whose own type refuses its words keeps that message.
TEST_F(Runner, AWrongItemOfAListIsNamedAndRefused) {
  const auto tool =
      ToolWith({{.name = L"names", .type = MultiValueType(StringType()), .domain = Keywords({L"Streets", L"Turns"})},
                {.name = L"distances", .type = MultiValueType(LinearUnitType()), .usage = kOptional}});
  // The quotes keep the words Nothing else together as one item. In both cases the first item is
  // good and the second is refused, the first time by the keywords and the second time by the unit
  // type, as minutes are no length.
  const std::pair<std::vector<Argument>, std::wstring> cases[] = {
      {{{L"names", L"Streets;'Nothing else'"}}, L"\"Nothing else\" is not one of: Streets | Turns."},
      {{{L"names", L"Streets"}, {L"distances", L"5 Meters;10 Minutes"}}, L"The value is not one of: "},
  };
  for (const auto& [arguments, text] : cases) {
    const auto outcome = test::RunTool(*tool, arguments, environment_);
    EXPECT_FALSE(outcome.succeeded) << outcome.Log();
    EXPECT_THAT(outcome.Codes(), ElementsAre(800)) << outcome.Log();
    EXPECT_THAT(outcome.Log(), HasSubstr(ToUtf8(text)));
  }
}

// A tool that opens a value while it validates meets the same failure as the value's own check, which tells it once.
TEST_F(Runner, AValueThatCannotBeOpenedIsToldOnceWhenTheToolMeetsItToo) {
  const auto tool = ToolWith({{L"table", {}, TableViewType()}});
  // This runs ahead of ValidateParameters, so the failure can leave the tool as an exception as
  // well as come from the check of the value. The runner must fold the two into a single 229.
  tool->update = [&](Parameters& parameters, bool) { DecodeTableView(*parameters[0].value, environment_); };
  const auto outcome = test::RunTool(*tool, {{L"table", L"a.kxc/T"}}, environment_);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.Codes(), ElementsAre(229)) << outcome.Log();
  EXPECT_FALSE(tool->executed);
}

// Another failure whose cause only happens to end an earlier error is told all the same.
TEST_F(Runner, AFailureWithTheCauseOfAnEarlierErrorIsStillTold) {
  const auto tool = ToolWith({});
  tool->execute = [](Parameters&, Execution& run) {
    // This text ends with the very words thrown on the next line. Leaving out a failure because an
    // earlier message ends the same way would lose the second code, and both are expected in the
    // order they arose.
    run.messages.AddError(0, L"The row of \"P1\" is left out. The value is too long.");
    throw HrException(E_FAIL, L"The value is too long.");
  };
  const auto outcome = test::RunTool(*tool, {}, environment_);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.Codes(), ElementsAre(0, E_FAIL)) << outcome.Log();
}

TEST_F(Runner, NoFileOutputReplacesTheFileOfADatabase) {
  const auto tool = ToolWith({{L"report", {}, FileType(), kOptionalOutput}});
  // Writes to whatever path it is handed, so the refusal has to come before the tool executes.
  tool->execute = [](Parameters& parameters, Execution&) { WriteFile(ToPath(parameters[0].Text()), "report"); };
  CreateWorkspace(PathText(project_.path() / "a.lms"));
  CreateWorkspace(PathText(project_.path() / "b.gpkg"));
  // The logs that SQLite keeps beside a database's file while it is written, and which a crash leaves behind.
  WriteFile(project_.path() / "a.lms" / "data.gpkg-wal", "frames");
  WriteFile(project_.path() / "b.gpkg-journal", "pages");
  // A link is written through to the file that it leads to, wherever the link leads and by however many links.
  std::filesystem::create_symlink(project_.path() / "a.lms" / "data.gpkg", project_.path() / "report.txt");
  // A relative target counts from the folder of the link and not from the working directory. The
  // next link leads here, so chained.txt takes two steps to reach the database.
  std::filesystem::create_symlink("a.lms/data.gpkg", project_.path() / "relative.txt");
  std::filesystem::create_symlink("relative.txt", project_.path() / "chained.txt");
  std::filesystem::create_symlink("a.lms/data.gpkg-wal", project_.path() / "log.txt");
  // The other files of a database, as the graph file of a network: in the folder of a file database, and named after
  // the file of a mobile one.
  WriteFile(project_.path() / "a.lms" / "network-1-0a1b2c3d.graph", "graph");
  WriteFile(project_.path() / "b.gpkg-side.network-1-0a1b2c3d.graph", "graph");
  std::filesystem::create_symlink("a.lms/network-1-0a1b2c3d.graph", project_.path() / "graph.txt");
  std::filesystem::create_symlink("b.gpkg-side.network-1-0a1b2c3d.graph", project_.path() / "side.txt");
  std::filesystem::create_directory(project_.path() / "a.lms" / "Streets_ND_FastTraffic");
  WriteFile(project_.path() / "a.lms" / "Streets_ND_FastTraffic" / "speeds", "speeds");
  // The tables that traffic updates write into a live traffic folder inside it, which the network reads.
  std::filesystem::create_directories(project_.path() / "a.lms" / "traffic" / "v1");
  WriteFile(project_.path() / "a.lms" / "traffic" / "v1" / "traffic-20270104T080000.trf", "speeds");
  // Beside a mobile database they lie in side folders, as its fast traffic does.
  std::filesystem::create_directories(project_.path() / "b.gpkg-side.traffic" / "v1");
  WriteFile(project_.path() / "b.gpkg-side.traffic" / "v1" / "traffic-20270104T080000.trf", "speeds");
  std::filesystem::create_directory(project_.path() / "b.gpkg-side.Streets_ND_FastTraffic");
  WriteFile(project_.path() / "b.gpkg-side.Streets_ND_FastTraffic" / "speeds", "speeds");
  // Without --overwrite it is refused as such too, and not told that --overwrite would replace it.
  for (const bool overwrite : {false, true}) {
    environment_.overwrite_outputs = overwrite;
    // Besides the links, the list spells one path with a needless dot, so comparing path texts
    // would not be enough to recognise the file.
    for (const char* name :
         {"a.lms/data.gpkg", "a.lms/./data.gpkg", "b.gpkg", "report.txt", "relative.txt", "chained.txt", "log.txt",
          "b.gpkg-journal", "graph.txt", "side.txt", "a.lms/Streets_ND_FastTraffic/speeds",
          "a.lms/traffic/v1/traffic-20270104T080000.trf", "b.gpkg-side.traffic/v1/traffic-20270104T080000.trf",
          "b.gpkg-side.Streets_ND_FastTraffic/speeds"}) {
      // Reading follows links, so for a link this keeps the content of the file it leads to, which
      // is the one at risk.
      const std::string kept = ReadFile(project_.path() / name);
      const auto outcome = test::RunTool(*tool, {{L"report", PathText(project_.path() / name)}}, environment_);
      EXPECT_THAT(outcome.Log(), HasSubstr("which no output replaces")) << name;
      EXPECT_THAT(outcome.Log(), Not(HasSubstr("--overwrite"))) << name;
      // The one tool serves all the rounds and the flag is not reset, so a single execution makes
      // this fail for each later name as well.
      EXPECT_FALSE(tool->executed);
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of a whole database
      // when they differ.
      EXPECT_TRUE(ReadFile(project_.path() / name) == kept) << name;
    }
  }
  const auto outcome = test::RunTool(*tool, {{L"report", PathText(project_.path() / "log.txt")}}, environment_);
  // The message names the database that the link leads to, by its resolved path. The expected path
  // goes through canonical too, since the temporary folder may itself lie behind a link.
  EXPECT_THAT(outcome.Log(), HasSubstr("log.txt\" is a log of the database \"" +
                                       ToUtf8(PathText(std::filesystem::canonical(project_.path() / "a.lms"))) +
                                       "\", which no output replaces. Give the output another name or place."));

  // A file of the user's own in the folder of a file database is an output like any other, when it is new and after,
  // also where its name begins as a network's files do or it lies beside the traffic tables.
  for (const char* name :
       {"a.lms/trip.txt", "a.lms/network-plan.txt", "a.lms/network-1.txt", "a.lms/traffic/v1/notes.txt",
        "a.lms/traffic/trip.trf", "b.gpkg-side.traffic/v1/notes.txt"}) {
    // The first run creates the file and the second replaces it. That needs overwrite_outputs,
    // which is still true from the last round of the loop above.
    for (int run = 0; run < 2; ++run) {
      const auto own = test::RunTool(*tool, {{L"report", PathText(project_.path() / name)}}, environment_);
      EXPECT_TRUE(own.succeeded) << name << own.Log();
    }
  }

  // A hard link is another name of the same file: the report takes that name's place and the database keeps its own.
  const std::string database = ReadFile(project_.path() / "b.gpkg");
  std::filesystem::create_hard_link(project_.path() / "b.gpkg", project_.path() / "hard.txt");
  const auto written = test::RunTool(*tool, {{L"report", PathText(project_.path() / "hard.txt")}}, environment_);
  EXPECT_TRUE(written.succeeded) << written.Log();
  EXPECT_EQ(ReadFile(project_.path() / "hard.txt"), "report");
  // Both names share one content, so a report written into the existing file would have changed
  // the database as well.
  EXPECT_TRUE(ReadFile(project_.path() / "b.gpkg") == database);
}

TEST_F(Runner, SaysHowTheItemsOfAListAreSeparated) {
  const auto tool = ToolWith({{L"cutoffs", {}, MultiValueType(DoubleType())}});
  // The first text has no semicolon and is one item, 5 10. The second splits into 5 and 10,15.
  // Neither leftover is a number, and the message explains the separator.
  for (const std::wstring_view given : {L"5 10", L"5;10,15"}) {
    const auto outcome = test::RunTool(*tool, {{L"cutoffs", std::wstring(given)}}, environment_);
    EXPECT_THAT(outcome.Codes(), ElementsAre(840));
    EXPECT_THAT(outcome.Log(), HasSubstr("List of Double, with a semicolon between items.")) << outcome.Log();
  }
  // Here the list is separated properly, so the message names the bad item and its type instead.
  const auto outcome = test::RunTool(*tool, {{L"cutoffs", L"5;x"}}, environment_);
  EXPECT_THAT(outcome.Log(), HasSubstr("\"x\" is not a valid value. Give a value of the type Double: a number"));
}

TEST_F(Runner, NamesTheTablesOfADatabaseGivenInPlaceOfOne) {
  const auto tool = ToolWith({{L"table", {}, TableViewType()}});
  // The path ends at the database and names no table in it. The message is expected to show how to
  // go on and to list the tables.
  const auto outcome = test::RunTool(*tool, {{L"table", town_.workspace()->Path()}}, environment_);
  EXPECT_THAT(outcome.Codes(), ElementsAre(840));
  EXPECT_THAT(outcome.Log(), HasSubstr("It is a database: name one of its tables after it, as in \""));
  EXPECT_THAT(outcome.Log(), HasSubstr("Its tables are Streets"));
}

TEST_F(Runner, ThrowsForAnArgumentThatNoParameterTakes) {
  const auto tool = ToolWith({{L"input", {}, StringType()}, {L"output", {}, StringType(), kDerived}});
  using Arguments = std::vector<Argument>;
  // The three mistakes are a misspelled name, a value for a derived parameter, and one parameter
  // given twice in different case. They make RunTool throw, where a wrong value would come back as
  // a failed outcome.
  for (const Arguments& wrong :
       {Arguments{{L"inpt", L"x"}}, Arguments{{L"output", L"x"}}, Arguments{{L"input", L"x"}, {L"Input", L"y"}}}) {
    EXPECT_FAILS(E_INVALIDARG, test::RunTool(*tool, wrong, environment_));
  }
}

TEST_F(Runner, SavesTheMapAndTheRowsOfTheProjectOnlyAfterARunWithoutErrors) {
  // An error that is merely added to the messages makes the run fail just as an exception does. A
  // warning does not, so the last ending is the one that succeeds.
  const std::pair<std::function<void(Execution&)>, std::string> endings[] = {
      {[](Execution& run) { run.messages.AddError(0, L"Only said."); }, "Only said.\n"},
      {[](Execution&) { throw ToolError(msg::kValueRequired); }, "A value is required.\n"},
      {[](Execution&) { throw std::runtime_error("Broken."); }, "Broken.\n"},
      {[](Execution&) { throw HrException(E_ABORT); }, "Cancelled function\n"},
      {[](Execution&) { throw HrException(E_POINTER); }, "0x80004003"},
      {[](Execution& run) { run.messages.AddWarning(L"Fine."); }, "Fine.\n"},
  };
  for (const auto& ending : endings) {
    // The distance from the start of the array numbers the rounds, Written0 to Written5. The
    // rounds share one project folder, so a name of its own keeps a round from finding what
    // another one saved.
    const std::wstring name = L"Written" + std::to_wstring(&ending - endings);
    const auto tool = ToolWith({});
    tool->execute = [&](Parameters&, Execution& run) {
      carto::Map& map = run.environment.GetMap();
      // The layer and the table are added before the ending runs, so a failing round has changes
      // that must not be saved.
      map.Add(*carto::MakeFeatureLayer(*OpenTable(PathOf(L"Streets")), name));
      map.Database()->CreateTable({name, {{L"Name", FieldType::kString}}});
      ending.first(run);
    };
    // A new environment for each round keeps the unsaved map of a failed run out of the next one.
    Environment environment(project_.path());
    const auto outcome = test::RunTool(*tool, {}, environment);
    EXPECT_THAT(outcome.Log(), HasSubstr(ending.second));
    EXPECT_EQ(outcome.succeeded, ending.second == "Fine.\n");
    // Opens the project anew from its folder, to see what was saved rather than the map that the
    // tool changed in memory.
    const auto saved = Make<carto::Map>(project_.path());
    EXPECT_EQ(saved->Contains(name), outcome.succeeded);
    EXPECT_EQ(saved->Database()->Contains(name), outcome.succeeded);
  }
}

TEST_F(Runner, ALayerBringsItsSelection) {
  const auto layer = carto::MakeFeatureLayer(*OpenTable(PathOf(L"Streets")), L"Chosen");
  layer->Select({2});
  environment_.GetMap().Add(*layer);
  Parameters parameters{{L"table", {}, TableViewType()}};
  // The layer is found on the map by its name whatever the case, so chosen means Chosen.
  parameters[0].Give(L"chosen", environment_);
  const TableView view = DecodeTableView(*parameters[0].value, environment_);
  // The selection reaches the reader through view.filter, so the filter has to be used together
  // with the table.
  EXPECT_THAT(view.table->SelectIds(view.filter), ElementsAre(2));
}

TEST_F(Runner, ACompositeTriesItsTypesInOrder) {
  // The order matters: a string also takes a path, so with StringType first the network dataset
  // would come back as plain text.
  Parameters parameters{{L"source", {}, CompositeType({NetworkDatasetLayerType(), StringType()})}};
  parameters[0].Give(PathOf(L"main/Streets_ND"), environment_);
  EXPECT_TRUE(Is<NetworkDatasetLayerValue>(parameters[0].value));
  // Neither a plain street table nor a web address is a network dataset, so both fall through to
  // the string and keep their text unchanged.
  for (const std::wstring& text : {PathOf(L"Streets"), std::wstring(L"https://portal.example/")}) {
    parameters[0].Give(text, environment_);
    EXPECT_EQ(parameters[0].Scalar().Text(), text);
    EXPECT_TRUE(ValidateParameter(parameters, 0, environment_));
  }
}

}  // namespace
}  // namespace kovu::gp
