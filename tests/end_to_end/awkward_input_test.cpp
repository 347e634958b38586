// Input that real data has and examples do not gives the right result or a clear message.

#include <cstdlib>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/store/table.h"
#include "tests/end_to_end/town_folder.h"
#include "tests/support/basics/private_settings.h"

namespace kovu::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

// One solver under test. `name` completes the tool's name, as in "MakeRouteAnalysisLayer", and
// names the test; `inputs` are the sublayers that Load fills, `output` is the one whose rows
// SolvedTotal adds up, and `option` goes to the tool as it stands.
struct Kind {
  std::string name;
  std::vector<std::string> inputs;
  std::string output;
  std::string option;
};

// Runs each test once per Kind, in a project whose network is already built. A test usually calls
// Load, which makes the layer and fills its inputs, and then Solve for the raw result or
// SolvedTotal for a number that it can compare between loads.
class AwkwardInput : public TownFolder, public testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    TownFolder::SetUp();
    ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
    // Tests index stops_[0] and stops_[1], so the town must hold both of these names.
    for (const Row& stop : OpenTable(project_ / "town.lms/Stops")->Search({.where = L"Name IN ('Depot', 'School')"})) {
      stops_.push_back(stop.ShapeCopy());
    }
    reference_ = stops_.front()->GetSpatialReference();
  }

  ProgramResult MakeLayer() const {
    // Load may run several times in one test under the same layer name, which --overwrite permits.
    // The result is returned unchecked, since some tests look at what the tool prints.
    return project_.Run({"--overwrite", "Make" + GetParam().name + "AnalysisLayer", kNetwork, "layer_name=" + layer_,
                         GetParam().option});
  }

  /// Makes the layer anew and gives each of its inputs these points.
  void Load(const std::vector<Ref<Geometry>>& shapes, Ref<SpatialReference> reference,
            const std::wstring& name = L"P") {
    // The count gives each load a file of its own, points1.gpkg and then points2.gpkg, so a second
    // load never meets the table of the first.
    const std::string table = fmt::format("points{}.gpkg/Points", ++table_count_);
    {
      // The block ends the life of this handle before the program is run on the table.
      const auto points =
          CreateTable(project_ / table,
                      {.fields = {MakeShapeField({GeometryType::kPoint, reference}), {L"Name", FieldType::kString}}});
      // A null shape is stored as a Null value, so its row exists without a geometry.
      for (const Ref<Geometry>& shape : shapes)
        points->Insert({{L"Shape", shape ? Variant(shape) : Variant::Null()}, {L"Name", name}});
    }
    ASSERT_EQ(MakeLayer().status, 0);
    // All inputs get the same table: two points become two facilities and also two incidents.
    for (const std::string& input : GetParam().inputs) ASSERT_RUNS(project_, "AddLocations", layer_, input, table);
  }

  ProgramResult Solve() const { return project_.Run({"Solve", layer_}); }

  /// The seconds of all output rows together.
  long SolvedTotal() const {
    // Failures are recorded with EXPECT, because ASSERT cannot be used in a function that returns
    // a value.
    const ProgramResult solved = Solve();
    EXPECT_EQ(solved.status, 0) << solved;
    const ProgramResult drawn = project_.Run({"draw", layer_, "picture.png"});
    EXPECT_EQ(drawn.status, 0) << drawn;
    // Splitting at each comma ignores CSV quotes, so a name with a comma ahead of the time column
    // would shift it, and a line break would cut the row in two.
    const auto rows = Split(Trim(FromUtf8(Export(layer_ + "/" + GetParam().output))), L'\n');
    const auto fields = Split(rows.front(), L',');
    // If the column is missing, this is the number of header fields, and at() below throws rather
    // than reading another column.
    const size_t minutes = std::ranges::find(fields, L"Total_TravelTime") - fields.begin();
    long total = 0;
    // The header row is dropped. Each row is turned from minutes to whole seconds before it is
    // added, so 1.5 counts as 90 and tiny differences in the fractions seldom matter.
    for (const std::wstring& row : rows | std::views::drop(1))
      total += std::lround(60 * std::stod(Split(row, L',').at(minutes)));
    // Two solves that both found nothing would otherwise compare as equal.
    EXPECT_GT(total, 0);
    return total;
  }

  std::string layer_ = "L";
  std::vector<Ref<Geometry>> stops_;
  Ref<SpatialReference> reference_;
  int table_count_ = 0;
};

