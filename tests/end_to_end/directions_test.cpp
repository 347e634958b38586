#include <unistd.h>
#include <array>
#include <cstdlib>

#include <gmock/gmock.h>

#include "platform/framework/xml_document.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/program/program.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

/// Point classes of one place each, beside the network.
void AddPlaces(const TestNetwork& town, const std::vector<std::pair<const wchar_t*, Ref<Geometry>>>& places) {
  for (const auto& [name, point] : places) {
    const Field shape = MakeShapeField({GeometryType::kPoint, town->GetSpatialReference()});
    town.workspace()
        ->CreateTable({name, {shape, {L"Name", FieldType::kString}}})
        ->Insert({{L"Shape", point}, {L"Name", name}});
  }
}

/// "Home" and "Work" lie 250 m apart by road, which passes under a bridge 3 m high. The network's times in traffic,
/// "TravelTime", are those in free flow.
class DirectionsCommand : public ::testing::Test {
 protected:
  DirectionsCommand() {
    std::array<double, 24> free_flow;
    free_flow.fill(1);
    const TestNetwork town = Streets(R"(
        A---B---C
            |
            D---E)")
                                 .Name("ABC", L"High Street")
                                 .Name("BD", L"Mühle & Söhne Lane")
                                 .MaxHeight("BD", 3)
                                 .Traffic("ABC", free_flow)
                                 .Build(CreateWorkspace(project_ / "city.lms"));
    AddPlaces(town, {{L"Home", town.Point('A')}, {L"Work", town.Point("DE")}});
  }

  /// A layer solved from a stop named `name` at Home to Work.
  void SolveFromStopNamed(const wchar_t* name) {
    {
      const Ref<Table> home = OpenTable(project_ / "city.lms/Home");
      const Field shape = MakeShapeField({GeometryType::kPoint, home->GetSpatialReference()});
      const Ref<Table> odd =
          OpenWorkspace(project_ / "city.lms")->CreateTable({L"Odd", {shape, {L"Name", FieldType::kString}}});
      for (const Row& row : home->Search()) odd->Insert({{L"Shape", row.ShapeCopy()}, {L"Name", name}});
    }
    ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
    for (const char* stop : {"city.lms/Odd", "city.lms/Work"}) {
      ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
    }
    ASSERT_RUNS(project_, "Solve", "L");
  }

  std::string Report(const std::string& type, const std::string& file) const {
    const ProgramResult ran = project_.Run({"Directions", "L", type, "report", "Meters"});
    EXPECT_EQ(ran.status, 0) << ran;
    return ReadFile(project_.path() / file);
  }

  ProjectFolder project_;
};

TEST_F(DirectionsCommand, WritesTextXmlAndHtml) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_RUNS(project_, "Solve", "L");

  EXPECT_THAT(
      Report("TEXT", "report.txt"),
      AllOf(HasSubstr("1. Start at Home"), HasSubstr("Turn right onto Mühle & Söhne Lane (100.0 meters, 1 minute)"),
            ::testing::EndsWith("Total distance: 250.0 meters\n")));
  EXPECT_THAT(Report("HTML", "report.html"),
              AllOf(HasSubstr("<h1>Home - Work</h1>"), HasSubstr("Mühle &amp; Söhne Lane")));
  const XmlDocument xml = XmlDocument::ParseBytes(Report("XML", "report.xml"));
  EXPECT_EQ(xml.Root().SelectFirst(L"//*[@id='summary']").Attribute(L"distance"), L"250.000000");
  EXPECT_EQ(project_.Run({"Directions", "L", "XML", "report.xml"}).status, 1);

  ASSERT_RUNS(project_, "Directions", "L");
  EXPECT_TRUE(std::filesystem::exists(project_.path() / "L_Directions.xml"));

  // The type of the report decides the extension of a file given without it or with another, and the name as written
  // is told; a name that stays as given is not.
  const ProgramResult renamed = project_.Run({"Directions", "L", "out_directions_file=named.txt"});
  EXPECT_THAT(renamed.out, HasSubstr("out_directions_file=named.xml")) << renamed;
  EXPECT_TRUE(std::filesystem::exists(project_.path() / "named.xml"));
  const ProgramResult kept = project_.Run({"Directions", "L", "TEXT", "kept.txt"});
  EXPECT_THAT(kept.out, Not(HasSubstr("out_directions_file"))) << kept;

  // A folder alone takes the report of the default name.
  fs::create_directory(project_.path() / "reports");
  const ProgramResult in_folder = project_.Run({"Directions", "L", "TEXT", "reports/"});
  EXPECT_THAT(in_folder.out, HasSubstr("out_directions_file=reports/L_Directions.txt")) << in_folder;
  EXPECT_TRUE(fs::exists(project_.path() / "reports/L_Directions.txt"));
}

