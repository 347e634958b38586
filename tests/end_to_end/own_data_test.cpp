// What an analyst meets on data of their own: results that would be wrong say so, and exports open elsewhere.

#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/framework/text.h"
#include "tests/end_to_end/small_city.h"
#include "tests/end_to_end/town_folder.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

/// Runs a shell command in `folder`; its output, or a failure that shows it.
std::string Shell(const fs::path& folder, const std::string& command) {
  // One log per folder, written afresh by each call, so the returned text belongs to this command
  // alone. Standard error goes into it too, which lets a failed command show its own message.
  const std::string log = (folder / "shell.log").string();
  // The parentheses put a whole pipeline or `&&` chain under the one redirection, and `&&` after
  // `cd` keeps the command from running elsewhere if the folder is missing. The status is that of
  // the last command in a pipeline, so a `grep` at its end that finds nothing counts as a failure.
  const int status = std::system(fmt::format("cd '{}' && ({}) >'{}' 2>&1", folder.string(), command, log).c_str());
  const std::string output = ReadFile(log);
  // Not an ASSERT, which returns without a value and so does not compile in a function that
  // returns a string. The test goes on with whatever output there is.
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

// Every test starts from a built network and a layer "Trip" that holds the town's eight stops and
// one solved route. Tests that need a project without any layer use TownFolder itself.
class SolvedRoute : public TownFolder {
 protected:
  /// Of the layer's only route.
  double TotalMeters(const std::string& layer) const {
    // The first line of the export is the header and the second is the route. A layer that was
    // never solved has no second line, and `at(1)` below throws.
    const std::vector<std::wstring> lines = Split(Trim(FromUtf8(Export(layer + "/Routes"))), L'\n');
    const std::vector<std::wstring> header = Split(lines.at(0), L',');
    // If the column is missing, `find` gives the end, so `column` equals the size of the header.
    // The index below is then one past the last cell, and `at` throws rather than reading another
    // value.
    const auto column = std::ranges::find(header, L"Total_Meters") - header.begin();
    const std::vector<std::wstring> cells = Split(lines.at(1), L',');
    // Counted from the end, because splitting at each comma also splits a quoted name that holds
    // one. With 5 header fields, the column at 3 and one comma in the name there are 6 cells, and
    // 6 - 5 + 3 = 4 is the right one. This holds as long as such names stand before the column.
    return std::stod(cells.at(cells.size() - header.size() + column));
  }

  void SetUp() override {
    // The base comes first, because it provides the project and the town that the commands below
    // work on.
    TownFolder::SetUp();
    // Each command needs the result of the one before: the layer needs the network, the stops need
    // the layer, and the solve needs the stops.
    ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
    ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=Trip");
    ASSERT_RUNS(project_, "AddLocations", "Trip", "Stops", "town.lms/Stops");
    ASSERT_RUNS(project_, "Solve", "Trip");
  }
};

using NetworkInParts = SmallCity;

TEST_F(NetworkInParts, TheBuildWarnsOfPartsThatNoRoadJoins) {
  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/main");
  // The control: the five streets of the city hang together, so the same command must stay silent
  // here for the warning below to mean anything.
  const ProgramResult whole = project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"});
  EXPECT_EQ(whole.status, 0) << whole;
  EXPECT_THAT(whole.err, Not(HasSubstr("connected parts")));

  // Two streets of their own, a kilometre north of the five that follow one another.
  const Ref<Table> streets = OpenTable(project_ / "city.lms/Streets");
  // The two pieces run from 0 to 0.001 and from 0.001 to 0.002 degrees, so they share an end and
  // form one part between them. That makes 2 parts and 5 + 2 = 7 edges, of which the larger part
  // holds 5.
  for (const int i : {0, 1}) {
    streets->Insert(
        {{L"Shape", MakePolyline({{i * 0.001, 0.01}, {(i + 1) * 0.001, 0.01}}, SpatialReference::Wgs84())}});
  }
  const ProgramResult split = project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"});
  // Separate parts are a warning and not an error, since a network of islands can be meant that
  // way.
  EXPECT_EQ(split.status, 0) << split;
  EXPECT_THAT(split.err, HasSubstr("WARNING 030378: 2 connected parts; the largest holds 5 of 7 edges."));

  // Streets that GDAL brought over from an empty layer, or through a filter that let nothing pass.
  streets->DeleteAllRows();
  // Without edges there are no parts to count, so this case has a warning of its own, and the
  // build still succeeds.
  const ProgramResult empty = project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"});
  EXPECT_EQ(empty.status, 0) << empty;
  EXPECT_THAT(empty.err, HasSubstr("WARNING 030383: The network has no edges"));
}

TEST_F(NetworkInParts, TheBuildWarnsOfACostThatNoEdgeCanBeTravelledAt) {
  // Speeds that GDAL brought in as texts: each feature is listed, and the network is built all the same.
  const Ref<Table> streets = OpenTable(project_ / "city.lms/Streets");
  streets->AddField({L"Kmh", FieldType::kString});
  // The five streets have the ObjectIDs 1 to 5. Every one of them gets the text, because the
  // warning is about a cost at which no edge at all can be travelled.
  for (int64_t id = 1; id <= 5; ++id) {
    const Ref<Row> street = streets->GetRow(id);
    street->Set(L"Kmh", L"50");
    street->Store();
  }
  std::string xml = ReadFile(project_.path() / "city.xml");
  // Must match the template character for character. If it does not, `find` gives `npos` and
  // `replace` throws, so the test cannot go on with an unchanged template.
  const std::string meters = R"(<Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost>)";
  // The new cost stands beside "Meters", which stays usable. The factor turns metres and km/h into
  // minutes: 1000 m at 50 km/h is 0.06 * 1000 / 50 = 1.2 minutes. With the speed as text the
  // expression yields no such number.
  xml.replace(
      xml.find(meters), meters.size(),
      meters + R"(<Cost name="Minutes" units="Minutes"><Field source="Streets">0.06 * !Shape! / !Kmh!</Field></Cost>)");
  WriteFile(project_.path() / "city.xml", xml);
  // The template is read here, so it has to be changed before this call.
  ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", "city.xml", "city.lms/main");
  const ProgramResult built = project_.Run({"BuildNetwork", "city.lms/main/Streets_ND"});
  EXPECT_EQ(built.status, 0) << built;
  EXPECT_THAT(built.err, HasSubstr("WARNING 030385: No edge can be travelled at the cost \"Minutes\""));
  // The warning goes by cost: "Meters" can be computed for the same edges and must not be named.
  EXPECT_THAT(built.err, Not(HasSubstr("\"Meters\"")));
  EXPECT_THAT(built.err, HasSubstr("WARNING 030116"));
}

// A change to the streets made by a program that knows nothing of the network built on them.
struct OutsideEdit {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
  // no two cases may share it.
  std::string name;
  // Runs in the project folder through the shell, so its paths are relative to that folder.
  std::string command;
};

// SolvedRoute is a plain fixture, so the parameter comes in through the interface class rather
// than through TestWithParam.
class EditedByGdal : public SolvedRoute, public testing::WithParamInterface<OutsideEdit> {};

TEST_P(EditedByGdal, EverySolveSaysThatTheNetworkIsOutOfDate) {
  // Shows that the warning is absent before the edit, so that its presence afterwards comes from
  // the edit.
  const ProgramResult fresh = project_.Run({"Solve", "Trip"});
  EXPECT_THAT(fresh.err, Not(HasSubstr("030344"))) << fresh;

  Shell(project_.path(), GetParam().command);
  // Solving twice shows that the first warning does not mark the edit as seen. Only the rebuild
  // below ends it.
  for (int solve = 0; solve < 2; ++solve) {
    const ProgramResult stale = project_.Run({"Solve", "Trip"});
    EXPECT_THAT(stale.err, HasSubstr("WARNING 030344")) << stale;
  }
  // The build reads the streets as they now are, which makes the network current again.
  ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
  EXPECT_THAT(project_.Run({"Solve", "Trip"}).err, Not(HasSubstr("030344")));
}

// One case removes a row, one changes an attribute and leaves the shape alone, and one drops the
// table and writes it anew from a copy of its own rows. In the last case the streets look the same
// as before, yet the network still counts as out of date.
INSTANTIATE_TEST_SUITE_P(
    Commands, EditedByGdal,
    testing::Values(OutsideEdit{"Delete", "ogrinfo -q town.lms/data.gpkg -sql \"DELETE FROM Streets WHERE rowid = 3\""},
                    OutsideEdit{
                        "Update",
                        "ogrinfo -q town.lms/data.gpkg -sql \"UPDATE Streets SET Name = 'Other' WHERE rowid = 5\""},
                    OutsideEdit{"Overwrite",
                                "ogr2ogr -f GPKG streets.gpkg town.lms/data.gpkg Streets && "
                                "ogr2ogr -overwrite town.lms/data.gpkg streets.gpkg Streets -nln Streets"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SolvedRoute, ExportWritesTheFormatOfTheExtensionAndRefusesOthers) {
  // Several sublayers go into one GeoPackage: an export adds its table and keeps those already
  // there.
  ASSERT_RUNS(project_, "export", "Trip/Routes", "trip.gpkg");
  ASSERT_RUNS(project_, "export", "Trip/Stops", "trip.gpkg");
  // The same export again must replace the table and not append to it. The count below would
  // otherwise be 16 instead of 8.
  ASSERT_RUNS(project_, "export", "Trip/Stops", "trip.gpkg");
  // The space in the sublayer's name is left out of the table's name, which is why DirectionPoints
  // is looked for below.
  ASSERT_RUNS(project_, "export", "Trip/Direction Points", "trip.gpkg");
  ASSERT_RUNS(project_, "export", "Trip/Routes", "trip.geojson");
  ASSERT_RUNS(project_, "export", "Trip/Routes", "trip.csv");

  // GDAL's own validator ends with a failure status on a file that breaks the GeoPackage rules,
  // and Shell turns that into a test failure.
  Shell(project_.path(), "/usr/bin/python3 -m osgeo_utils.samples.validate_gpkg trip.gpkg");
  const std::string layers = Shell(project_.path(), "ogrinfo -q trip.gpkg");
  EXPECT_THAT(layers, ContainsRegex("Routes \\(Measured Multi Line String\\)"));
  EXPECT_THAT(layers, ContainsRegex("Stops \\(Point\\)"));
  EXPECT_THAT(layers, ContainsRegex("DirectionPoints \\(Measured Point\\)"));
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -q -sql 'SELECT COUNT(*) AS n FROM Stops' trip.gpkg"),
              HasSubstr("n (Integer) = 8"));
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -q -ro trip.geojson"), HasSubstr("(Multi Line String)"));
  // The CSV file holds byte for byte what Export returns for the same sublayer.
  EXPECT_EQ(ReadFile(project_.path() / "trip.csv"), Export("Trip/Routes"));

  // An unknown extension is a wrong call, with status 2. Commands that are well formed but refused
  // because of what they would touch end with status 1 in the tests below.
  const ProgramResult text = project_.Run({"export", "Trip/Routes", "trip.txt"});
  EXPECT_EQ(text.status, 2);
  EXPECT_THAT(text.err, HasSubstr("must end in .csv, .geojson or .gpkg"));
  // The refusal comes before the file is opened, so not even an empty one is left behind.
  EXPECT_FALSE(fs::exists(project_.path() / "trip.txt"));

  // Naming the layer without a sublayer gets the list of those it has, quoted so that a name with
  // a space can be copied as it stands.
  const ProgramResult choices = project_.Run({"export", "Trip"});
  EXPECT_THAT(choices.err, HasSubstr("\"Trip/Direction Points\", \"Trip/Direction Lines\""));
  const ProgramResult misspelt = project_.Run({"export", "Trip/Directions Points"});
  EXPECT_EQ(misspelt.status, 2) << misspelt;
  EXPECT_THAT(misspelt.err, HasSubstr("\"Trip/Routes\""));
  EXPECT_THAT(misspelt.err, HasSubstr("\"Trip/Direction Points\", \"Trip/Direction Lines\""));

  // A mistyped --project is named as such, not taken for a project with no layers; nothing is made there.
  using Command = std::vector<std::string>;
  // Both ways of giving the option, as two words and with "=", and both commands that read a
  // layer.
  for (const Command& command :
       {Command{"--project", "Tirp", "export", "Trip/Routes"}, Command{"--project=Tirp", "draw", "Trip", "trip.png"}}) {
    const ProgramResult elsewhere = project_.Run(command);
    EXPECT_EQ(elsewhere.status, 2) << elsewhere;
    EXPECT_THAT(elsewhere.err, HasSubstr("The project folder \"Tirp\" does not exist")) << elsewhere;
  }
  // Opening a project may create its files, so this makes sure that the mistyped folder was not
  // made on the way to the refusal.
  EXPECT_FALSE(fs::exists(project_.path() / "Tirp"));
  // One that names a file, such as the stops, says that it is no folder.
  WriteFile(project_.path() / "stops.csv", "Name\n");
  const ProgramResult file = project_.Run({"--project", "stops.csv", "draw", "Trip", "trip.png"});
  EXPECT_EQ(file.status, 2) << file;
  EXPECT_THAT(file.err, HasSubstr("\"stops.csv\" is no folder, so it has no layer \"Trip\"")) << file;
}

TEST_F(SolvedRoute, ALayerOfADamagedMapFailsExportAndDrawAsItFailsTheTools) {
  {
    // The inner scope lets go of the workspace before the commands below open the same database in
    // their own processes.
    const Ref<Workspace> database = OpenWorkspace(project_ / "network_analysis.lms");
    const std::wstring map = database->FindDocument(L"map").value();
    // Guards the replacement: without this text in the map, ReplaceAll would change nothing and
    // the commands would run on a sound layer.
    ASSERT_THAT(map, HasSubstr(L"\"class\": \"{"));
    // The document stays well-formed JSON and only the class identifiers become unreadable, so the
    // damage is found at the layer and not when the map is parsed.
    database->PutDocument(L"map", ReplaceAll(map, L"\"class\": \"{", L"\"class\": \"{damaged"));
  }
  using Command = std::vector<std::string>;
  // Two commands and one tool, which must agree on both the message and the status.
  for (const Command& command :
       {Command{"export", "Trip/Routes"}, Command{"draw", "Trip", "trip.png"}, Command{"Solve", "Trip"}}) {
    const ProgramResult refused = project_.Run(command);
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_THAT(refused.err, HasSubstr("ERROR: The layer \"Trip\" of the map is damaged.")) << refused;
  }
  // A layer that the map does not have is still a wrong call with status 2, so damage is not
  // confused with a misspelt name.
  EXPECT_EQ(project_.Run({"export", "Trap/Routes"}).status, 2);
}

TEST_F(SolvedRoute, ExportLeavesTheStreetsOfANetwork) {
  // Streets that happen to have the name of a sublayer.
  Shell(project_.path(), "ogr2ogr -update -nln Routes town.lms/data.gpkg town.lms/data.gpkg Streets");
  // Makes the copy a source of a second network. It is this use, and not the name, that protects
  // the table.
  ASSERT_RUNS(project_, "CreateNetworkDataset", "town.lms/main", "Routes_ND", "Routes");
  // The summary lists the feature count, the extent and the columns without the rows, which is
  // enough to show that the table was replaced by a route.
  const auto streets = [&] { return Shell(project_.path(), "ogrinfo -so town.lms/data.gpkg Routes"); };
  const std::string before = streets();
  const ProgramResult refused = project_.Run({"export", "Trip/Routes", "town.lms/data.gpkg"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("\"Routes\" is a source of the network \"Routes_ND\", which no output replaces."));
  EXPECT_EQ(streets(), before);

  // The refusal is for one table and not for the file: a table that is no source of a network can
  // be written to the same database.
  ASSERT_RUNS(project_, "export", "Trip/Stops", "town.lms/data.gpkg");
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -q -sql 'SELECT COUNT(*) AS n FROM Stops' town.lms/data.gpkg"),
              HasSubstr("n (Integer) = 8"));
}

TEST_F(SolvedRoute, ExportAndDrawReplaceNoFileOfADatabaseThroughALink) {
  // A file is written through a link to the file that it leads to, which would take the whole database with it.
  ASSERT_RUNS(project_, "export", "Trip/Stops", "shops.gpkg");
  using Command = std::vector<std::string>;
  // The cases cover each format that is written as a plain file, and links to the town's database,
  // the project's own and a lone GeoPackage.
  const struct {
    // Has the extension of a permitted output, so the name alone gives no reason to refuse.
    const char* link;
    const char* database;
    Command command;
  } cases[] = {
      {"stops.csv", "town.lms/data.gpkg", {"export", "Trip/Stops", "stops.csv"}},
      {"routes.geojson", "network_analysis.lms/data.gpkg", {"export", "Trip/Routes", "routes.geojson"}},
      {"trip.png", "shops.gpkg", {"draw", "Trip", "trip.png"}},
      {"trip.svg", "town.lms/data.gpkg", {"draw", "Trip", "trip.svg"}},
  };
  for (const auto& [link, database, command] : cases) {
    fs::create_symlink(project_.path() / database, project_.path() / link);
    // The whole content is kept, since a changed byte anywhere in the database counts.
    const std::string kept = ReadFile(project_.path() / database);
    const ProgramResult refused = project_.Run(command);
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_THAT(refused.err, HasSubstr(fmt::format("\"{}\" is the file of the database", link))) << refused;
    EXPECT_THAT(refused.err, HasSubstr("which no output replaces")) << refused;
    // Compared inside EXPECT_TRUE so that a failure prints the link's name and not two binary
    // databases.
    EXPECT_TRUE(ReadFile(project_.path() / database) == kept) << link;
  }
  // The solve needs both the town's database and the project's, so it shows that they can still be
  // opened and used.
  ASSERT_RUNS(project_, "Solve", "Trip");
}

TEST_F(SolvedRoute, ExportHonoursTheOutputCoordinateSystem) {
  // Without the setting the stops keep the network's system, UTM zone 32N, which makes this file
  // the source for the independent conversion below.
  ASSERT_RUNS(project_, "export", "Trip/Stops", "utm.gpkg");
  ASSERT_RUNS(project_, "--env", "outputCoordinateSystem=EPSG:2056", "export", "Trip/Stops", "swiss.gpkg");
  // Gives one line per stop, with x and y parted by a tab. ogrinfo prints each value on a line
  // "name (Real) = value"; `cut` keeps what follows the "=", and `paste - -` joins the lines two
  // by two.
  const auto points = [&](const std::string& file) {
    return Shell(project_.path(), fmt::format("ogrinfo -q -sql 'SELECT ST_X(Shape), ST_Y(Shape) FROM Stops' "
                                              "-dialect sqlite {} | grep '(Real)' | cut -d= -f2 | paste - -",
                                              file));
  };
  WriteFile(project_.path() / "utm.txt", points("utm.gpkg"));
  // Flattens the lines into x, y, x, y and so on: line breaks become tabs, so one split is enough.
  // Trim takes off the blank that `cut` leaves before each number.
  const auto numbers = [](const std::string& text) {
    std::vector<double> values;
    for (const std::wstring& word : Split(ReplaceAll(Trim(FromUtf8(text)), L"\n", L"\t"), L'\t')) {
      values.push_back(std::stod(std::wstring(Trim(word))));
    }
    return values;
  };
  // cs2cs prints "x, tab, y, blank, z", so cutting at the blank drops the height and leaves the
  // form that `numbers` reads. The expected values thus come from PROJ's own program and not from
  // the code under test.
  const std::vector<double> expected =
      numbers(Shell(project_.path(), "cs2cs -f %.3f EPSG:32632 EPSG:2056 <utm.txt | cut -d' ' -f1"));
  const std::vector<double> swiss = numbers(points("swiss.gpkg"));
  // Eight stops with two coordinates each. Both sizes are settled before the loop, which indexes
  // the two lists side by side.
  ASSERT_EQ(expected.size(), 16u);
  ASSERT_EQ(swiss.size(), expected.size());
  // One centimetre leaves room for the millimetre rounding of the cs2cs output.
  for (size_t i = 0; i < swiss.size(); ++i) EXPECT_NEAR(swiss[i], expected[i], 0.01) << i;
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -so swiss.gpkg Stops"), HasSubstr("ID[\"EPSG\",2056]"));
  // GeoJSON stays in WGS 84, and says so for any other system, a geographic one too.
  for (const auto& [system, noted] :
       std::vector<std::pair<std::string, bool>>{{"EPSG:2056", true}, {"EPSG:4258", true}, {"EPSG:4326", false}}) {
    const ProgramResult run =
        project_.Run({"--env", "outputCoordinateSystem=" + system, "export", "Trip/Stops", "stops.geojson"});
    EXPECT_EQ(run.status, 0) << run;
    // Checks both directions at once: the note is there exactly when `noted` is true.
    EXPECT_EQ(run.err.find("GeoJSON is always in WGS 84") != std::string::npos, noted) << system << run;
  }
}

TEST_F(SolvedRoute, TheProjectsTablesAreNamedAfterLayerAndSublayer) {
  const std::string layers = Shell(project_.path(), "ogrinfo -q network_analysis.lms/data.gpkg");
  for (const char* sublayer : {"Stops", "Routes", "Barriers", "PolylineBarriers", "PolygonBarriers"}) {
    // After the sublayer's name comes a suffix of digits and small letters. The blank at the end
    // of the pattern marks the end of the table's name in the ogrinfo listing.
    EXPECT_THAT(layers, ContainsRegex(fmt::format("Trip_{}[0-9a-z]+ ", sublayer)));
  }
  // A layer whose name is that of an analysis class still finds its own tables.
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=Stops");
  // The first "Stops" is the layer and the second its sublayer. A lookup by the class name alone
  // would confuse the two.
  ASSERT_RUNS(project_, "AddLocations", "Stops", "Stops", "town.lms/Stops");
  ASSERT_RUNS(project_, "Solve", "Stops");
  ASSERT_RUNS(project_, "Solve", "Trip");
  // The header and one route.
  EXPECT_EQ(Split(Trim(FromUtf8(Export("Stops/Routes"))), L'\n').size(), 2u);
  // The same network and stops give the same route, so equal exports show that neither layer read
  // or overwrote the tables of the other.
  EXPECT_EQ(Export("Stops/Routes"), Export("Trip/Routes"));
}

using TimeZones = SmallCity;

TEST_F(TimeZones, ATimeOfDayOnANetworkWithoutZonesIsWarnedOf) {
  CreateAndBuild();
  // The round without a time is the control: a network without time zones deserves the warning
  // only where a time of day has to be interpreted.
  for (const bool with_time : {false, true}) {
    // The second round makes the layer "Trip" again, which is refused without `--overwrite`.
    std::vector<std::string> make = {"--overwrite", "MakeRouteAnalysisLayer", "city.lms/main/Streets_ND",
                                     "layer_name=Trip"};
    if (with_time) make.push_back("time_of_day=2026-03-02T08:00:00");
    ASSERT_EQ(project_.Run(make).status, 0);
    ASSERT_RUNS(project_, "AddLocations", "Trip", "Stops", "city.lms/main/Streets_ND_Junctions");
    const ProgramResult solved = project_.Run({"Solve", "Trip"});
    EXPECT_EQ(solved.status, 0) << solved;
    EXPECT_EQ(solved.err.find("WARNING 030379: The network has no time zones") != std::string::npos, with_time)
        << solved;
  }
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST_F(SolvedRoute, CsvAndGeoJsonFilesAreReadAsInputs) {
  // The stops as points in the town's own system, with a name that holds a comma and quotes.
  std::string csv = "\xEF\xBB\xBFName,x,y,Rank\n";
  const Ref<Table> stops = OpenTable(project_ / "town.lms/Stops");
  int rank = 0;
  for (const Row& stop : stops->Search()) {
    // In the town's system, EPSG:32632, which `options` names below.
    const Vertex at = stop.Shape()->Vertices().front();
    // A quote inside a quoted field is doubled, so a stop named A is written as "A, ""stop""". The
    // rows end in CR LF while the header ends in LF, so both line ends are read in one file. The
    // shortest form of a double that fmt writes reads back as the same double, so the coordinates
    // lose nothing.
    csv += fmt::format("\"{}, \"\"stop\"\"\",{},{},{}\r\n", ToUtf8(stop.Value(L"Name").ToString()), at.x, at.y, ++rank);
  }
  WriteFile(project_.path() / "stops.csv", csv);
  // Each option lists candidate names for a column. The file has neither lon nor lat, so x and y
  // are found as the second choice.
  const std::string options = "?X_POSSIBLE_NAMES=lon,x&Y_POSSIBLE_NAMES=lat,y&A_SRS=EPSG:32632";
  ASSERT_RUNS(project_, "--overwrite", "MakeRouteAnalysisLayer", kNetwork, "layer_name=FromCsv");
  // Sorting by Rank keeps the order in which the stops were read above, and the length of the
  // route depends on that order.
  ASSERT_RUNS(project_, "AddLocations", "FromCsv", "Stops", "stops.csv" + options, "sort_field=Rank");
  ASSERT_RUNS(project_, "Solve", "FromCsv");
  EXPECT_NEAR(TotalMeters("FromCsv"), TotalMeters("Trip"), 1e-6);
  // The comma and the quotes survive the way in and out again, with the quotes doubled once more
  // in the export.
  EXPECT_THAT(Export("FromCsv/Stops"), HasSubstr(", \"\"stop\"\"\""));

  ASSERT_RUNS(project_, "export", "Trip/Stops", "stops.geojson");
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=FromGeoJson");
  ASSERT_RUNS(project_, "AddLocations", "FromGeoJson", "Stops", "stops.geojson");
  ASSERT_RUNS(project_, "Solve", "FromGeoJson");
  // The export went through degrees and back, which must move the route's length by less than a
  // thousandth of a millimetre.
  EXPECT_NEAR(TotalMeters("FromGeoJson"), TotalMeters("Trip"), 1e-6);

  // Files of GDAL name their system in a "crs" member, by the OGC's names.
  std::string crs84 = ReadFile(project_.path() / "stops.geojson");
  // Placed right after the first brace, so "crs" becomes a member of the outermost object.
  crs84.insert(crs84.find('{') + 1,
               R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:OGC:1.3:CRS84"}}, )");
  WriteFile(project_.path() / "crs84.geojson", crs84);
  Shell(project_.path(), "ogr2ogr -f GeoJSON -s_srs EPSG:4326 -t_srs EPSG:32632 utm.geojson stops.geojson");
  // Makes sure that GDAL wrote the member, since without it the file would not test the reading of
  // a projected system.
  ASSERT_THAT(ReadFile(project_.path() / "utm.geojson"), HasSubstr("\"urn:ogc:def:crs:EPSG::32632\""));
  for (const std::string file : {"crs84.geojson", "utm.geojson"}) {
    // The layers are named after the files, as in "Fromcrs84", so no round meets a layer of
    // another.
    const std::string layer = "From" + file.substr(0, file.find('.'));
    ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=" + layer);
    ASSERT_RUNS(project_, "AddLocations", layer, "Stops", file);
    ASSERT_RUNS(project_, "Solve", layer);
    EXPECT_NEAR(TotalMeters(layer), TotalMeters("Trip"), 1e-6) << file;
  }

  // A value that cannot be read is refused, naming its line; an empty one is none.
  const Vertex at = stops->GetRow(1)->Shape()->Vertices().front();
  const std::string stop = fmt::format("{},{}", at.x, at.y);
  WriteFile(project_.path() / "coordinates.csv", "Name,x,y\n\"A\nstop\"," + stop + "\nB,,\nC,abc,2\n");
  WriteFile(project_.path() / "times.csv",
            "Name,x,y,TimeWindowStart\nEarly," + stop + ",10:00\nBlank,,,\nLate," + stop + ",25:00\n");
  WriteFile(project_.path() / "unquoted.csv", "Name,x,y\nStop," + stop + ",\nMain St, 4," + stop + "\n");
  const std::string beyond = fmt::format("line 3 has \"{}\" beyond its 3 fields, which would be lost.", at.y);
  // Read between commas, the header is a single column named "Name;x;y", which is why the message
  // quotes it whole.
  WriteFile(project_.path() / "semicolons.csv", "Name;x;y\nStop;" + std::to_string(at.x) + ";1\n");
  // The bytes F6 and DF are ö and ß in Latin-1 and are not valid UTF-8 here. The literal is split
  // before the "e", because that is a hexadecimal digit and would otherwise be read as part of the
  // escape \xDF.
  WriteFile(project_.path() / "latin.csv", "Name,x,y\nStop," + stop +
                                               "\nSch\xF6ne Stra\xDF"
                                               "e," +
                                               stop + "\n");
  WriteFile(project_.path() / "latin.geojson",
            "{\"type\": \"FeatureCollection\", \"features\": [\n{\"type\": \"Feature\", \"properties\": "
            "{\"Name\": \"Sch\xF6ne\"}, \"geometry\": null}]}");
  // As a program that cuts a text between the halves of an emoji writes it.
  WriteFile(project_.path() / "halves.geojson",
            "{\"type\": \"FeatureCollection\", \"features\": [\n{\"type\": \"Feature\", \"properties\": "
            "{\"Name\": \"Smile \\ud83d\"}, \"geometry\": null}]}");
  // Taken before the refusals, to be compared after them.
  const std::string loaded = Export("FromCsv/Stops");
  // The pairs hold the input as it is given on the command line and a part of the expected
  // message. They cover unreadable values, wrong encodings, wrong separators and wrong options.
  // `a_srs` counts as a repeat of `A_SRS`, so option names are compared without regard to case.
  for (const auto& [given, reason] : {
           std::pair("coordinates.csv" + options, "line 5 has \"abc\" in x, which is not a number."),
           {"times.csv" + options, "ObjectID 4 in \"times.csv\" holds \"25:00\" in TimeWindowStart, which does not"},
           {"latin.csv" + options, "line 3 is not UTF-8. Save the file as UTF-8."},
           {std::string("latin.geojson"), "line 2 is not UTF-8. Save the file as UTF-8."},
           {std::string("halves.geojson"),
            "\"halves.geojson\" cannot be read: Invalid JSON: parse error at line 2, "
            "column 57: syntax error while parsing value - invalid string: surrogate "
            "U+D800..U+DBFF must be followed by U+DC00..U+DFFF."},
           {"unquoted.csv" + options, beyond.c_str()},
           {"semicolons.csv" + options, "Its columns are Name;x;y. Its fields are read between commas"},
           {"stops.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y", "name the coordinate system"},
           {"stops.csv?X_POSSIBLE_NAMES=lon&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:32632", "no column lon. Its columns are"},
           {"stops.csv?X=x", "there is no option \"X\""},
           {"stops.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:4326&a_srs=EPSG:32632",
            "\"stops.csv\" cannot be read: the option a_srs is given twice."},
           {"stops.csv", "Name its coordinates after its name, as in \"places.csv?X_POSSIBLE_NAMES=lon&"},
       }) {
    const ProgramResult refused = project_.Run({"AddLocations", "FromCsv", "Stops", given});
    EXPECT_EQ(refused.status, 1) << given;
    EXPECT_THAT(refused.err, HasSubstr(reason)) << given;
  }
  // A refused file adds nothing, not even the good rows that stand before the bad one, such as
  // "Early" in times.csv.
  EXPECT_EQ(Export("FromCsv/Stops"), loaded);
  // The same file without its bad line now loads.
  WriteFile(project_.path() / "times.csv", "Name,x,y,TimeWindowStart\nEarly," + stop + ",10:00\nBlank,,,\n");
  ASSERT_RUNS(project_, "AddLocations", "FromCsv", "Stops", "times.csv" + options);
  const std::string added = Export("FromCsv/Stops");
  // A time without a date is kept on 1899-12-30, the day that stands for "no date".
  EXPECT_THAT(added, ContainsRegex("\n[0-9]+,Early,,[0-9]+,1899-12-30T10:00:00.000,,"));
  // The row without coordinates or time is loaded all the same, with its fields left empty.
  EXPECT_THAT(added, ContainsRegex("\n[0-9]+,Blank,,[0-9]+,,,"));
  // Names that are all dates are a column of dates, which the text field gets as the file wrote them.
  WriteFile(project_.path() / "dated.csv", "Name,x,y,TimeWindowStart\n2026-06-01," + stop +
                                               ",2026-06-01T10:00:00+02:00\n2026-06-02T08:30:00," + stop + ",\n");
  ASSERT_RUNS(project_, "AddLocations", "FromCsv", "Stops", "dated.csv" + options);
  const std::string dated = Export("FromCsv/Stops");
  // The name stays "2026-06-01", without a time of midnight added by the way through a date.
  EXPECT_THAT(dated, ContainsRegex("\n[0-9]+,2026-06-01,,[0-9]+,2026-06-01T10:00:00.000,,"));
  EXPECT_THAT(dated, ContainsRegex("\n[0-9]+,2026-06-02T08:30:00,,[0-9]+,,,"));
  // This tool writes its results into its input table, which a GeoJSON file cannot take.
  const ProgramResult written =
      project_.Run({"CalculateLocations", "stops.geojson", "in_network_dataset=" + std::string(kNetwork)});
  EXPECT_NE(written.status, 0);
  EXPECT_THAT(written.err, HasSubstr("is only read"));
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

TEST(Help, SaysWhatAUserNeedsAndDoesNotContradictItself) {
  const ProjectFolder project;
  // The expected texts run over line breaks and indentation, so each default is tied to the
  // parameter above it and cannot be found under another. "Required, or left out" is for
  // parameters that take a value by position but still have a default, which the next line of the
  // help must give.
  for (const auto& [topic, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"Directions",
            {"Output File Type (String, required, or left out)\n      keywords: TEXT | XML | HTML\n      default: XML",
             "Report Length in These Units (String, required, or left out)", "Left out: the layer's",
             "language and style of a run stay with the layer"}},
           {"AddLocations",
            {"Search Tolerance (Linear Unit, optional)\n      Left out: the sublayer's, which is 5000 Meters"}},
           {"CopyTraversedSourceFeatures",
            {"Usage: travexor CopyTraversedSourceFeatures input_network_analysis_layer output_location",
             "Output Location (Workspace or Feature Dataset, required, or left out)\n      Left out: the workspace "
             "setting",
             "Turn Table Name (String, required, or left out)\n      Left out: Turns."}},
           {"MakeRouteLayer",
            {"Usage: travexor MakeRouteLayer in_network_dataset out_network_analysis_layer impedance_attribute",
             "Output Layer Name (String, required, or left out)\n      Left out: the solver's name",
             "Impedance Attribute (String, required, or left out)\n      Left out: the network's default cost"}},
           {"MakeVehicleRoutingProblemLayer",
            {"Time Impedance (String, required, or left out)\n      Left out: the network's default cost attribute in "
             "units of time."}},
           {"IncreaseMaximumEdges", {"Maximum Edges (Long, required, or left out)\n      Left out: one more than"}},
           {"UpdateAnalysisLayerAttributeParameter",
            {"Attribute (String, required, or left out)\n      Left out: the first by name",
             "Parameter (String, required, or left out)\n      Left out: the attribute's first parameter."}},
           {"MakeODCostMatrixAnalysisLayer", {"Cutoff (Double, optional)\n      In the units of the impedance"}},
           {"MakeClosestFacilityLayer", {"Default Cutoff (Double, optional)\n      In the units of the impedance"}},
           {"export",
            {"Usage: travexor export LAYER/SUBLAYER [FILE]", "FILE.gpkg", "outputCoordinateSystem=EPSG:2056"}},
           {"draw", {"Usage: travexor draw LAYER FILE.png|FILE.svg", "travexor draw Trip trip.png"}},
       }) {
    const ProgramResult help = project.Run({"help", topic});
    EXPECT_EQ(help.status, 0) << help;
    for (const std::string& text : expected) EXPECT_THAT(help.out, HasSubstr(text)) << topic;
    EXPECT_THAT(help.out, Not(HasSubstr("Runs a tool."))) << topic;
  }
}

// A value by position goes to the first required parameter that is not named; where all are named, the refusal says
// which, rather than that the tool takes fewer values than it does. It never repeats the value.
TEST(WrongCall, AValueThatNoParameterTakesNamesThoseGivenByName) {
  const ProjectFolder project;
  // The tool's one required parameter is already given by name, so the value "Trip" has no place
  // left.
  const ProgramResult twice = project.Run({"Solve", "Trip", "in_network_analysis_layer=Trip"});
  EXPECT_EQ(twice.status, 2) << twice;
  // The parameters in the parentheses are those given by name, not those left to the values.
  EXPECT_THAT(twice.err, HasSubstr("There are more values than required parameters besides those given by name "
                                   "(in_network_analysis_layer). Give the others as name=value."));
  // Here "Trip" takes the required parameter and "SKIP" is left over. Nothing was given by name,
  // so the message has no parentheses.
  const ProgramResult extra = project.Run({"Solve", "Trip", "SKIP"});
  EXPECT_EQ(extra.status, 2) << extra;
  EXPECT_THAT(extra.err, HasSubstr("There are more values than required parameters. Give the others as name=value."));
}

// A setting that is misspelt is a wrong call whatever the command, even one that reads no setting.
TEST(WrongCall, ASettingThatIsNotOneIsRefusedByEveryCommand) {
  const ProjectFolder project;
  // A mix of commands that need a project, those that need none, and a bare option. The refusal
  // has to come before any of them starts.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"tools"},
                                                  {"help", "Solve"},
                                                  {"export", "Trip/Routes"},
                                                  {"Solve", "Trip"},
                                                  {"--version"}}) {
    // One setting has a name that does not exist and the other has no "=".
    for (const auto& [setting, refusal] : {std::pair{"workspase=.", "There is no environment setting \"workspase\""},
                                           std::pair{"workspace", "--env takes NAME=VALUE."}}) {
      std::vector<std::string> words = {"--env", setting};
      words.insert(words.end(), command.begin(), command.end());
      const ProgramResult given = project.Run(words);
      EXPECT_EQ(given.status, 2) << given;
      EXPECT_THAT(given.err, HasSubstr(refusal)) << given;
      // Nothing on standard output shows that the command did not run before or beside the
      // refusal.
      EXPECT_EQ(given.out, "") << given;
    }
  }
}