TEST_P(AwkwardInput, AnEmptyTableIsLoadedAndItsSolveSaysWhatIsMissing) {
  Load({}, reference_);
  const ProgramResult solved = Solve();
  EXPECT_EQ(solved.status, 1);
  // The alternation splits the whole pattern, so either side is enough. For Route the left one
  // accepts "valid", then a quote followed by Stops or L_Stops; the right one is a sentence about
  // Stops.
  EXPECT_THAT(solved.err,
              ContainsRegex("valid .*\"(L_)?" + GetParam().inputs.front() + "|Stops. does not contain valid"));
  // After the failed solve the output must still be there to export and the layer to draw.
  ASSERT_RUNS(project_, "export", "L/" + GetParam().output, "empty.geojson");
  ASSERT_RUNS(project_, "draw", "L", "empty.png");
}

TEST_P(AwkwardInput, ShapesThatAreNowhereOrInAnotherSystemDoNotChangeTheAnswer) {
  Load(stops_, reference_);
  const long expected = SolvedTotal();

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Four unusable points stand between the two good ones: no shape, an empty point, one that is
  // not a number and one far out of range. The total must be that of the good two alone.
  Load({stops_[0], nullptr, Make<Geometry>(GeometryType::kPoint), MakePoint({nan, nan}), MakePoint({1e300, 5}),
        stops_[1]},
       reference_);
  EXPECT_EQ(SolvedTotal(), expected);
  // Six rows were loaded and the header adds one line, which makes 7.
  EXPECT_EQ(std::ranges::count(Export("L/" + GetParam().inputs.front()), '\n'), 7) << "no row is lost";

  // The table now declares WGS 84 while the shapes are those read from the town, so the total
  // holds only if their places survive the change of system.
  Load(stops_, SpatialReference::Wgs84());
  EXPECT_EQ(SolvedTotal(), expected);

  // Building the points from bare positions drops their reference, and the table declares none
  // either.
  Load({MakePoint(stops_[0]->Position()), MakePoint(stops_[1]->Position())}, nullptr);
  EXPECT_EQ(SolvedTotal(), expected) << "coordinates in an unknown system are taken as they are";
}

TEST_P(AwkwardInput, NamesMayHoldQuotesAndAnyCharacter) {
  // The four bytes at the end are the UTF-8 form of U+1F697, the character that the stop names
  // below spell as \U0001F697.
  layer_ = "O'Neil's \"best\" \xF0\x9F\x9A\x97";
  Load(stops_, reference_, L"'); DROP TABLE x; -- \"<&>\" \U0001F697");
  SolvedTotal();
  // CSV doubles a quote inside a quoted value, hence the pairs around <&>.
  EXPECT_THAT(Export(layer_ + "/" + GetParam().output), HasSubstr("'); DROP TABLE x; -- \"\"<&>\"\" \xF0\x9F\x9A\x97"));
  // Only the kinds whose output is Routes go on to the directions report.
  if (GetParam().output == "Lines") return;
  ASSERT_RUNS(project_, "Directions", layer_, "HTML", "report.html", "Kilometers");
  EXPECT_THAT(ReadFile(project_.path() / "report.html"), HasSubstr("&lt;&amp;&gt;"));
}

TEST_P(AwkwardInput, ALineBreakInAValueCannotPrintALineOfItsOwn) {
  // Printed raw, this name would add a line that reads like a result of the tool, and its escape
  // sequence would clear a terminal.
  layer_ = "X\nsolve_succeeded=true\x1b[2J";
  const ProgramResult made = MakeLayer();
  EXPECT_EQ(made.status, 0) << made;
  EXPECT_THAT(made.out, HasSubstr("=X\\nsolve_succeeded=true\\u001B[2J\n"));
  EXPECT_THAT(made.out, testing::Not(ContainsRegex("(^|\n)solve_succeeded")));
  EXPECT_EQ(std::ranges::count(made.out, '\x1b'), 0);
}