// A control character in a name, as another program's export may leave one, cannot be held by XML: the reports, which
// are all made from the directions in XML, show a stand-in for it rather than fail.
TEST_F(DirectionsCommand, ReportsAStopWhoseNameHoldsACharacterThatXmlCannotHold) {
  SolveFromStopNamed(L"Ho\x01me\vA");
  EXPECT_THAT(Report("TEXT", "report.txt"), HasSubstr("1. Start at Ho\uFFFDme\uFFFDA\n"));
  EXPECT_THAT(Report("HTML", "report.html"), HasSubstr("<h1>Ho\uFFFDme\uFFFDA - Work</h1>"));
  const XmlDocument xml = XmlDocument::ParseBytes(Report("XML", "report.xml"));
  EXPECT_EQ(xml.Root().SelectFirst(L"//*[@fromStop]").Attribute(L"fromStop"), L"Ho\uFFFDme\uFFFDA");
}

// The text report is read line by line, so a line break or a tab in a name is a blank there; the other reports keep it.
TEST_F(DirectionsCommand, ATextReportKeepsANameThatHoldsALineBreakOnItsLine) {
  SolveFromStopNamed(L"Ho\nme\r\nA\tB\u2028C");
  const std::string text = Report("TEXT", "report.txt");
  EXPECT_THAT(text,
              AllOf(::testing::StartsWith("Ho me  A B C - Work\n\n"), HasSubstr("\n  1. Start at Ho me  A B C\n")));
  const XmlDocument xml = XmlDocument::ParseBytes(Report("XML", "report.xml"));
  EXPECT_EQ(xml.Root().SelectFirst(L"//*[@fromStop]").Attribute(L"fromStop"), L"Ho\nme\r\nA\tB\u2028C");
}

TEST_F(DirectionsCommand, LaterRunsKeepTheTimesOfAnotherTimeAttribute) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_RUNS(project_, "Solve", "L");
  // The first run solves again for the new attribute; the next ones describe that solve, which the layer keeps.
  const std::vector<std::string> times{"time_attribute=TravelTime", "time_attribute=TravelTime",
                                       "report_time=REPORT_TIME"};
  for (size_t run = 0; run < times.size(); ++run) {
    SCOPED_TRACE(run);
    const std::string report = "report" + std::to_string(run);
    ASSERT_RUNS(project_, "Directions", "L", "TEXT", report, "Meters", times[run]);
    EXPECT_THAT(ReadFile(project_.path() / (report + ".txt")),
                AllOf(HasSubstr("Turn right onto Mühle & Söhne Lane (100.0 meters, 1 minute)"),
                      HasSubstr("Total time: 3 minutes")));
  }
}

TEST_F(DirectionsCommand, TellsOfTheRestrictionsThatTheSolveOnlyAvoided) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L",
              "travel_mode=Trucking Time");
  ASSERT_RUNS(project_, "UpdateAnalysisLayerAttributeParameter", "L", "Height", "Restriction Usage",
              "attribute_parameter_value=AVOID_HIGH");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_RUNS(project_, "Solve", "L");
  EXPECT_THAT(project_.Run({"export", "L/Direction Points"}).out,
              HasSubstr("This part of the route is restricted: Height"));
  // Without a solve of its own, the report describes the layer's last one, with the same usage of the restriction.
  EXPECT_THAT(Report("TEXT", "report.txt"), HasSubstr("This part of the route is restricted: Height"));
}

TEST_F(DirectionsCommand, TraversedFeaturesOfALayerSolvedByTheCopyAreCopiedLaterWithoutASolve) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L",
              "time_of_day=2026-06-01T08:00:00");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  // Every solve tells its start time; only the first run has to solve.
  for (const std::string run : {"1", "2", "3"}) {
    SCOPED_TRACE(run);
    const std::string output = "traversed" + run + ".lms";
    ASSERT_TRUE(CreateWorkspace(project_ / output));
    const ProgramResult copied =
        project_.Run({"CopyTraversedSourceFeatures", "L", output, "Edges", "Junctions", "Turns"});
    ASSERT_EQ(copied.status, 0) << copied;
    EXPECT_EQ(copied.err.find("Start time:") != std::string::npos, run == "1") << copied;
    EXPECT_EQ(OpenWorkspace(project_ / output)->OpenTable(L"Edges")->RowCount(), 3);
  }
}

