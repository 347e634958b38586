/*
 * Drives the command-line program as a user would and checks its exit status, its two output
 * streams and the datasets that it leaves on disk. A test first puts databases, templates or other
 * files into a project folder, then runs commands there, and mostly opens the result through the
 * library to compare it with what was printed. The tests on real streets make their own project,
 * while those on the small city share the fixture's `project_` and often begin with
 * CreateAndBuild. Order matters throughout: a network must exist before it is built, and built
 * before its hierarchy is generated. Where a command must leave the folder alone, its fingerprint
 * is compared with an earlier one.
 */
#include <gmock/gmock.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/cartography/map.h"
#include "platform/network/network_dataset.h"
#include "platform/store/edit_scope.h"
#include "tests/end_to_end/small_city.h"
#include "tests/support/basics/shell_word.h"
#include "tests/support/basics/test_data.h"
#include "travexor/netdata/dissolve/dissolve_network.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using NetworkTools = SmallCity;

// Puts the named street file in place as the database of city.lms and creates the network from the
// template of the same name. The network is left unbuilt, so callers run BuildNetwork themselves.
// The return type has to stay void, because ASSERT_EQ leaves the function with a plain return.
void CreateRealNetwork(const ProjectFolder& project, const std::string& name) {
  fs::create_directory(project.path() / "city.lms");
  WriteFile(project.path() / "city.lms/data.gpkg", ReadFile(TestData() / "streets" / (name + ".gpkg")));
  const ProgramResult created =
      project.Run({"CreateNetworkDatasetFromTemplate",
                   "network_dataset_template=" + (TestData() / "streets" / (name + ".xml")).string(),
                   "output_feature_dataset=city.lms/main"});
  // The whole of the output is compared, so an extra line fails too. Each template used here has
  // to name its network Streets_ND, as the callers open it by that path.
  ASSERT_EQ(created.out, "output_network=city.lms/main/Streets_ND\n") << created;
}

TEST(RealNetwork, IsCreatedAndBuiltByTwoCommands) {
  // This comes before CreateRealNetwork, which reads the files that may be absent.
  SKIP_WITHOUT_TEST_DATA();
  const ProjectFolder project;
  CreateRealNetwork(project, "moscow");
  ASSERT_RUNS(project, "BuildNetwork", "in_network_dataset=city.lms/main/Streets_ND");
  const auto network = OpenNetworkDataset(project / "city.lms/main/Streets_ND");
  EXPECT_EQ(network->State(), NetworkState::kBuilt);
  // A bound and not an equality, since one street may be split into several edges. Fewer edges
  // than rows would mean that streets were lost.
  EXPECT_GE(network->ElementCount(ElementType::kEdge), OpenTable(project / "city.lms/Streets")->RowCount());
}