// "--project=$DIR" with DIR unset is refused as it stands, rather than taking the tool's name for the folder and the
// next word for the tool.
TEST(WrongCall, AnOptionWithAnEmptyValueTakesNoWordAfterIt) {
  const ProjectFolder project;
  for (const std::string option : {"--project", "--env"}) {
    // If the next word were taken as the value, "help" would be the folder or the setting and
    // "Solve" the command.
    const ProgramResult given = project.Run({option + "=", "help", "Solve"});
    EXPECT_EQ(given.status, 2) << given;
    EXPECT_THAT(given.err, HasSubstr(option + "= has no value.")) << given;
    EXPECT_EQ(given.out, "") << given;
  }
  // The same empty value given as a word of its own. The message then names the option without the
  // "=", as it was typed.
  const ProgramResult nowhere = project.Run({"--project", "", "help", "Solve"});
  EXPECT_EQ(nowhere.status, 2) << nowhere;
  EXPECT_THAT(nowhere.err, HasSubstr("--project has no value.")) << nowhere;
}

// "--overwrite=$REPLACE" with REPLACE unset is refused as it stands, rather than taken for "--overwrite": the layer
// that the new one is named like keeps its stops and its route.
TEST_F(SolvedRoute, AnEmptyLeaveToOverwriteReplacesNoLayer) {
  // Includes the state of each stop after the solve, so a layer that was made anew would show at
  // once.
  const std::string stops = Export("Trip/Stops");
  const ProgramResult refused = project_.Run({"--overwrite=", "MakeRouteAnalysisLayer", kNetwork, "layer_name=Trip"});
  EXPECT_EQ(refused.status, 2) << refused;
  EXPECT_THAT(refused.err, HasSubstr("--overwrite= has no value.")) << refused;
  EXPECT_EQ(Export("Trip/Stops"), stops);
}

