/*
 * Runs the two traffic update tools against a providers file written for each test, at first with
 * feeds that nothing answers and later with a local server. The settings name that file by its
 * path, so a test changes what a run sees by rewriting the file or by naming another. The first
 * fixture serves the traffic data tool; the second derives from it and adds a database for the
 * incidents tool. Most checks come down to one rule: an update that is refused, fails or is
 * cancelled leaves the output as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/framework/settings.h"
#include "platform/geoprocessing/factories.h"
#include "platform/store/catalog.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"
#include "platform/store/write_faults.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "tests/support/web/local_server.h"
#include "travexor/gptools/network_dataset/traffic_tool_support.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The settings key that both tools read: it names the providers file and the certificates to
// trust.
constexpr wchar_t kTrafficKey[] = L"Software\\KOVU\\Travexor\\Traffic";

/// A description file of two providers, each with regions whose feeds lie on a server that answers nothing.
class UpdateTrafficDataTool : public testing::Test {
 protected:
  // Several entries are there to be left out: a provider without regions, one without a name, one
  // whose class is no provider, and one outside both sections. The two sections list their
  // providers in opposite order, which the tests use to tell which section a tool read.
  void SetUp() override {
    WriteFile(folder_.path() / "providers.xml", R"(<TrafficProviders>
        <UpdateTrafficData>
          <provider name="Navteq" clsid="kovuTravexor.NavteqTrafficProvider" updateIntervalInMinutes="5">
            <region name="North" mstimezone="UTC"><feed url="https://127.0.0.1:1/ver3.2/north.xml.gz"/></region>
            <region name="Alps"><feed url="https://127.0.0.1:1/ver3.2/alps.xml.gz" note="x"/></region>
          </provider>
          <provider name="Nowhere" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}"/>
          <provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}" predictionCutoffInMinutes="60x">
            <region name="East"><feed url="https://127.0.0.1:1/tomtom/east/"/></region>
          </provider>
          <provider clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}"><region name="Unnamed"/></provider>
          <provider name="NotAProvider" clsid="{00000000-0000-0000-0000-000000000001}"><region name="X"/></provider>
        </UpdateTrafficData>
        <provider name="Outside" clsid="kovuTravexor.NavteqTrafficProvider"><region name="X"/></provider>
        <UpdateTrafficIncidents>
          <provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}">
            <region name="East"><feed url="https://127.0.0.1:1/tomtom/east/"/></region>
          </provider>
          <provider name="Navteq" clsid="kovuTravexor.NavteqTrafficProvider">
            <region name="North"><feed url="https://127.0.0.1:1/incidents/north.xml.gz"/></region>
          </provider>
        </UpdateTrafficIncidents>
      </TrafficProviders>)");
    // The folder must exist even when a run writes nothing, because std::filesystem::is_empty
    // reports a missing path as an error.
    std::filesystem::create_directories(output());
  }

  std::filesystem::path output() const { return folder_.path() / "traffic"; }

  // Adds the arguments that these tests do not vary. The list is taken by value, so the caller's
  // own is not changed.
  ToolOutcome Run(std::vector<gp::Argument> arguments) {
    arguments.insert(arguments.end(), {{L"traffic_data_output_folder", PathText(output())},
                                       {L"expected_update_interval", L"5"},
                                       {L"prediction_cutoff", L"30"},
                                       {L"compress_data", L"NO_COMPRESS"}});
    return RunTool(L"UpdateTrafficData", arguments, environment_);
  }

  // The order of these members matters: the setting below is built from this folder's path, so the
  // folder must be made first and destroyed last. The providers file itself is written later, in
  // SetUp; until then the setting names a file that is not there.
  TemporaryFolder folder_;
  PrivateSettings settings_;
  ScopedSetting providers_{kTrafficKey, L"ProvidersFile", Json(PathText(folder_.path() / "providers.xml"))};
  gp::Environment environment_;
};

// Checks what the tool's dialog would offer before any run: the choice of providers, and the
// values that Validate fills in for the one chosen.
TEST_F(UpdateTrafficDataTool, OffersTheProvidersWithRegionsAndTheirDefaults) {
  const Ref<gp::Tool> tool = Require<gp::Tool>(gp::FindTool(L"UpdateTrafficData"));
  gp::Parameters parameters = tool->ParameterInfo();
  EXPECT_THAT(parameters[L"provider"].domain.keywords, ElementsAre(L"Navteq", L"TomTom"));
  // The first provider offered is the one chosen at the start.
  EXPECT_EQ(parameters[L"provider"].initial, L"Navteq");

  tool->Validate(parameters, true, environment_);
  // The regions come sorted by name, as the file lists North before Alps.
  EXPECT_THAT(parameters[L"regions"].List(), ElementsAre(L"Alps", L"North"));
  // Comes from the provider's own entry in the file, which gives 5 minutes.
  EXPECT_EQ(parameters[L"expected_update_interval"].Long(), 5);
  // This provider's entry gives no cutoff, so the value is the tool's default.
  EXPECT_EQ(parameters[L"prediction_cutoff"].Long(), 120);
  EXPECT_TRUE(parameters[L"user_name"].enabled);

  // Written in lower case although the file has capitals: the provider is found regardless of
  // case.
  parameters[L"provider"].SetText(L"tomtom");
  // Stands for a user who picks another provider: the value is marked as changed and the old
  // regions are cleared, so the list found after Validate belongs to the new provider.
  parameters[L"provider"].altered = true;
  parameters[L"regions"].Clear();
  tool->Validate(parameters, true, environment_);
  EXPECT_EQ(parameters[L"user_name"].Text(), L"APIKEY");
  // This provider signs in with a key alone, so the user name is a fixed word that cannot be
  // edited.
  EXPECT_FALSE(parameters[L"user_name"].enabled);
  EXPECT_THAT(parameters[L"regions"].List(), ElementsAre(L"East"));
}

TEST_F(UpdateTrafficDataTool, ARefusedSignInIsAnErrorOfItsOwnAndWritesNothing) {
  const ToolOutcome outcome =
      Run({{L"provider", L"TomTom"}, {L"user_name", L"someone"}, {L"password", L"k"}, {L"regions", L"East"}});
  // Exactly one code, and not the 30103 that an unreachable server gives. Nothing answers at the
  // feed's address, so the refusal does not rest on a reply from there.
  EXPECT_THAT(outcome.Codes(), ElementsAre(30102));
  // The result is set on failure too, so a model that goes on from the output can tell the two
  // apart.
  EXPECT_EQ(outcome.Text(L"update_succeeded"), L"false");
  EXPECT_TRUE(std::filesystem::is_empty(output()));
}

TEST_F(UpdateTrafficDataTool, RefusesRegionsThatTheProviderDoesNotHave) {
  // One region exists and the other does not. A single unknown one refuses the whole run; the
  // known one is not updated on its own.
  const ToolOutcome outcome =
      Run({{L"provider", L"Navteq"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"North;Atlantis"}});
  EXPECT_FALSE(outcome.succeeded);
  // The answer lists the regions there are to choose from, sorted and separated by bars.
  EXPECT_THAT(outcome.Log(), HasSubstr("Alps | North"));
  EXPECT_TRUE(std::filesystem::is_empty(output()));

  // As installed, the file lists providers without regions, so nothing is offered to choose from and the run itself
  // names the regions that the provider does not have.
  WriteFile(folder_.path() / "providers.xml", R"(<TrafficProviders><UpdateTrafficData>
      <provider name="Navteq" clsid="{1D73B9B2-EEEE-4A3F-9919-5E90C9CABA39}" updateIntervalInMinutes="5"/>
    </UpdateTrafficData></TrafficProviders>)");
  // Reads the file just rewritten at the same path, so a run must not rely on what an earlier one
  // read.
  const ToolOutcome bare =
      Run({{L"provider", L"Navteq"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"North;South"}});
  EXPECT_FALSE(bare.succeeded);
  // Neither region is known now, so both are named, in the order given.
  EXPECT_THAT(bare.Log(), HasSubstr("Invalid regions: North | South."));
  EXPECT_THAT(bare.Log(), Not(HasSubstr("no text")));
  // Nor is a provider offered, so the run names those that the file has.
  const ToolOutcome unknown =
      Run({{L"provider", L"Navtec"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"North"}});
  EXPECT_FALSE(unknown.succeeded);
  // An unknown provider is reported under the update's general code, with the name as the user
  // typed it.
  EXPECT_THAT(unknown.Codes(), Contains(30103));
  EXPECT_THAT(unknown.Log(), HasSubstr("no provider \"Navtec\". It has: Navteq."));
  EXPECT_TRUE(std::filesystem::is_empty(output()));
}

TEST_F(UpdateTrafficDataTool, AProvidersFileThatIsNotThereIsNamedAsSuch) {
  const std::filesystem::path missing = folder_.path() / "no such providers.xml";
  // Takes the place of the fixture's setting until the end of the test.
  const ScopedSetting elsewhere(kTrafficKey, L"ProvidersFile", Json(PathText(missing)));
  const ToolOutcome outcome =
      Run({{L"provider", L"Navteq"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"North"}});
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.Codes(), Contains(30103));
  EXPECT_THAT(outcome.Log(), HasSubstr("The providers file \"" + missing.string() + "\" cannot be read."));
  // A file that cannot be read must not look like one that was read and has no providers.
  EXPECT_THAT(outcome.Log(), Not(HasSubstr("It has: none")));
  EXPECT_TRUE(std::filesystem::is_empty(output()));

  // A file reached through a link is read as any other: one without the provider says so, and names what it has. (Its
  // provider has no regions, so that none is offered and the run itself is what answers.)
  WriteFile(folder_.path() / "bare.xml", R"(<TrafficProviders><UpdateTrafficData>
      <provider name="Navteq" clsid="{1D73B9B2-EEEE-4A3F-9919-5E90C9CABA39}"/></UpdateTrafficData></TrafficProviders>)");
  // The name has a blank in it, so the path must also come through the setting whole.
  const std::filesystem::path link = folder_.path() / "linked providers.xml";
  std::filesystem::create_symlink(folder_.path() / "bare.xml", link);
  const ScopedSetting linked(kTrafficKey, L"ProvidersFile", Json(PathText(link)));
  const ToolOutcome other =
      Run({{L"provider", L"Navtec"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"North"}});
  EXPECT_THAT(other.Log(), HasSubstr("no provider \"Navtec\". It has: Navteq."));
  // The link leads to a readable file, so the answer is about the provider and no longer about the
  // file.
  EXPECT_THAT(other.Log(), Not(HasSubstr("cannot be read")));
}

// The arguments are valid here, so the run gets as far as the connection and fails there.
TEST_F(UpdateTrafficDataTool, AnUnreachableServerFailsTheUpdateWithTheRegionsReason) {
  const ToolOutcome outcome =
      Run({{L"provider", L"Navteq"}, {L"user_name", L"u"}, {L"password", L"secret-1"}, {L"regions", L"North"}});
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.Codes(), Contains(30103));
  EXPECT_THAT(outcome.Log(), HasSubstr("Invalid URL to the traffic data storage."));
  // The log is shown to users and may be stored, so the password must not appear in it.
  EXPECT_THAT(outcome.Log(), testing::Not(HasSubstr("secret-1")));
  EXPECT_TRUE(std::filesystem::is_empty(output()));
}

/// The incidents tool, writing into a database with a class of time zones.
class UpdateTrafficIncidentsTool : public UpdateTrafficDataTool {
 protected:
  // The base class comes first, as it writes the providers file that this tool reads as well. The
  // zone class gets one text field and one integer field, so that a test can offer a zone field of
  // an unsuitable type.
  void SetUp() override {
    UpdateTrafficDataTool::SetUp();
    const Ref<Workspace> database = CreateWorkspace(PathText(database_path()));
    Field shape{.name = L"Shape", .type = FieldType::kGeometry};
    shape.geometry = {.type = GeometryType::kPolygon, .spatial_reference = SpatialReference::Wgs84()};
    database->CreateTable(
        {.name = L"Zones",
         .fields = {
             shape, {.name = L"TZID", .type = FieldType::kString}, {.name = L"Offset", .type = FieldType::kInteger}}});
  }

  std::filesystem::path database_path() const { return folder_.path() / "traffic.lms"; }
  // Joins database and class with a single slash, the form in which the tool is expected to name
  // its output.
  std::wstring Path(std::wstring_view name) const { return PathText(database_path()) + L"/" + std::wstring(name); }

  // Hides the base class's Run, which would add arguments of the other tool. The location and the
  // class name are fixed here, so tests that need others call RunTool themselves. A caller may
  // pass its own cancel tracker; otherwise a new one is made for the run.
  ToolOutcome Run(std::vector<gp::Argument> arguments, Ref<TrackCancel> track_cancel = Make<TrackCancel>()) {
    arguments.insert(arguments.end(), {{L"incidents_feature_class_location", PathText(database_path())},
                                       {L"incidents_feature_class_name", L"Incidents"}});
    return RunTool(*Require<gp::Tool>(gp::FindTool(L"UpdateTrafficIncidents")), arguments, environment_,
                   std::move(track_cancel));
  }
};

TEST_F(UpdateTrafficIncidentsTool, OffersItsProvidersNamesItsOutputAndChecksTheZoneField) {
  const Ref<gp::Tool> tool = Require<gp::Tool>(gp::FindTool(L"UpdateTrafficIncidents"));
  gp::Parameters parameters = tool->ParameterInfo();
  // Follows the order in the incidents section, the reverse of the other section's, so the list
  // comes from the right one.
  EXPECT_THAT(parameters[L"provider"].domain.keywords, ElementsAre(L"TomTom", L"Navteq"));
  parameters[L"incidents_feature_class_location"].SetText(PathText(database_path()));
  parameters[L"incidents_feature_class_name"].SetText(L"Incidents");
  parameters[L"time_zone_boundaries"].SetText(Path(L"Zones"));
  // The integer field exists but has an unsuitable type; the other name is no field of the class.
  // Each has its own error code, so the user learns which of the two it is.
  for (const auto& [field, error] :
       std::vector<std::pair<std::wstring, int32_t>>{{L"Offset", 308}, {L"Nothing", 728}}) {
    parameters[L"time_zone_id_field"].SetText(field);
    tool->Validate(parameters, true, environment_);
    // No provider was set in this test, so the values below belong to the one chosen at the start.
    EXPECT_EQ(parameters[L"user_name"].Text(), L"APIKEY");
    EXPECT_THAT(parameters[L"regions"].List(), ElementsAre(L"East"));
    // The output is derived from the location and the name and is known before the run.
    EXPECT_EQ(parameters[L"traffic_incidents"].Text(), Path(L"Incidents"));
    EXPECT_EQ(parameters[L"time_zone_id_field"].message.code, error) << field;
  }
  // A location that ends in a separator names the class with one.
  for (const std::wstring separator : {L"/", L"\\", L"//"}) {
    // "traffic.lms//" with "Incidents" must still give "traffic.lms/Incidents", or the output
    // would name the same class by another path.
    parameters[L"incidents_feature_class_location"].SetText(PathText(database_path()) + separator);
    tool->Validate(parameters, true, environment_);
    EXPECT_EQ(parameters[L"traffic_incidents"].Text(), Path(L"Incidents")) << ToUtf8(separator);
  }
}

// The two failures happen at different points, one at the sign-in and one at the connection, and
// neither may leave an empty class in the database.
TEST_F(UpdateTrafficIncidentsTool, ARefusedSignInOrAnUnreachableServerLeavesNoFeatureClass) {
  ToolOutcome outcome = Run({{L"provider", L"TomTom"},
                             {L"user_name", L"someone"},
                             {L"password", L"k"},
                             {L"regions", L"East"},
                             {L"time_zone_boundaries", Path(L"Zones")},
                             {L"time_zone_id_field", L"TZID"}});
  EXPECT_THAT(outcome.Codes(), ElementsAre(30102));
  EXPECT_EQ(outcome.Text(L"update_succeeded"), L"false");
  EXPECT_FALSE(FindCatalogItem(Path(L"Incidents")).has_value());

  outcome = Run({{L"provider", L"navteq"}, {L"user_name", L"u"}, {L"password", L"secret-2"}, {L"regions", L"North"}});
  EXPECT_FALSE(outcome.succeeded);
  // The incidents tool has a general failure code of its own; the traffic data tool uses 30103.
  EXPECT_THAT(outcome.Codes(), Contains(30104));
  EXPECT_THAT(outcome.Log(), testing::Not(HasSubstr("secret-2")));
  EXPECT_FALSE(FindCatalogItem(Path(L"Incidents")).has_value());
}

// The local times need both the zones and their field; the one given alone is not dropped without a word.
TEST_F(UpdateTrafficIncidentsTool, TheTimeZonesAndTheirFieldAreGivenTogether) {
  const std::pair<gp::Argument, std::string> cases[] = {
      {{L"time_zone_id_field", L"TZID"}, "time_zone_boundaries: "},
      {{L"time_zone_boundaries", Path(L"Zones")}, "time_zone_id_field: "}};
  // Each round gives one of the two values and expects the message to name the other.
  for (const auto& [given, missing] : cases) {
    const ToolOutcome outcome =
        Run({{L"provider", L"TomTom"}, {L"user_name", L"u"}, {L"password", L"k"}, {L"regions", L"East"}, given});
    EXPECT_FALSE(outcome.succeeded);
    // The only code, although this user name would otherwise be refused at the sign-in: the
    // arguments are checked before that.
    EXPECT_THAT(outcome.Codes(), ElementsAre(530)) << missing;
    EXPECT_THAT(outcome.Log(), HasSubstr(missing + "The other values make this one necessary."));
    EXPECT_FALSE(FindCatalogItem(Path(L"Incidents")).has_value());
  }
}

// Both targets exist already and must not be replaced: one is the street class that a network is
// built on, the other holds polygons instead of points.
TEST_F(UpdateTrafficIncidentsTool, ReplacesNoStreetsOfANetworkNorAClassOfOtherShapes) {
  const TestNetwork town = Streets("A---B---C").Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
  // Taken from the network's schema, so the test does not depend on how the streets class is
  // named.
  const std::wstring streets = town->schema().sources.front().name;
  struct Case {
    std::wstring location, name;
    std::string reason;
  };
  const Case cases[] = {{town.workspace()->Path(), streets, "is a source of the network"},
                        {PathText(database_path()), L"Zones", "is not a class of points"}};
  for (const Case& c : cases) {
    // Opened and counted before the run. The count afterwards shows that the refusal came before
    // any row was touched.
    const Ref<Table> table = OpenTable(c.location + L"/" + c.name);
    const int64_t rows = table->RowCount();
    // Calls the tool directly, since the fixture's Run would add its own location and class name
    // to the ones given here.
    const ToolOutcome outcome = RunTool(L"UpdateTrafficIncidents",
                                        {{L"provider", L"TomTom"},
                                         {L"password", L"k"},
                                         {L"regions", L"East"},
                                         {L"incidents_feature_class_location", c.location},
                                         {L"incidents_feature_class_name", c.name}},
                                        environment_);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_THAT(outcome.Log(), HasSubstr(c.reason));
    EXPECT_EQ(table->RowCount(), rows);
  }
}

// A new class in a feature dataset takes the dataset's coordinate system, into which the points are projected; one
// made in the database itself is in WGS 84, as the vendors give the points.
TEST_F(UpdateTrafficIncidentsTool, ANewClassInAFeatureDatasetTakesItsCoordinateSystem) {
  const TemporaryFolder feeds;
  std::filesystem::create_directories(feeds.path() / "incidents");
  // One incident with a known position, compressed because the feed's file name ends in .gz.
  WriteFile(feeds.path() / "incidents/south.xml.gz",
            Gzip("<TRAFFICML_INCIDENTS TIMESTAMP='03/01/2024 10:05:00' TIMESTAMP_GMT_OFFSET='100'><TRAFFIC_ITEM>"
                 "<START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 11:00:00</END_TIME>"
                 "<TRAFFIC_ITEM_TYPE_DESC>CONSTRUCTION</TRAFFIC_ITEM_TYPE_DESC><LOCATION><GEOLOC><ORIGIN>"
                 "<LONGITUDE>9.5</LONGITUDE><LATITUDE>47.1</LATITUDE></ORIGIN></GEOLOC></LOCATION></TRAFFIC_ITEM>"
                 "</TRAFFICML_INCIDENTS>"));
  // The server uses TLS with a certificate made for this test, which the tool would not know; the
  // setting below makes it trusted for as long as the test runs.
  const SelfSignedCertificate certificate;
  const LocalServer server("traffic_feeds.py",
                           {"--folder", feeds.path().string(), "--user", "u", "--password", "p", "--certificate",
                            certificate.certificate().string(), "--key", certificate.key().string()});
  const ScopedSetting trust(kTrafficKey, L"TrustedCertificates", Json(PathText(certificate.certificate())));
  // Written only now, because the feed's URL needs the address that the running server was given.
  WriteFile(folder_.path() / "served.xml",
            "<TrafficProviders><UpdateTrafficIncidents><provider name='Navteq' "
            "clsid='kovuTravexor.NavteqTrafficProvider'><region name='South'><feed url='" +
                server.Address(true) +
                "/incidents/south.xml.gz'/></region></provider></UpdateTrafficIncidents>"
                "</TrafficProviders>");
  const ScopedSetting providers(kTrafficKey, L"ProvidersFile", Json(PathText(folder_.path() / "served.xml")));
  OpenWorkspace(PathText(database_path()))->CreateFeatureDataset(L"Alps", SpatialReference::FromCode(32632).get());

  // One location is a feature dataset in UTM zone 32N (32632), the other the database itself,
  // where the class must be in WGS 84 (4326). Both runs read the same feed.
  const std::tuple<std::wstring, std::wstring, int32_t> cases[] = {{Path(L"Alps"), L"InAlps", 32632},
                                                                   {PathText(database_path()), L"Plain", 4326}};
  for (const auto& [location, name, code] : cases) {
    const ToolOutcome outcome = RunTool(L"UpdateTrafficIncidents",
                                        {{L"provider", L"Navteq"},
                                         {L"user_name", L"u"},
                                         {L"password", L"p"},
                                         {L"regions", L"South"},
                                         {L"incidents_feature_class_location", location},
                                         {L"incidents_feature_class_name", name}},
                                        environment_);
    ASSERT_TRUE(outcome.succeeded) << outcome.Log();
    const Ref<Table> incidents = OpenTable(location + L"/" + name);
    EXPECT_EQ(incidents->GetSpatialReference()->FactoryCode(), code) << name;
    const Ref<Row> incident = incidents->GetRow(1);
    const Ref<Geometry> point = incident->Shape();
    // In UTM the point's x is about 538,000 metres, while in WGS 84 it stays 9.5 degrees. The
    // limit of 1000 tells the two apart, so a class that merely claims the projected system but
    // stores degrees is found out.
    EXPECT_EQ(point->Position().x > 1000, code == 32632) << name;
    // Brings both cases back to degrees, so one pair of expected values serves for both. The
    // tolerance allows for rounding on the way there and back.
    point->Project(SpatialReference::Wgs84());
    EXPECT_NEAR(point->Position().x, 9.5, 1e-7) << name;
    EXPECT_NEAR(point->Position().y, 47.1, 1e-7) << name;
  }
}

/// A server that publishes the incidents of the Navteq region "South", which the providers file of `folder` lists.
class ServedIncidents {
 public:
  // The members are ready when the body runs, so the server already has its address. The providers
  // file is written before the setting that names it is made.
  explicit ServedIncidents(const std::filesystem::path& folder) {
    std::filesystem::create_directories(feeds_.path() / "incidents");
    WriteFile(folder / "served.xml",
              "<TrafficProviders><UpdateTrafficIncidents><provider name='Navteq' "
              "clsid='kovuTravexor.NavteqTrafficProvider'><region name='South'><feed url='" +
                  server_.Address(true) +
                  "/incidents/south.xml.gz'/></region></provider></UpdateTrafficIncidents>"
                  "</TrafficProviders>");
    providers_.emplace(kTrafficKey, L"ProvidersFile", Json(PathText(folder / "served.xml")));
  }

  /// That many construction sites, all at one place.
  void Publish(int items) const {
    std::string xml = "<TRAFFICML_INCIDENTS TIMESTAMP='03/01/2024 10:05:00' TIMESTAMP_GMT_OFFSET='100'>";
    for (int i = 0; i < items; ++i) {
      xml +=
          "<TRAFFIC_ITEM><START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 11:00:00</END_TIME>"
          "<TRAFFIC_ITEM_TYPE_DESC>CONSTRUCTION</TRAFFIC_ITEM_TYPE_DESC><LOCATION><GEOLOC><ORIGIN>"
          "<LONGITUDE>9.5</LONGITUDE><LATITUDE>47.1</LATITUDE></ORIGIN></GEOLOC></LOCATION></TRAFFIC_ITEM>";
    }
    WriteFile(feeds_.path() / "incidents/south.xml.gz", Gzip(xml + "</TRAFFICML_INCIDENTS>"));
  }

 private:
  // The order of the members is the order in which they depend on each other: the server is
  // started with the folder and the certificate. In reverse, the settings go first, then the
  // server, and the folder last.
  const TemporaryFolder feeds_;
  const SelfSignedCertificate certificate_;
  const LocalServer server_{"traffic_feeds.py",
                            {"--folder", feeds_.path().string(), "--user", "u", "--password", "p", "--certificate",
                             certificate_.certificate().string(), "--key", certificate_.key().string()}};
  const ScopedSetting trust_{kTrafficKey, L"TrustedCertificates", Json(PathText(certificate_.certificate()))};
  // Optional because it is filled in the constructor's body, once the file it names has been
  // written.
  std::optional<ScopedSetting> providers_;
};

// A write that fails leaves the incidents of the update before; a new class it was making is not left behind.
TEST_F(UpdateTrafficIncidentsTool, AWriteThatFailsLeavesTheIncidentsOfTheUpdateBefore) {
  const ServedIncidents served(folder_.path());
  const auto update = [&] {
    return Run({{L"provider", L"Navteq"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"South"}});
  };
  // With 0 there is no class yet and the update has to create it; with 1 the class holds an
  // incident that a failed update must keep.
  for (const int before : {0, 1}) {
    SCOPED_TRACE(before);
    served.Publish(2);
    if (before > 0) {
      served.Publish(before);
      ASSERT_TRUE(update().succeeded);
      // The new feed has two incidents and the class one, so the row count shows whether the
      // update took effect.
      served.Publish(2);
    }
    int64_t held = before;  // what the class holds, 0 where there is none
    // Fails a later write in each round and ends with the first round in which no write was left
    // to fail.
    for (int64_t fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(fail_at);
      const auto [ran, failed] = RunFailingWrite(fail_at, [&] { return update(); });
      // Opened again after each run, so the check looks at the database as the run left it.
      const Ref<Workspace> database = OpenWorkspace(PathText(database_path()));
      if (ran.succeeded) {
        // Only a write that may fail, such as the choice of a journal, came before.
        ASSERT_EQ(database->OpenTable(L"Incidents")->RowCount(), 2);
        // The run succeeded in spite of the failed write, so the class now holds two rows. A
        // failure in a later round must leave those two, and not the number from the start.
        held = 2;
        if (!failed) break;
        continue;
      }
      // A run that failed without a failed write would have another cause, and the row counts
      // would prove nothing.
      ASSERT_TRUE(failed) << ran.Log();
      // The class was not there before the run, so even an empty one would be a leftover.
      if (held == 0) {
        ASSERT_FALSE(database->Contains(L"Incidents")) << ran.Log();
      } else {
        ASSERT_EQ(database->OpenTable(L"Incidents")->RowCount(), held) << ran.Log();
      }
    }
    // The last round left a class with two rows; the next pass must begin without one.
    OpenWorkspace(PathText(database_path()))->DeleteDataset(L"Incidents");
  }
}

// A cancel at each poll of an update in turn leaves the incidents of the update before, or no class where there was
// none; the update after the last cancel writes them all.
TEST_F(UpdateTrafficIncidentsTool, ACancelAtAnyPollLeavesTheIncidentsOfTheUpdateBefore) {
  // Works like the test of failing writes, but stops the update from outside: a cancel comes at
  // the first poll, then at the second, and so on.
  const ServedIncidents served(folder_.path());
  const auto update = [&](Ref<TrackCancel> cancel) {
    return Run({{L"provider", L"Navteq"}, {L"user_name", L"u"}, {L"password", L"p"}, {L"regions", L"South"}},
               std::move(cancel));
  };
  for (const int before : {0, 1}) {
    SCOPED_TRACE(before);
    if (before > 0) {
      served.Publish(before);
      ASSERT_TRUE(update(Make<TrackCancel>()).succeeded);
    }
    // Three differs from both starting counts, so a row count of 0, 1 or 3 tells which state the
    // class is in.
    served.Publish(3);
    int checks = 0;
    // Ends with the first update that finishes before the tracker cancels it. The counter then
    // holds the number of runs that were cancelled.
    for (;; ++checks) {
      SCOPED_TRACE(checks);
      const ToolOutcome ran = update(Make<StopAfter>(checks));
      const Ref<Workspace> database = OpenWorkspace(PathText(database_path()));
      if (ran.succeeded) {
        ASSERT_EQ(ran.Text(L"update_succeeded"), L"true");
        ASSERT_EQ(database->OpenTable(L"Incidents")->RowCount(), 3);
        break;
      }
      // A cancel is reported as an abort with a single code, and not as an error of the update.
      ASSERT_THAT(ran.Codes(Severity::kAbort), ElementsAre(E_ABORT)) << ran.Log();
      if (before == 0) {
        ASSERT_FALSE(database->Contains(L"Incidents")) << ran.Log();
      } else {
        // The feed's three incidents must not be mixed with the old ones: the class holds exactly
        // the rows it had, as if the update had never begun.
        ASSERT_EQ(database->OpenTable(L"Incidents")->RowCount(), before) << ran.Log();
      }
    }
    // With 0 the very first update would have gone through, so the tool would never have asked
    // about a cancel and the loop would have tested nothing.
    EXPECT_GT(checks, 0);
    OpenWorkspace(PathText(database_path()))->DeleteDataset(L"Incidents");
  }
}

// Calls the shared wrapper of the traffic tools directly with an update that only throws, so
// neither a server nor a providers file is needed.
TEST(TrafficUpdateFailures, OneWithoutATextOfItsOwnIsToldByItsCode) {
  gp::Environment environment;
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  gp::Execution run{environment, *messages, *cancel};
  const struct {
    HRESULT code;
    std::wstring text;
  } cases[] = {{E_OUTOFMEMORY, L"Out of memory."}, {E_UNEXPECTED, L"Unexpected error."}};
  for (const auto& [code, text] : cases) {
    // Both cases share one message list; without this the text of the first could satisfy the
    // check of the second.
    messages->Clear();
    // The HrException does not come out as it is: the wrapper adds its messages to the run and
    // throws a ToolError instead. The code 30103 is the general one that the update fails with.
    EXPECT_THROW(RunTrafficUpdate(run, 30103, [code] { throw HrException(code, L""); }), gp::ToolError);
    std::vector<std::wstring> errors;
    for (const GPMessage& message : messages->All()) errors.push_back(message.text);
    EXPECT_THAT(errors, Contains(text)) << std::hex << code;
    // An empty message would show the user a blank error line, so none may be among them.
    EXPECT_THAT(errors, Not(Contains(L""))) << std::hex << code;
  }
}

}  // namespace
}  // namespace kovu::test