// Follows a network through its states: generating is refused before the first build, then
// succeeds and leaves the network in need of another build, and that build has the hierarchy
// attribute read the generated field.
TEST(RealNetwork, GetsAGeneratedHierarchyThatANewBuildUses) {
  SKIP_WITHOUT_TEST_DATA();
  const ProjectFolder project;
  CreateRealNetwork(project, "liechtenstein");
  const ProgramResult unbuilt = project.Run({"generate-hierarchy", "city.lms/main/Streets_ND"});
  EXPECT_EQ(unbuilt.status, 1) << unbuilt;
  EXPECT_THAT(unbuilt.err, HasSubstr("build it before generating its hierarchy")) << unbuilt;

  ASSERT_RUNS(project, "BuildNetwork", "city.lms/main/Streets_ND");
  const ProgramResult generated = project.Run({"generate-hierarchy", "city.lms/main/Streets_ND"});
  ASSERT_EQ(generated.status, 0) << generated;
  // The two streams have separate parts: standard output gives the build command to run next, and
  // standard error names the log.
  EXPECT_THAT(generated.out, HasSubstr("travexor BuildNetwork city.lms/main/Streets_ND")) << generated;
  EXPECT_THAT(generated.err, HasSubstr("_HierarchyGenerationLog.txt")) << generated;
  // Generating takes the network out of the built state, which is why each later step here starts
  // with another BuildNetwork.
  EXPECT_NE(OpenNetworkDataset(project / "city.lms/main/Streets_ND")->State(), NetworkState::kBuilt);

  // A folder for temporary files that cannot be used loses the log's steps, not the hierarchy, and names no log.
  ASSERT_RUNS(project, "BuildNetwork", "city.lms/main/Streets_ND");
  {
    // The program is started through a shell because this run needs a TMPDIR of its own. The `cd`
    // makes the relative network path lead into the project, and `2>&1` is needed as popen reads
    // standard output alone.
    const std::string command = "cd " + ShellWord(project.path()) + " && TMPDIR=absent " + ShellWord(ProgramFile()) +
                                " generate-hierarchy city.lms/main/Streets_ND 2>&1";
    FILE* const pipe = popen(command.c_str(), "r");
    std::string unlogged;
    // The character is held in an int so that EOF stays distinct from a byte of value 255. Reading
    // to the end before pclose also keeps the program from blocking on a full pipe.
    for (int c; (c = std::fgetc(pipe)) != EOF;) unlogged += static_cast<char>(c);
    // pclose returns the wait status of the shell, whose last command is the program, so 0 stands
    // for a normal exit with status 0.
    EXPECT_EQ(pclose(pipe), 0) << unlogged;
    EXPECT_THAT(unlogged, HasSubstr("travexor BuildNetwork city.lms/main/Streets_ND")) << unlogged;
    // Both streams are merged in this text, so the log's name must be missing from each of them.
    EXPECT_THAT(unlogged, Not(HasSubstr("_HierarchyGenerationLog.txt"))) << unlogged;
  }
  EXPECT_NE(OpenNetworkDataset(project / "city.lms/main/Streets_ND")->State(), NetworkState::kBuilt);

  ASSERT_RUNS(project, "BuildNetwork", "city.lms/main/Streets_ND");
  const auto network = OpenNetworkDataset(project / "city.lms/main/Streets_ND");
  EXPECT_EQ(network->State(), NetworkState::kBuilt);
  // std::get throws if the evaluator is of another kind, so this line checks that the hierarchy is
  // read from a field before the next one checks which field it is.
  const auto& field = std::get<FieldEvaluator>(
      *network->schema().HierarchyAttribute()->EvaluatorFor(network->schema().Source(1), EdgeDirection::kAlong));
  EXPECT_EQ(field.expression, L"!Kovu_Hier!");
}

// The build shown is one word for the network whatever its path holds, and runs as it stands in bash. A control
// character is written as bash's escape of its bytes, since the console shows it as an escape of its own.
TEST_F(NetworkTools, AGeneratedHierarchyNamesTheBuildAsAShellTakesIt) {
  // rfind finds the last closing tag, so the travel modes become the last child of the root
  // element. Without that tag the position would be npos and insert would throw.
  std::string modes = kTemplate;
  modes.insert(modes.rfind("</NetworkDataset>"),
               R"(<TravelModes><TravelMode name="Walk" impedance="Meters"/></TravelModes>)");
  WriteFile(project_.path() / "modes.xml", modes);
  // Each pair holds a database name and the exact command expected for it. A name with only
  // letters, such as Straße, stays bare; spaces, `$`, backquotes and `!` bring single quotes.
  // Inside those a quote is written by closing, escaping and reopening, so O'Brien becomes
  // 'O'\''Brien. Control characters bring the $'...' form, where a quote is \' and U+0085 becomes
  // its two UTF-8 bytes, \xC2\x85.
  for (const auto& [database, command] : {
           std::pair{"my city.lms", R"(travexor BuildNetwork 'my city.lms/main/Streets_ND')"},
           std::pair{"O'Brien.lms", R"(travexor BuildNetwork 'O'\''Brien.lms/main/Streets_ND')"},
           std::pair{"Straße.lms", "travexor BuildNetwork Straße.lms/main/Streets_ND"},
           std::pair{"$HOME `id` !x.lms", "travexor BuildNetwork '$HOME `id` !x.lms/main/Streets_ND'"},
           std::pair{"one\ntwo\r\x1b.lms", R"(travexor BuildNetwork $'one\ntwo\r\x1B.lms/main/Streets_ND')"},
           std::pair{"O'\u0085.lms", R"(travexor BuildNetwork $'O\'\xC2\x85.lms/main/Streets_ND')"},
       }) {
    CreateDatabase(database);
    const std::string network = std::string(database) + "/main/Streets_ND";
    ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "modes.xml", std::string(database) + "/main");
    ASSERT_RUNS(project_, "BuildNetwork", network);
    const ProgramResult generated = project_.Run({"generate-hierarchy", network});
    ASSERT_EQ(generated.status, 0) << generated;
    // The line breaks on both sides require the command to fill a line of its own after two
    // spaces. This holds for the name with line breaks as well, since its expected text has a
    // backslash and an n in their place.
    ASSERT_THAT(generated.out, HasSubstr("\n  " + std::string(command) + "\n")) << generated;
    // Checked before the script runs, so that the built state found after it can only come from
    // the pasted command.
    ASSERT_NE(OpenNetworkDataset(project_ / network)->State(), NetworkState::kBuilt);

    // The script defines a shell function called travexor that passes its arguments on to the
    // program under test, so the printed command runs unchanged without a program of that name on
    // the PATH. The quoted "$@" keeps each argument one word, spaces and line breaks included.
    WriteFile(project_.path() / "build.sh",
              "travexor() { " + ShellWord(ProgramFile()) + " \"$@\"; }\n" + std::string(command) + "\n");
    // std::system hands its text to sh, which need not know the $'...' form, so the script is
    // given to bash by name. Its output is dropped, as only the exit status and the network's
    // state count.
    const std::string pasted = "cd " + ShellWord(project_.path()) + " && bash build.sh >/dev/null 2>&1";
    EXPECT_EQ(std::system(pasted.c_str()), 0) << command;
    EXPECT_EQ(OpenNetworkDataset(project_ / network)->State(), NetworkState::kBuilt) << command;
  }
}