// A layer named like a sublayer of another, as "Trip/Routes", would hide it: the route could no longer be exported.
TEST_F(SolvedRoute, ANewLayerMayNotHideASublayer) {
  const std::string routes = Export("Trip/Routes");
  // Layers of several kinds, with and without leave to overwrite, and with both separators: "/"
  // and "\" each part a layer from its sublayer.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"MakeRouteAnalysisLayer", kNetwork, "layer_name=Trip/Routes"},
           {"--overwrite", "MakeClosestFacilityAnalysisLayer", kNetwork, "layer_name=Trip/Routes"},
           {"MakeNetworkDatasetLayer", kNetwork, "Trip/Stops"},
           {"--overwrite", "MakeNetworkDatasetLayer", kNetwork, "Trip\\Stops"},
       }) {
    const ProgramResult refused = project_.Run(arguments);
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_THAT(refused.err, HasSubstr("is the name of a sublayer, which a layer of that name would hide.")) << refused;
  }
  EXPECT_EQ(Export("Trip/Routes"), routes);
  // The header and the eight stops.
  EXPECT_EQ(Split(Trim(FromUtf8(Export("Trip/Stops"))), L'\n').size(), 9u);
  // A name with a "/" that no layer reads is a name like any other, until a new layer would read it as a sublayer.
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=Nord/Süd");
  // Allowed because there is no layer "Ost" yet whose stops it could hide. This is the layer that
  // stands in the way below.
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=Ost\\Stops");
  const auto tables = [&] { return Shell(project_.path(), "ogrinfo -q network_analysis.lms/data.gpkg"); };
  const std::string before = tables();
  // The conflict seen from the other side: a new route layer "Ost" would have a sublayer "Stops"
  // that the existing name already covers. The small "ost" shows that case makes no difference,
  // and `--overwrite` does not help.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"MakeRouteAnalysisLayer", kNetwork, "layer_name=Ost"},
           {"--overwrite", "MakeRouteAnalysisLayer", kNetwork, "layer_name=ost"},
       }) {
    const ProgramResult hiding = project_.Run(arguments);
    EXPECT_EQ(hiding.status, 1) << hiding;
    EXPECT_THAT(hiding.err, HasSubstr("\\Stops\" is the name of a layer, which would hide that sublayer of the new "
                                      "layer."))
        << hiding;
  }
  // The check comes before the sublayers' tables are made, so a refusal leaves none behind.
  EXPECT_EQ(tables(), before);
  // A layer of that name without such a sublayer is made.
  ASSERT_RUNS(project_, "MakeClosestFacilityAnalysisLayer", kNetwork, "layer_name=Ost");
  ASSERT_RUNS(project_, "MakeRouteAnalysisLayer", kNetwork, "layer_name=Nord");
}