TEST_P(AwkwardInput, ASettingsFileThatCannotBeReadIsNamedAndLeftOut) {
  const std::filesystem::path settings = project_.path() / "settings.json";
  WriteFile(settings, "{\"Software\": oops");
  const char* before = std::getenv("TRAVEXOR_SETTINGS");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards `before`
  // only tells whether the variable was set.
  const std::string kept = before ? before : "";
  setenv("TRAVEXOR_SETTINGS", settings.c_str(), 1);
  const ProgramResult made = MakeLayer();
  // Restored ahead of the checks, so that later tests in this process do not inherit the broken
  // file.
  before ? setenv("TRAVEXOR_SETTINGS", kept.c_str(), 1) : unsetenv("TRAVEXOR_SETTINGS");
  EXPECT_EQ(made.status, 0) << made;
  EXPECT_THAT(made.err, HasSubstr("WARNING: The settings in \"" + settings.string() + "\" are not used. Invalid JSON"));
}

TEST_P(AwkwardInput, ASettingThatIsNoNumberIsNamedOnceTheSolveHasReadIt) {
  const PrivateSettings settings;
  WriteFile(settings.path(), R"({"Software": {"KOVU": {"Travexor": {"ReturnPerformanceMetrics": "often", )"
                             R"("SleepTime": "soon"}}}})");
  // Counts how often the full warning occurs, so that a repeated warning fails the test as a
  // missing one does.
  const auto times_told = [](const std::string& err, std::string_view name, std::string_view value) {
    const std::string warning = fmt::format(R"(WARNING: The setting "Software\KOVU\Travexor\{}" is "{}", which is )"
                                            R"(no whole number of 32 bits, and is not used.)",
                                            name, value);
    int times = 0;
    for (size_t at = err.find(warning); at != std::string::npos; at = err.find(warning, at + 1)) ++times;
    return times;
  };
  Load(stops_, reference_);
  const ProgramResult solved = Solve();
  EXPECT_EQ(solved.status, 0) << solved;
  EXPECT_EQ(times_told(solved.err, "ReturnPerformanceMetrics", "often"), 1) << solved;
  EXPECT_EQ(times_told(solved.err, "SleepTime", "soon"), 1) << solved;
  // A solve that fails still tells of what it has read.
  Load({}, reference_);
  const ProgramResult failed = Solve();
  EXPECT_EQ(failed.status, 1) << failed;
  EXPECT_EQ(times_told(failed.err, "SleepTime", "soon"), 1) << failed;
}

TEST_P(AwkwardInput, SearchLogsThatCannotBeOpenedAreToldOfOnceAndTheClassicSolveGoesOn) {
  const PrivateSettings settings;
  // A plain file serves as the log folder. Opening a path beneath it fails with "Not a directory"
  // whatever the user's rights, even for root.
  const std::filesystem::path file = project_.path() / "a file";
  WriteFile(file, "not a folder");
  WriteFile(settings.path(), R"({"Software": {"KOVU": {"Travexor": {"ODCostMatrix": {"MultiAStarAlgo": )"
                             R"({"WriteLogs": 1, "LogFolder": ")" +
                                 file.string() + R"(/"}}}}}})");
  Load(stops_, reference_);
  // The override selects the classic solve, the one expected to give this warning and still
  // succeed.
  const ProgramResult solved = project_.Run({"Solve", layer_, R"(overrides={"UseRuntime":false})"});
  EXPECT_EQ(solved.status, 0) << solved;
  const std::string warning = "WARNING: The search logs that WriteLogs asks for are not written, since the file \"" +
                              (file / "MultiAStarDetails.txt").string() + "\" cannot be opened: Not a directory.\n";
  const size_t at = solved.err.find(warning);
  EXPECT_NE(at, std::string::npos) << solved;
  EXPECT_EQ(solved.err.find(warning, at + 1), std::string::npos) << solved;
}