// Creates a network from a list of feature classes in place of a template. The list gives streets
// in lower case and is still accepted, and Parks may be listed but becomes no source.
TEST_F(NetworkTools, ANewNetworkMeasuresGeodesicMetersOnAGeographicSystem) {
  ASSERT_RUNS(project_, "CreateNetworkDataset", "city.lms/main", "Plain", "streets;Turns;Parks");
  ASSERT_RUNS(project_, "BuildNetwork", "city.lms/main/Plain");
  const auto network = OpenNetworkDataset(project_ / "city.lms/main/Plain");
  EXPECT_EQ(network->ElementCount(ElementType::kTurn), 1);
  EXPECT_EQ(network->schema().FindSource(L"Parks"), nullptr);
  const NetworkAttribute& length = network->schema().Attribute(L"Length");
  EXPECT_EQ(length.units, Units::kMeters);
  for (const EdgeDirection direction : {EdgeDirection::kAlong, EdgeDirection::kAgainst}) {
    // The expected value is the arc of 0.001 degrees on a circle with the equatorial radius of WGS
    // 84: 6378137 × 0.001 × π / 180, or about 111.3195 meters. The tolerance is a tenth of a
    // millimeter. Both directions are read, since each has a value of its own.
    EXPECT_NEAR(network->values().Value(network->EdgeById(1, direction), length.id), 6378137 * 0.001 * M_PI / 180,
                1e-4);
  }
}

// Takes a network through a template and back into a second database. The extension in capitals
// shows that its case does not matter to either command.
TEST_F(NetworkTools, ATemplateThatWasWrittenOutGivesAnEqualNetworkElsewhere) {
  CreateAndBuild();
  CreateDatabase("second.lms");
  ASSERT_RUNS(project_, "CreateTemplateFromNetworkDataset", "city.lms/main/Streets_ND", "copy.XML");
  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "copy.XML", "second.lms/main");
  ASSERT_RUNS(project_, "BuildNetwork", "second.lms/main/Streets_ND");
  const auto first = OpenNetworkDataset(project_ / "city.lms/main/Streets_ND");
  const auto second = OpenNetworkDataset(project_ / "second.lms/main/Streets_ND");
  // Equal schemas say nothing about what was built from them, so the element counts are compared
  // as well, type by type.
  EXPECT_TRUE(first->schema() == second->schema());
  for (const ElementType type : kElementTypes) EXPECT_EQ(first->ElementCount(type), second->ElementCount(type));
}

TEST_F(NetworkTools, ATemplateOfADissolvedNetworkGivesOneThatIsNot) {
  CreateAndBuild();
  {
    // A dissolved network is told by a property in its schema, so adding that property to a copy
    // and writing it back is enough here, without running the dissolve. The block lets go of the
    // dataset before the program opens it.
    const auto dissolved = OpenNetworkDataset(project_ / "city.lms/main/Streets_ND");
    NetworkSchema schema = dissolved->schema();
    schema.properties.emplace_back(kDissolvedProperty, L"true");
    dissolved->UpdateSchema(std::move(schema));
  }
  CreateDatabase("second.lms");
  ASSERT_RUNS(project_, "CreateTemplateFromNetworkDataset", "city.lms/main/Streets_ND", "copy.xml");
  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "copy.xml", "second.lms/main");
  // The network that the template was taken from has to stay marked: the property is left out on
  // the way to the new network, not removed from the old one.
  EXPECT_TRUE(IsDissolved(OpenNetworkDataset(project_ / "city.lms/main/Streets_ND")->schema()));
  EXPECT_FALSE(IsDissolved(OpenNetworkDataset(project_ / "second.lms/main/Streets_ND")->schema()));
}