TEST_F(SolvedRoute, AReplacedLayerTakesItsRowsWithIt) {
  const auto tables = [&] {
    // Counts the lines with a table of the layer. A count of 0 would also fail in Shell, because
    // grep then ends with status 1.
    return Shell(project_.path(), "ogrinfo -q network_analysis.lms/data.gpkg | grep -c Trip_");
  };
  // One table for each of the five sublayers that are kept in the project's database.
  EXPECT_EQ(tables(), "5\n");
  const ProgramResult refused = project_.Run({"MakeRouteAnalysisLayer", kNetwork, "layer_name=Trip"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("--overwrite"));

  ASSERT_RUNS(project_, "--overwrite", "MakeRouteAnalysisLayer", kNetwork, "layer_name=Trip");
  // Five again and not ten: the old tables went with the old layer.
  EXPECT_EQ(tables(), "5\n");
  EXPECT_THAT(Shell(project_.path(), "ogrinfo -q network_analysis.lms/data.gpkg"), Not(HasSubstr("RouteSolver")));
  // The header alone, so the new layer has not taken over the stops of the old one.
  EXPECT_EQ(Split(Trim(FromUtf8(Export("Trip/Stops"))), L'\n').size(), 1u);
}

TEST_F(SolvedRoute, AnInputWithoutACoordinateSystemIsSaidToBeTakenAsTheNetworks) {
  {
    // The scope closes the new GeoPackage before the command opens it.
    const auto points = CreateTable(project_ / "nowhere.gpkg/Points",
                                    {.fields = {MakeShapeField({GeometryType::kPoint, SpatialReference::Unknown()}),
                                                {L"Name", FieldType::kString}}});
    // These are degrees. Taken as metres in the network's system they lie far from every street,
    // so the point is added but not located.
    points->Insert({{L"Shape", MakePoint({9.52, 47.14}, SpatialReference::Unknown())}, {L"Name", L"Vaduz"}});
  }
  const ProgramResult loaded = project_.Run({"AddLocations", "Trip", "Stops", "nowhere.gpkg/Points"});
  // A point that cannot be located is no error. The warning is what tells the user why none was
  // found.
  EXPECT_EQ(loaded.status, 0) << loaded;
  EXPECT_THAT(loaded.err, HasSubstr("WARNING 030380: The input has no coordinate system, so its coordinates are "
                                    "taken to be in the network's, WGS 84 / UTM zone 32N."));
  EXPECT_THAT(loaded.err, HasSubstr("0 features located out of 1."));
}

TEST_F(SolvedRoute, MetersTakenForDegreesAreSaidToBeInAnotherSystem) {
  // The network's own coordinates, in a GeoJSON file that has lost its "crs" member, and so reads as WGS 84.
  WriteFile(project_.path() / "meters.geojson",
            R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"Name": "Vaduz"},
                "geometry": {"type": "Point", "coordinates": [758000, 5226000]}}]})");
  const ProgramResult loaded = project_.Run({"AddLocations", "Trip", "Stops", "meters.geojson"});
  EXPECT_EQ(loaded.status, 0) << loaded;
  EXPECT_THAT(loaded.err, HasSubstr("WARNING 030386: The input's coordinates reach beyond the longitudes and latitudes "
                                    "of its coordinate system, WGS 84,"));
  EXPECT_THAT(loaded.err, HasSubstr("0 features located out of 1."));

  // The control: an export holds true degrees, and reading it back must not raise the warning.
  ASSERT_RUNS(project_, "export", "Trip/Stops", "stops.geojson");
  const ProgramResult degrees = project_.Run({"AddLocations", "Trip", "Stops", "stops.geojson"});
  EXPECT_EQ(degrees.status, 0) << degrees;
  EXPECT_THAT(degrees.err, Not(HasSubstr("030386")));
}

}  // namespace
}  // namespace kovu::test