TEST_F(DirectionsCommand, TraversedFeaturesAreNamedAsTheirLocationIs) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_TRUE(CreateWorkspace(project_ / "traversed.lms"));
  // A table cannot lie in a feature dataset: the turns of one go into its database.
  const std::pair<std::string, std::string> locations[] = {{"traversed.lms", "traversed.lms"},
                                                           {"city.lms/main", "city.lms"}};
  for (const auto& [location, database] : locations) {
    SCOPED_TRACE(location);
    const ProgramResult copied = project_.Run({"CopyTraversedSourceFeatures", "L", location, "E", "J", "T"});
    ASSERT_EQ(copied.status, 0) << copied;
    EXPECT_THAT(copied.out, AllOf(HasSubstr("edge_features=" + location + "/E\n"),
                                  HasSubstr("junction_features=" + location + "/J\n"),
                                  HasSubstr("turn_table=" + database + "/T\n")));
  }
  EXPECT_TRUE(OpenWorkspace(project_ / "city.lms")->FindTable(L"T"));
}

TEST_F(DirectionsCommand, AFleetIsTimedByItsScheduleOnly) {
  ASSERT_RUNS(project_, "MakeVehicleRoutingProblemAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L",
              "default_date=2026-06-01");
  ASSERT_RUNS(project_, "AddLocations", "L", "Depots", "city.lms/Home");
  ASSERT_RUNS(project_, "AddLocations", "L", "Orders", "city.lms/Work", "field_mappings=ServiceTime # 2");
  ASSERT_RUNS(project_, "AddLocations", "L", "Routes", "city.lms/Home",
              "field_mappings=Name # Van;StartDepotName # Home;EndDepotName # Home");
  ASSERT_RUNS(project_, "Solve", "L");
  // Another attribute would tell the drive alone, without the service time.
  const ProgramResult refused =
      project_.Run({"Directions", "L", "TEXT", "other", "Meters", "time_attribute=TravelTime"});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_THAT(Report("TEXT", "report.txt"), HasSubstr("Service time: 2 minutes"));
}

TEST_F(DirectionsCommand, SolvesAClosestFacilityLayerFirst) {
  ASSERT_RUNS(project_, "MakeClosestFacilityAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  ASSERT_RUNS(project_, "AddLocations", "L", "Incidents", "city.lms/Home");
  ASSERT_RUNS(project_, "AddLocations", "L", "Facilities", "city.lms/Work");
  EXPECT_THAT(Report("TEXT", "report.txt"),
              AllOf(HasSubstr("1. Start at Home"), ::testing::EndsWith("Total distance: 250.0 meters\n")));
}

TEST_F(DirectionsCommand, UsesTheLastSolveOfAProjectThatCannotBeWritten) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_RUNS(project_, "Solve", "L");
  const TemporaryFolder elsewhere;
  const fs::path report = elsewhere.path() / "report.txt";
  fs::permissions(elsewhere.path(), fs::perms::all);
  const auto set_all = [&](fs::perms folders, fs::perms files) {
    for (const auto& entry : fs::recursive_directory_iterator(project_.path()))
      fs::permissions(entry, entry.is_directory() ? folders : files);
    fs::permissions(project_.path(), folders);
  };
  set_all(fs::perms(0555), fs::perms(0444));
  const auto directions_as_nobody = [&] {
    constexpr uid_t kNobody = 65534;
    if (getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    // The temporary folder of the one who runs the tests may be theirs alone.
    setenv("TMPDIR", elsewhere.path().c_str(), 1);
    const ProgramResult ran = project_.Run({"Directions", "L", "TEXT", report.string(), "Meters"});
    std::cerr << ran;
    _exit(ran.status == 0 && ReadFile(report).ends_with("Total distance: 250.0 meters\n") ? 0 : 1);
  };
  EXPECT_EXIT(directions_as_nobody(), ::testing::ExitedWithCode(0), "");
  set_all(fs::perms(0755), fs::perms(0644));
}

// Runs at once on one layer each put the directions settings into it, so the first one saved changes it for the others.
// One that fails for that has written no report; one that says it succeeded has written it whole.
TEST_F(DirectionsCommand, RunsAtOnceOnOneLayerWriteTheirReportsOnlyWhenTheySucceed) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_RUNS(project_, "Solve", "L");
  RunningProgram runs[] = {
      {project_.path(), {"Directions", "L", "TEXT", "at_once0.txt"}},
      {project_.path(), {"Directions", "L", "TEXT", "at_once1.txt"}},
      {project_.path(), {"Directions", "L", "TEXT", "at_once2.txt"}},
      {project_.path(), {"Directions", "L", "TEXT", "at_once3.txt"}},
  };
  int succeeded = 0;
  for (size_t run = 0; run < std::size(runs); ++run) {
    const ProgramResult result = runs[run].Wait();
    const fs::path report = project_.path() / ("at_once" + std::to_string(run) + ".txt");
    if (result.status == 0) {
      ++succeeded;
      EXPECT_THAT(ReadFile(report), ::testing::EndsWith("Total distance: 250.0 meters\n")) << result;
    } else {
      EXPECT_EQ(result.status, 1) << result;
      EXPECT_THAT(result.err, HasSubstr("was changed by another command while this one ran")) << result;
      EXPECT_FALSE(fs::exists(report)) << result;
    }
  }
  EXPECT_GE(succeeded, 1);
  // A run that failed so is run again as it was, without --overwrite.
  ASSERT_RUNS(project_, "Directions", "L", "TEXT", "again.txt");
}