TEST_P(AwkwardInput, AStaleNetworkServesItsLastBuildAndAnUnbuiltOneSaysSo) {
  Load(stops_, reference_);
  const long expected = SolvedTotal();
  // A street added after the build makes the network stale without building it again.
  OpenTable(project_ / "town.lms/Streets")->CreateRow();
  EXPECT_EQ(SolvedTotal(), expected);

  // The layer is not made anew from here on: the same one must report the missing network, then
  // the unbuilt one, and work again once the network is back under its old name.
  OpenDataset(project_ / kNetwork)->Delete();
  const ProgramResult without_network = Solve();
  EXPECT_EQ(without_network.status, 1);
  EXPECT_THAT(without_network.err, ContainsRegex("network"));

  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", TRAVEXOR_TOWN_TEMPLATE, "town.lms/main");
  const ProgramResult unbuilt = Solve();
  EXPECT_EQ(unbuilt.status, 1);
  EXPECT_THAT(unbuilt.err, ContainsRegex("[Bb]uil[dt]"));

  ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
  // The added row is still in Streets and is part of this build, yet must not change the total.
  EXPECT_EQ(SolvedTotal(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, AwkwardInput,
    testing::Values(Kind{"Route", {"Stops"}, "Routes", "sequence=FIND_BEST_ORDER"},
                    Kind{"ClosestFacility", {"Facilities", "Incidents"}, "Routes", "number_of_facilities_to_find=2"},
                    Kind{"ODCostMatrix", {"Origins", "Destinations"}, "Lines", "line_shape=STRAIGHT_LINES"}),
    [](const auto& kind) { return kind.param.name; });

// Paths are carried as text, so a folder or a value whose name is not UTF-8, as one in Latin-1, is refused as such,
// rather than taken for another that does not exist.
TEST(AwkwardNames, ThoseThatAreNotUtf8AreRefusedAsSuch) {
  const ProjectFolder folder;
  // In UTF-8 the byte E9 opens a sequence of three, so at the end of a name it is invalid.
  const std::filesystem::path latin = folder.path() / "caf\xe9";
  std::filesystem::create_directory(latin);
  // Started directly, since the folder to run in is the badly named one and not the project's own.
  // It fails with status 1, while a bad word in the command gives 2.
  const ProgramResult in_folder = RunningProgram(latin, {"export", "Trip/Stops"}).Wait();
  EXPECT_EQ(in_folder.status, 1) << in_folder;
  EXPECT_THAT(in_folder.err, HasSubstr("cannot be used: its name is not UTF-8."));
  // The refusal names the word and never repeats it, since it may be a password.
  const struct {
    // Words count from 1 with the command itself as the first, so the password after "analyst" is
    // word 4. A value given by name is told by that name instead.
    std::vector<std::string> words;
    std::string named;
  } kWords[] = {
      {{"export", "caf\xe9/Stops"}, "Word 2 of the command"},
      {{"UpdateTrafficData", "Navteq", "analyst", "p\xe4sswort", "North"}, "Word 4 of the command"},
      {{"UpdateTrafficData", "password=p\xe4sswort"}, "The value of password"},
      {{"--project=caf\xe9", "export", "Trip/Stops"}, "The value of --project"},
  };
  for (const auto& [words, named] : kWords) {
    const ProgramResult given = folder.Run(words);
    EXPECT_EQ(given.status, 2) << given;
    EXPECT_THAT(given.err, HasSubstr(named + " is not UTF-8, as names and values must be.")) << given;
    // Neither the rest of the word nor the letter that stands in for its byte.
    EXPECT_THAT(given.err, testing::Not(testing::AnyOf(HasSubstr("sswort"), HasSubstr("\uFFFD")))) << given;
  }
}

}  // namespace
}  // namespace kovu::test