namespace kovu::test {
namespace {

/// Another process that takes a lock, with the Python lines `take`, in `folder` and holds it until it is let go.
class LockHolder {
 public:
  LockHolder(const fs::path& folder, const std::string& take) : folder_(folder) {
    // The "&" inside the command lets Shell return while the process goes on. The script stands
    // between double quotes, so `take` may hold only single ones, and its lines must start without
    // indentation. The process gives up after 3000 * 0.02 = 60 seconds, so it does not outlive a
    // test that crashed for long.
    Shell(folder_, "/usr/bin/python3 -c \"import pathlib, time\n" + take +
                       "\npathlib.Path('locked').touch()\n"
                       "for _ in range(3000):\n  if pathlib.Path('release').exists(): break\n  time.sleep(0.02)\n"
                       "pathlib.Path('released').touch()\" &");
    // The constructor returns once the lock is held, so a program started after it is sure to meet
    // the lock. ASSERT needs a function without a return value and cannot stand in a constructor,
    // hence the method.
    Await("locked");
  }
  // The destructor of a copy would let go of the lock while the original still counts on it.
  LockHolder(const LockHolder&) = delete;
  // The markers are removed for the next holder in the same folder: a "release" left over would
  // end its process at once, and a "locked" left over would be taken for its own.
  ~LockHolder() {
    WriteFile(folder_ / "release", "");
    Await("released");
    for (const char* marker : {"locked", "release", "released"}) fs::remove(folder_ / marker);
  }