TEST_F(NetworkTools, MissingSourcesAreNamedAndNothingIsCreated) {
  // The feature dataset exists but is empty, so the command gets past its output path and fails on
  // the sources alone.
  CreateWorkspace(project_ / "empty.lms")->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
  const auto before = project_.Fingerprint();
  const ProgramResult result = project_.Run({"CreateNetworkDatasetFromTemplate", "city.xml", "empty.lms/main"});
  EXPECT_EQ(result.status, 1);
  // One run names both missing sources, a line each, so that a user need not find them one at a
  // time.
  EXPECT_THAT(result.err, HasSubstr("missing in the given output feature dataset:\nStreets\nTurns\nERROR 030168"));
  EXPECT_EQ(project_.Fingerprint(), before);
}

TEST_F(NetworkTools, MissingSourcesAreShownTheTablesThatTheFeatureDatasetHolds) {
  // Streets that GDAL named after their file.
  const auto dataset =
      CreateWorkspace(project_ / "roads.lms")->CreateFeatureDataset(L"main", SpatialReference::Wgs84());
  // Only Streets is missing here, as a table called Turns exists, and the message lists it among
  // the tables held. The Cyrillic name also has to come through the program's output intact.
  dataset->CreateTable({L"улицы", {MakeShapeField({GeometryType::kPolyline})}});
  dataset->CreateTable({L"Turns", {MakeShapeField({GeometryType::kPolyline})}});
  const ProgramResult result = project_.Run({"CreateNetworkDatasetFromTemplate", "city.xml", "roads.lms/main"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("dataset:\nStreets\nThe feature dataset \"main\" holds улицы, Turns: name the "
                                    "sources after them in the template.\nERROR 030168"));
}

TEST_F(NetworkTools, ASourceOutsideTheFeatureDatasetIsSaidToLieElsewhere) {
  CreateWorkspace(project_ / "split.lms")
      ->CreateFeatureDataset(L"main", SpatialReference::Wgs84())
      ->CreateTable({L"Streets", {MakeShapeField({GeometryType::kPolyline})}});
  // Given the database and no feature dataset, this command makes Turns at the root. Streets lies
  // inside "main", so Turns is the only source reported.
  ASSERT_RUNS(project_, "CreateTurnFeatureClass", "split.lms", "Turns");
  const ProgramResult result = project_.Run({"CreateNetworkDatasetFromTemplate", "city.xml", "split.lms/main"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("dataset:\nTurns\n\"Turns\" lies at the root of the database, not in \"main\". "
                                    "Make the sources in \"main\".\nERROR 030168"));
}

// Raises the number of edges a turn may have and checks that the old turn survives, that a longer
// one can be added, and that a build takes both.
TEST_F(NetworkTools, MoreEdgesKeepTheTurnsAndLetALongerOneBuild) {
  CreateAndBuild();
  const ProgramResult raised = project_.Run({"IncreaseMaximumEdges", "city.lms/Turns"});
  EXPECT_EQ(raised.out, "out_turn_features=city.lms/Turns\n") << raised;
  {
    const Ref<Table> turns = OpenTable(project_ / "city.lms/Turns");
    // The command was run without a number, and 3 is the maximum it arrives at.
    EXPECT_EQ(MaximumTurnEdges(*turns->GetFields()), 3);
    EXPECT_EQ(turns->RowCount({.where = L"Edge2FID = 2"}), 1);
    AddTurn(*turns, 2, 3);
  }
  // Empty error output means that the build skipped neither turn, as a skipped feature would bring
  // a warning.
  EXPECT_EQ(project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"}).err, "");
  const auto network = OpenNetworkDataset(project_ / "city.lms/main/Streets_ND");
  const int32_t source = network->schema().FindSource(L"Turns")->id;
  EXPECT_EQ(network->TurnOfFeature(source, 1).EdgeCount(), 2);
  EXPECT_EQ(network->TurnOfFeature(source, 2).EdgeCount(), 3);

  // 50 is the highest maximum accepted, so the run after this one, which gives no number and would
  // have to go above it, is refused.
  ASSERT_RUNS(project_, "IncreaseMaximumEdges", "city.lms/Turns", "50");
  EXPECT_THAT(project_.Run({"IncreaseMaximumEdges", "city.lms/Turns"}).err, HasSubstr("030069: in_turn_features"));
}

TEST_F(NetworkTools, ABuildWarnsOfTheFeaturesThatItSkipped) {
  // The fixture's turn has 2 in its Edge2FID field, so without street 2 it lacks an edge that it
  // needs. The build then leaves the turn out with a warning and still ends with status 0.
  OpenTable(project_ / "city.lms/Streets")->DeleteRows({.ids = std::vector<int64_t>{2}});
  CreateAndBuild();
  const ProgramResult result = project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"});
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.err, HasSubstr("WARNING 030116"));
}

TEST_F(NetworkTools, ALayerIsKeptInTheProjectAndReplacedOnlyWithLeave) {
  CreateAndBuild();
  // The same command is run twice without a layer name. The second run does not replace the first
  // layer but adds a number to the name, giving "Streets_ND 2".
  for (const std::string name : {"Streets_ND", "Streets_ND 2"}) {
    EXPECT_EQ(project_.Run({"--project", "maps", "MakeNetworkDatasetLayer", "city.lms/main/Streets_ND"}).out,
              "output_layer=" + name + "\n");
  }
  // Here the output name is given outright and is already taken, by the very layer that serves as
  // input. That is an error without --overwrite and succeeds with it.
  std::vector<std::string> onto_itself = {"MakeNetworkDatasetLayer", "Streets_ND", "Streets_ND", "--project=maps"};
  EXPECT_THAT(project_.Run(onto_itself).err, HasSubstr("ERROR 000258: output_layer: "));
  onto_itself.emplace_back("--overwrite");
  EXPECT_EQ(project_.Run(onto_itself).status, 0);
  // Within the project, the name of a layer can stand where a network's path is expected.
  ASSERT_RUNS(project_, "--project", "maps", "BuildNetwork", "Streets_ND");
  EXPECT_THAT(Make<carto::Map>(project_.path() / "maps")->LayerNames(),
              ::testing::UnorderedElementsAre(L"Streets_ND", L"Streets_ND 2"));
}

// Gathers wrong inputs into one table of runs. The files and databases prepared first each have a
// single defect, so that the expected message can come from that defect alone.
TEST_F(NetworkTools, AWrongInputStopsTheRunAndChangesNothing) {
  CreateAndBuild();
  const std::string network = "city.lms/main/Streets_ND";
  WriteFile(project_.path() / "broken.xml", "<NetworkDataset name='N'>\n<Sorces/></NetworkDataset>");
  // The network is renamed to N because Streets_ND exists already, and that error would hide the
  // one about the missing field Speed.
  WriteFile(project_.path() / "field.xml",
            ToUtf8(ReplaceAll(ReplaceAll(FromUtf8(kTemplate), L"!Shape!", L"!Speed!"), L"Streets_ND", L"N")));
  // Levels in fields, on a network that reads none: the bridges would meet the streets below them. The field is one
  // that the streets have, so that nothing else stands in the way of the network.
  WriteFile(project_.path() / "levels.xml",
            "<NetworkDataset name='N'>\n<Sources><EdgeSource name='Streets' fromElevation='ObjectID'/></Sources>"
            "</NetworkDataset>");
  // A junction source of no group, whose junctions would join nothing.
  WriteFile(
      project_.path() / "groups.xml",
      "<NetworkDataset name='N'>\n<Sources><EdgeSource name='Streets'/>\n<JunctionSource name='Stops' groups=' '/>"
      "</Sources></NetworkDataset>");
  // Streets copied into a file database under another name than the one that it reads.
  fs::create_directory(project_.path() / "named.lms");
  // The copy is a sound database under a file name that is not the expected data.gpkg, so only the
  // name can be at fault.
  fs::copy_file(project_.path() / "city.lms/data.gpkg", project_.path() / "named.lms/streets.gpkg");
  // A database that holds no tables, as GDAL leaves one whose query selected no streets, has no "main" yet.
  CreateWorkspace(project_ / "bare.lms");
  // A table beside the feature dataset, which a path through the feature dataset does not reach.
  OpenWorkspace(project_ / "city.lms")->CreateTable({L"Loose", {{L"Name", FieldType::kString}}});
  // A database of many feature datasets, of which a message names the first few.
  {
    const Ref<Workspace> many = CreateWorkspace(project_ / "many.lms");
    // Ten feature datasets, Part0 to Part9, pass the limit of the list in the message: it names
    // Part0 to Part7 and ends with "and 2 more".
    for (int i = 0; i < 10; ++i) many->CreateFeatureDataset(Format(L"Part{}", i), nullptr);
  }
  const struct {
    std::vector<std::string> arguments;
    // Status 1 means that a tool refused its input. Status 2 means that the command line itself
    // was not understood: a misspelt tool, parameter, option or setting, too many values, or no
    // arguments at all.
    int status;
    // A regular expression searched for in standard error. A leading ^ also requires the error to
    // be the first thing printed there.
    std::string pattern;
  } cases[] = {
      // A path that names nothing says which of its parts does not match.
      {{"BuildNetwork", "city.lms/main/Nothing"},
       1,
       "^ERROR 030033: in_network_dataset: .*\"city.lms/main\" has no network dataset \"Nothing\". It has "
       "\"Streets_ND\"."},
      {{"BuildNetwork", "city.lms/Nothing"}, 1, "^ERROR 030033: .*It has \"main/Streets_ND\"."},
      {{"UpgradeNetwork", "city.lms/mian/Streets_ND"},
       1,
       "^ERROR 030033: .*\"city.lms\" has no feature dataset \"mian\". It has \"main\"."},
      {{"DissolveNetwork", "cty.lms/main/Streets_ND", "city.lms/main"},
       1,
       "^ERROR 030033: .*there is no database \"cty.lms\"."},
      {{"BuildNetwork", "city.lms/main/Loose"},
       1,
       "^ERROR 030033: .*\"city.lms/main\" has no network dataset \"Loose\""},
      // The database is the one that the path leads to, whatever separators or ".." it takes on the way.
      {{"BuildNetwork", "city.lms/main/Nothing/"}, 1, "^ERROR 030033: .*\"city.lms/main\" has no network dataset"},
      {{"BuildNetwork", "./city.lms//mian/../main/Nothing"},
       1,
       "^ERROR 030033: .*\"city.lms/main\" has no network dataset \"Nothing\""},
      {{"BuildNetwork", "city.lms/main/Nothing/../Nowhere"},
       1,
       "^ERROR 030033: .*\"city.lms/main\" has no network dataset \"Nowhere\""},
      {{"BuildNetwork", "many.lms/Part/N"},
       1,
       "^ERROR 030033: .*\"many.lms\" has no feature dataset \"Part\". It has \"Part0\", .*\"Part7\" and 2 more.\n"},
      {{"BuildNetwork", "city.lms/main/Streets"}, 1, "^ERROR 030033: in_network_dataset: .*Give a network dataset"},
      {{"BuildNetwork", "city.lms/main/Nothing/.."}, 1, "^ERROR 030033: in_network_dataset: .*Give a network dataset"},
      {{"BuildNetwork"}, 1, "^ERROR 000735: in_network_dataset: "},
      {{"BuildNetwork", network, "force_full_build=FORCE_FUL_BUILD"},
       1,
       "^ERROR 000800: force_full_build: .*mean FORCE_FULL_BUILD"},
      {{"CreateNetworkDataset", "city.lms/main", "N", "Streets", "FLAT"}, 1, "^ERROR 000800: elevation_model: "},
      {{"CreateNetworkDataset", "city.lms/main", "N", "Streets", "Z_COORDINATES"},
       1,
       "^ERROR 030292: elevation_model: "},
      {{"CreateNetworkDataset", "city.lms/main", "N", "Streets", "z_coordinates"}, 1, "^ERROR 030291: .*Streets"},
      {{"CreateNetworkDataset", "city.lms/main", "N", "Streats"},
       1,
       "^ERROR 000800: source_feature_class_names: .*mean Streets"},
      {{"CreateNetworkDataset", "city.lms/main", "N", "Streets;Nothing"},
       1,
       "^ERROR 000800: source_feature_class_names: \"Nothing\" is not one of: "},
      {{"CreateNetworkDataset", "city.lms/main", "N", "Turns;Parks"}, 1, "^ERROR 030221"},
      {{"CreateNetworkDataset", "city.lms/main", "PARKS", "Streets"}, 1, "^ERROR 030376: out_name: "},
      {{"CreateNetworkDataset", "town.lms/main", "N", "Streets"}, 1, "^ERROR 030178: feature_dataset: "},
      {{"CreateNetworkDataset", "bare.lms/main", "N", "Streets"},
       1,
       "^ERROR 030178: feature_dataset: .*\"bare.lms\" has no feature dataset \"main\": its database holds no tables"},
      {{"CreateNetworkDatasetFromTemplate", "nothing.xml", "city.lms/main"},
       1,
       "^ERROR 030176: network_dataset_template: "},
      {{"CreateNetworkDatasetFromTemplate", "broken.xml", "city.lms/main"},
       1,
       "^ERROR 030177: network_dataset_template: .*Line [12]"},
      {{"CreateNetworkDatasetFromTemplate", "field.xml", "city.lms/main"}, 1, "^ERROR 030168.*Line 7.*Speed"},
      {{"CreateNetworkDatasetFromTemplate", "levels.xml", "city.lms/main"},
       1,
       "^ERROR 030177: network_dataset_template: .*\"Streets\" has fromElevation=\"ObjectID\".*elevation=\"fields\""},
      {{"CreateNetworkDatasetFromTemplate", "groups.xml", "city.lms/main"},
       1,
       "^ERROR 030177: network_dataset_template: .*Line 3.*groups=\" \": expected whole numbers"},
      {{"CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/main"}, 1, "^ERROR 030168.*already exists"},
      {{"CreateNetworkDatasetFromTemplate", "city.xml", "named.lms/main"},
       1,
       "^ERROR 030178: output_feature_dataset: .*the folder city.lms holds the database data.gpkg"},
      {{"CreateNetworkDatasetFromTemplate", "city.xml", "bare.lms/main"},
       1,
       "^ERROR 030178: output_feature_dataset: .*\"bare.lms\" has no feature dataset \"main\": its database holds no "
       "tables"},
      {{"CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/mian"},
       1,
       "^ERROR 030178: output_feature_dataset: .*\"city.lms\" has no feature dataset \"mian\". It has \"main\"."},
      {{"CreateTemplateFromNetworkDataset", network, "city.xml"},
       1,
       "^ERROR 000258: output_network_dataset_template: "},
      {{"CreateTemplateFromNetworkDataset", network, "city.xml/a.xml"}, 1, "^ERROR 030170: .*Not a directory"},
      {{"CreateTurnFeatureClass", "city.lms/main", "Parks"}, 1, "^ERROR 030072: out_feature_class_name: "},
      {{"CreateTurnFeatureClass", "city.lms/main", "Streets"},
       1,
       "^ERROR: out_feature_class_name: \"Streets\" is a source of the network \"Streets_ND\", which no output "
       "replaces"},
      {{"PopulateAlternateIDFields", network, "StabelID"}, 1, "^ERROR 030028: alternate_ID_field_name: "},
      {{"UpdateByAlternateIDFields", network, "Shape"}, 1, "^ERROR 030029: alternate_ID_field_name: "},
      {{"IncreaseMaximumEdges", "city.lms/Streets"}, 1, "in_turn_features: .*not a valid Turn Feature Class"},
      {{"IncreaseMaximumEdges", "city.lms/Trns", "5"}, 1, "^ERROR 000732: in_turn_features: "},
      {{"IncreaseMaximumEdges", "city.lms/Turns", "51"}, 1, "^ERROR 030068: maximum_edges: .*from 3 to 50"},
      {{"BuildNetwrk", network}, 2, "mean BuildNetwork"},
      {{"BuildNetwork", "in_netwrk_dataset=x"}, 2, "mean in_network_dataset"},
      {{"BuildNetwork", network, "more"}, 2, "more values than"},
      {{"--overwite", "BuildNetwork", network}, 2, "mean --overwrite"},
      {{"--env", "worksace=x", "BuildNetwork", network}, 2, "mean workspace"},
      {{}, 2, "Usage"},
  };
  // Taken after the preparations and compared once after the last case, so a change made by any of
  // the runs shows up.
  const auto before = project_.Fingerprint();
  for (const auto& [arguments, status, pattern] : cases) {
    const ProgramResult result = project_.Run(arguments);
    // EXPECT is used so that one failing case does not keep the rest from running.
    EXPECT_EQ(result.status, status) << result;
    EXPECT_THAT(result.err, ::testing::ContainsRegex(pattern));
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(project_.Fingerprint(), before);
}

// Interrupts a build that is held up by a lock and checks that the program reports the
// cancellation, ends by the signal and leaves the earlier build in force.
TEST_F(NetworkTools, CtrlCDuringABuildKeepsTheEarlierOne) {
  CreateAndBuild();
  const auto network = OpenNetworkDataset(project_ / "city.lms/main/Streets_ND");

  // The program waits for this lock, so the signal arrives before it has built anything.
  std::optional<SchemaLock> lock(network->GetWorkspace());
  RunningProgram build(project_.path(), {"BuildNetwork", "city.lms/main/Streets_ND"});
  // The signal must not be sent sooner: until a program has a handler in place, SIGINT ends it by
  // default, without the message expected below.
  build.AwaitInterruptHandler();
  kill(build.pid(), SIGINT);
  // Released only after the signal was sent, and before Wait. In the other order the build could
  // finish first, or the test could wait for a program that waits for this lock.
  lock.reset();

  const ProgramResult result = build.Wait();
  EXPECT_EQ(result.signal, SIGINT) << "as shells expect of an interrupted command";
  EXPECT_THAT(result.err, HasSubstr("Cancelled function"));
  // The dataset was opened before the interrupted run, so finding nothing to refresh shows that no
  // newer build took its place.
  EXPECT_FALSE(network->Refresh());
}

TEST_F(NetworkTools, CommandsOnOneNetworkAtOnceTakeTurns) {
  // A travel mode with a route index, which each build writes aside and puts in place once its build is in.
  WriteFile(project_.path() / "indexed.xml", R"(<NetworkDataset name="Streets_ND">
  <Sources><EdgeSource name="Streets" connectivity="endpoints"/></Sources>
  <Attributes><Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost></Attributes>
  <TravelModes><TravelMode name="Walk" type="WALK" impedance="Meters" distance="Meters" routeIndex="true"/></TravelModes>
</NetworkDataset>)");
  // Starts three copies of one command before waiting for the first, so that they run side by
  // side. The results come in the order of starting, not of finishing.
  const auto at_once = [&](const std::vector<std::string>& arguments) {
    RunningProgram programs[] = {
        {project_.path(), arguments}, {project_.path(), arguments}, {project_.path(), arguments}};
    std::vector<ProgramResult> results;
    for (RunningProgram& program : programs) results.push_back(program.Wait());
    return results;
  };
  // Which of the three comes first is left to chance, so the successes are counted and the others
  // must fail because the dataset exists.
  int created = 0;
  for (const ProgramResult& result : at_once({"CreateNetworkDatasetFromTemplate", "indexed.xml", "city.lms/main"})) {
    if (result.status == 0) {
      ++created;
      continue;
    }
    // As a create after the first one says.
    EXPECT_THAT(result.err, HasSubstr("The dataset \"Streets_ND\" already exists.")) << result;
  }
  EXPECT_EQ(created, 1);
  // Three rounds of three make nine builds of one network. From the second round on there is an
  // earlier build to replace from the start.
  for (int round = 0; round < 3; ++round) {
    for (const ProgramResult& result : at_once({"BuildNetwork", "city.lms/main/Streets_ND"})) {
      EXPECT_EQ(result.status, 0) << result;
      EXPECT_THAT(result.err, Not(HasSubstr("WARNING"))) << result;
    }
  }
  EXPECT_EQ(OpenNetworkDataset(project_ / "city.lms/main/Streets_ND")->ElementCount(ElementType::kEdge), 5);
  // Each build removes the one before it, and none is left half made.
  std::vector<std::string> builds;
  // Lists what lies beside the database. The test on the start of the name also passes over the
  // files that SQLite may keep next to it, such as data.gpkg-wal.
  for (const auto& entry : fs::directory_iterator(project_.path() / "city.lms")) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("data.gpkg")) builds.push_back(name);
  }
  // Exactly one file of each kind may remain after the nine builds. A leftover would add a third
  // name, and a build that removed its successor's files would leave too few.
  EXPECT_THAT(builds, testing::UnorderedElementsAre(testing::EndsWith(".graph"), testing::EndsWith(".hierarchy")));
  EXPECT_TRUE(fs::exists(project_.path() / "city.rix/Streets_ND.tix")) << "the route index of the last build";
}

TEST(Help, ListsToolsByToolsetAndParametersWithTheirKeywords) {
  const ProjectFolder project;
  EXPECT_THAT(project.Run({"tools"}).out, HasSubstr("Network Dataset\n  BuildNetwork "));
  // The tool is found although its name is given in lower case.
  EXPECT_THAT(project.Run({"help", "buildnetwork"}).out,
              HasSubstr("keywords: FORCE_FULL_BUILD | NO_FORCE_FULL_BUILD\n      default: NO_FORCE_FULL_BUILD"));
  EXPECT_EQ(project.Run({"BuildNetwork", "--help"}).out, project.Run({"help", "BuildNetwork"}).out);
  // An empty fingerprint shows that asking for help writes nothing into the project folder.
  EXPECT_THAT(project.Fingerprint(), ElementsAre());
}

}  // namespace
}  // namespace kovu::test