// A report that cannot be written fails the run, which then keeps nothing, not even the settings that it put into the
// layer.
TEST_F(DirectionsCommand, ARunWhoseReportCannotBeWrittenLeavesTheProjectAsItWas) {
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
  for (const char* stop : {"city.lms/Home", "city.lms/Work"}) ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  ASSERT_RUNS(project_, "Solve", "L");
  WriteFile(project_.path() / "broken.xsl", "<xsl:stylesheet");
  const auto before = project_.Fingerprint();
  const ProgramResult failed =
      project_.Run({"Directions", "L", "TEXT", "failed.txt", "Kilometers", "stylesheet=broken.xsl"});
  EXPECT_EQ(failed.status, 1) << failed;
  EXPECT_EQ(project_.Fingerprint(), before) << failed;
  // The same run with a sound style sheet changes the layer.
  ASSERT_RUNS(project_, "Directions", "L", "TEXT", "written.txt", "Kilometers");
  EXPECT_NE(project_.Fingerprint(), before);
}

/// A town whose signpost streets have integer positions, on which every run of the directions fails.
class DirectionsFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // A table read from text may well take positions of 0 and 1 for integers.
    const TestNetwork town =
        Streets("A---B---C")
            .Adapt([](NetworkSchema& schema, Workspace& tables) {
              std::vector<Field> signs{MakeShapeField({GeometryType::kPolyline})};
              for (const wchar_t* name :
                   {L"ExitName", L"Branch0", L"Branch0Dir", L"Branch0Lng", L"Toward0", L"Toward0Lng"})
                signs.push_back({name, FieldType::kString});
              tables.CreateTable({L"Signs", signs});
              std::vector<Field> streets;
              for (const wchar_t* name :
                   {L"SignpostID", L"Sequence", L"EdgeFCID", L"EdgeFID", L"EdgeFrmPos", L"EdgeToPos"})
                streets.push_back({name, FieldType::kInteger});
              tables.CreateTable({L"SignStreets", streets});
              schema.directions->signpost_class = L"Signs";
              schema.directions->signpost_streets_table = L"SignStreets";
            })
            .Build(CreateWorkspace(project_ / "city.lms"));
    AddPlaces(town, {{L"Home", town.Point('A')}, {L"Work", town.Point('C')}});
    ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND", "layer_name=L");
    for (const char* stop : {"city.lms/Home", "city.lms/Work"})
      ASSERT_RUNS(project_, "AddLocations", "L", "Stops", stop);
  }

  ProjectFolder project_;
};

TEST_F(DirectionsFailure, LeavesTheSolvedRoutesWithoutDirections) {
  // Only the errors of the solve itself are warnings under CONTINUE.
  for (const char* on_error : {"TERMINATE", "CONTINUE"}) {
    const ProgramResult solved = project_.Run({"Solve", "L", std::string("terminate_on_solve_error=") + on_error});
    EXPECT_EQ(solved.status, 1) << solved;
    EXPECT_THAT(solved.err, AllOf(HasSubstr("ERROR: Invalid type for field EdgeFrmPos in source SignStreets."),
                                  HasSubstr("ERROR 030192: Directions could not be generated.")));
    const ProgramResult routes = project_.Run({"export", "L/Routes"});
    EXPECT_THAT(routes.out, HasSubstr("Home - Work")) << routes;
    const ProgramResult points = project_.Run({"export", "L/Direction Points"});
    EXPECT_EQ(points.status, 0) << points;
    EXPECT_EQ(std::ranges::count(points.out, '\n'), 1) << points;
  }
}

TEST_F(DirectionsFailure, DoesNotFailTheCopyOfTraversedFeatures) {
  ASSERT_TRUE(CreateWorkspace(project_ / "traversed.lms"));
  const ProgramResult copied = project_.Run({"CopyTraversedSourceFeatures", "L", "traversed.lms"});
  EXPECT_EQ(copied.status, 0) << copied;
  EXPECT_THAT(copied.err, AllOf(HasSubstr("WARNING: Invalid type for field EdgeFrmPos in source SignStreets."),
                                ::testing::Not(HasSubstr("ERROR"))));
  EXPECT_EQ(OpenWorkspace(project_ / "traversed.lms")->OpenTable(L"Edges")->RowCount(), 2);
  EXPECT_THAT(project_.Run({"export", "L/Routes"}).out, HasSubstr("Home - Work"));
}

}  // namespace
}  // namespace kovu::test