  // The process writes "released" only when told to or after its 60 seconds. True therefore means
  // that a program that has ended did so without getting the lock.
  bool Holds() const { return !fs::exists(folder_ / "released"); }

 private:
  void Await(const char* marker) const {
    // Waits up to 500 * 20 ms = 10 seconds.
    for (int i = 0; i < 500 && !fs::exists(folder_ / marker); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(folder_ / marker)) << marker;
  }

  fs::path folder_;
};

/// Interrupts `program` once its standard error shows `sign`, or at once if `sign` is empty.
ProgramResult InterruptWhenItSays(RunningProgram& program, const std::string& sign) {
  // A signal sent before the handler is in place would end the process by default, without the
  // program's own clean-up and message.
  program.AwaitInterruptHandler();
  // An empty `sign` is found at position 0, so the loop ends at once. After 1000 * 20 ms = 20
  // seconds the signal is sent anyway, and the callers' check of the error text then shows that
  // the sign never came.
  for (int i = 0; i < 1000 && program.ErrSoFar().find(sign) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(program.pid(), SIGINT);
  return program.Wait();
}

TEST(Version, IsShown) {
  const ProgramResult version = ProjectFolder().Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The anchors allow this one line and nothing else, so that scripts can read it.
  EXPECT_THAT(version.out, ContainsRegex("^travexor [0-9]+\\.[0-9]+\\.[0-9]+\n$"));
}

// A tool given with it would not run while the command succeeded.
TEST(Version, IsShownAloneOrNotAtAll) {
  const ProjectFolder project;
  // The option first and in the middle of a call, since its place must not matter.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"--version", "Solve", "Trip"},
                                                {"MakeRouteAnalysisLayer", "--version", "city.lms/main/Streets_ND"}}) {
    const ProgramResult given = project.Run(words);
    EXPECT_EQ(given.status, 2) << given;
    EXPECT_THAT(given.err, HasSubstr("--version takes no tool, command or value")) << given;
    EXPECT_EQ(given.out, "") << given;
  }
  // Two options that both only show something may stand together, and the version wins.
  const ProgramResult with_help = project.Run({"--help", "--version"});
  EXPECT_EQ(with_help.status, 0) << with_help;
  EXPECT_THAT(with_help.out, ContainsRegex("^travexor [0-9]+"));
}

TEST_F(SolvedRoute, AnInterruptedCommandExitsAsShellsExpect) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_RUNS(project_, "Solve", "Trip");
  // Measures one whole solve, so that the signals below are spread over the work on slow and fast
  // machines alike.
  const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;
  int interrupted = 0;
  // From the moment that the program handles Ctrl-C, at points further into its work: the first signal always comes
  // while it runs, whatever the timing of the first solve on a busy machine.
  for (const double share : {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0}) {
    RunningProgram program(project_.path(), {"Solve", "Trip"});
    program.AwaitInterruptHandler();
    std::this_thread::sleep_for(duration * share);
    kill(program.pid(), SIGINT);
    const ProgramResult result = program.Wait();
    if (result.status == 0) continue;  // Done before the signal came.
    // Ended by the signal itself, so that a script around it stops too.
    EXPECT_EQ(result.signal, SIGINT) << result;
    ++interrupted;
  }
  // Rounds that finished first are skipped above, so without this the test could pass with no
  // interruption at all.
  EXPECT_GT(interrupted, 0);
  // An interruption at any of these points must leave the project usable for the next command.
  ASSERT_RUNS(project_, "Solve", "Trip");
}

TEST_F(SolvedRoute, ACommandThatWaitsForAnothersLockSaysSoOnce) {
  // Holds an exclusive transaction for 3 seconds in the background. With `isolation_level=None`
  // the Python module begins no transactions of its own, so BEGIN and COMMIT are exactly those
  // written here.
  Shell(project_.path(),
        "/usr/bin/python3 -c \"import sqlite3, time, pathlib\n"
        "c = sqlite3.connect('network_analysis.lms/data.gpkg', isolation_level=None)\n"
        "c.execute('BEGIN EXCLUSIVE')\npathlib.Path('locked').touch()\ntime.sleep(3)\nc.execute('COMMIT')\" &");
  for (int i = 0; i < 200 && !fs::exists(project_.path() / "locked"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Without the marker the lock may not be held yet, and the command might have nothing to wait
  // for.
  ASSERT_TRUE(fs::exists(project_.path() / "locked"));
  const ProgramResult waited = project_.Run({"AddLocations", "Trip", "Stops", "town.lms/Stops"});
  // The wait ends by itself once the lock is let go, and the command then succeeds.
  EXPECT_EQ(waited.status, 0) << waited;
  const std::string notice = "Waiting for another command to finish with";
  EXPECT_THAT(waited.err, HasSubstr(notice + " \"" + (project_.path() / "network_analysis.lms/data.gpkg").string()));
  // The first and the last place of the notice are the same, so it is printed once and not at each
  // new attempt.
  EXPECT_EQ(waited.err.find(notice), waited.err.rfind(notice)) << waited;

  // Without a lock there is nothing to say, which shows that the notice comes from waiting and not
  // from every run.
  const ProgramResult free = project_.Run({"AddLocations", "Trip", "Stops", "town.lms/Stops"});
  EXPECT_THAT(free.err, Not(HasSubstr(notice)));
}

TEST_F(SolvedRoute, CtrlCEndsTheWaitForAnothersLock) {
  const std::string stops = Export("Trip/Stops");
  {
    // The scope ends the lock before the stops are exported below. The transaction is never
    // committed, so it changes nothing in the database.
    const LockHolder holder(project_.path(),
                            "import sqlite3\n"
                            "c = sqlite3.connect('network_analysis.lms/data.gpkg', isolation_level=None)\n"
                            "c.execute('BEGIN EXCLUSIVE')");
    RunningProgram waiting(project_.path(), {"AddLocations", "Trip", "Stops", "town.lms/Stops"});
    const ProgramResult stopped = InterruptWhenItSays(waiting, "Waiting for another command to finish with");
    EXPECT_EQ(stopped.signal, SIGINT) << stopped;
    EXPECT_THAT(stopped.err, HasSubstr("Waiting for another command to finish with"));
    EXPECT_THAT(stopped.err, HasSubstr("Cancelled function"));
    // Shows that the signal ended the wait. If the lock had been let go first, the command could
    // have gone on with its work.
    EXPECT_TRUE(holder.Holds());
  }
  // The interrupted command has added no stops.
  EXPECT_EQ(Export("Trip/Stops"), stops);
}

// Uses TownFolder, because SolvedRoute has already made a layer and with it the project's
// database, which must not exist in the first round.
TEST_F(TownFolder, CtrlCEndsTheWaitForAnothersFolderLock) {
  ASSERT_RUNS(project_, "BuildNetwork", kNetwork);
  const fs::path database = project_.path() / "network_analysis.lms/data.gpkg";
  // The first layer of a project waits for the lock of its folder, where another command may make one too; so does a
  // command that finds the project's database half made, for its maker.
  for (const bool half_made : {false, true}) {
    SCOPED_TRACE(half_made ? "half made" : "none yet");
    if (half_made) {
      fs::create_directories(database.parent_path());
      // Only the beginning of the header that every SQLite file starts with, as a maker that has
      // not finished would leave it.
      WriteFile(database, "SQLite format 3");
    }
    {
      // The lock is on the folder itself. The descriptor is a plain number that Python does not
      // close, so the lock lasts as long as the process.
      const LockHolder holder(project_.path(),
                              "import fcntl, os\nfcntl.flock(os.open('.', os.O_RDONLY), fcntl.LOCK_EX)");
      RunningProgram waiting(project_.path(), {"MakeRouteAnalysisLayer", kNetwork, "layer_name=Trip"});
      // The same notice as for another's database.
      const ProgramResult stopped = InterruptWhenItSays(waiting, "Waiting for another command to finish with");
      EXPECT_EQ(stopped.signal, SIGINT) << stopped;
      EXPECT_THAT(stopped.err, HasSubstr("Waiting for another command to finish with \"" + project_.path().string()));
      EXPECT_THAT(stopped.err, HasSubstr("Cancelled function"));
      EXPECT_TRUE(holder.Holds());
    }
    // The interrupted command neither made a database in the first round nor removed the half-made
    // one in the second.
    EXPECT_EQ(fs::exists(database), half_made);
  }
}

}  // namespace
}  // namespace kovu::test
