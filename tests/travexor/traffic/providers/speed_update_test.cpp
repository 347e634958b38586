#include "travexor/traffic/providers/speed_update.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/web/local_server.h"
#include "travexor/traffic/classes.h"
#include "travexor/traffic/providers/incident_features.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/navteq_loader.h"
#include "travexor/traffic/providers/traffic_download.h"
#include "travexor/traffic/providers/traffic_messages.h"
#include "travexor/traffic/providers/traffic_updater.h"
#include "travexor/traffic/traffic_flow.pb.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kUser[] = "analyst";
constexpr char kPassword[] = "s3cret-password";
constexpr char kApiKey[] = "k3y-0f-the-account";
constexpr char kUserInfoPassword[] = "w0rd-in-the-address";

std::string UtcText(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void WriteGzip(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, content.data(), static_cast<unsigned>(content.size()));
  gzclose(file);
}

/// A TrafficML 3.2 flow file made a minute ago: one location with a current and a predicted speed.
std::string NewerFlow(int location, double current, double predicted) {
  const std::string made = UtcText(std::chrono::system_clock::now() - std::chrono::minutes(1));
  std::ostringstream xml;
  xml << "<?xml version='1.0'?><TRAFFICML_REALTIME CREATED_TIMESTAMP='" << made << "' UNITS='imperial'>"
      << "<RWS TY='TMC' EBU_COUNTRY_CODE='D' TABLE_ID='1'><RW PBT='" << made << "'><FIS><FI>"
      << "<TMC PC='" << location << "' QD='+'/><CF JF='2' SP='" << current << "'/>"
      << "<PF><P SP='" << predicted << "' UT='40'/></PF></FI></FIS></RW></RWS></TRAFFICML_REALTIME>";
  return xml.str();
}

/// The older layout without predictions: the current speed only.
std::string OlderFlow(int location, double current) {
  const std::string made = UtcText(std::chrono::system_clock::now() - std::chrono::minutes(1));
  std::ostringstream xml;
  xml << "<TRAFFICML_REALTIME CREATED_TIMESTAMP='" << made << "' UNITS='imperial' EBU_COUNTRY_CODE='D' "
      << "TABLE_ID='1'><RWS TY='TMC'><RW><FIS><FI ID='" << location << "' QD='-'><CF JF='1' SP='" << current
      << "'/></FI></FIS></RW></RWS></TRAFFICML_REALTIME>";
  return xml.str();
}

/// A vendor's server over HTTPS with feeds of every kind, trusted through the traffic settings.
class TrafficFeeds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificate_ = new test::SelfSignedCertificate;
    feeds_ = new TemporaryFolder;
    const std::filesystem::path root = feeds_->path();
    WriteGzip(root / "ver3.2/north.xml.gz", NewerFlow(100, 30, 40));
    WriteGzip(root / "ver3.3/south.xml.gz", OlderFlow(200, 25));
    for (int region = 0; region < 6; ++region) {
      WriteGzip(root / ("ver3.2/r" + std::to_string(region) + ".xml.gz"), NewerFlow(300 + region, 20 + region, 50));
    }
    std::string cut;
    {
      WriteGzip(root / "ver3.2/whole.xml.gz", NewerFlow(400, 30, 40));
      cut = ReadFile(root / "ver3.2/whole.xml.gz");
    }
    WriteFile(root / "ver3.2/cut.xml.gz", cut.substr(0, cut.size() - 12));
    const std::string whole = NewerFlow(400, 30, 40);
    WriteGzip(root / "ver3.2/cut-xml.xml.gz", whole.substr(0, whole.size() / 2));
    WriteFile(root / "ver3.2/plain.xml", whole);
    WriteGzip(root / "ver3.2/entity.xml.gz",
              "<!DOCTYPE t [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><TRAFFICML_REALTIME>&e;</TRAFFICML_REALTIME>");

    trafficFlow::TrafficFlowGroup group;
    group.mutable_metainformation()->set_createtimeutcseconds(static_cast<uint32_t>(std::time(nullptr) - 60));
    auto* flow = group.add_trafficflowwithpredictionpersection();
    flow->mutable_location()->set_tmc("D01p00500");
    flow->add_speedvector()->add_sectionspeed()->mutable_speed()->set_averagespeedkmph(80);
    std::filesystem::create_directories(root / "tomtom/east");
    std::ofstream proto(root / "tomtom/east/content.proto", std::ios::binary);
    group.SerializeToOstream(&proto);
    proto.close();
    std::filesystem::create_directories(root / "tomtom/cut");
    WriteFile(root / "tomtom/cut/content.proto", group.SerializeAsString().substr(0, 9));
    // Whole files that give no speeds: a TomTom file of no location, a TrafficML item without its TMC.
    group.clear_trafficflowwithpredictionpersection();
    std::filesystem::create_directories(root / "tomtom/quiet");
    WriteFile(root / "tomtom/quiet/content.proto", group.SerializeAsString());
    std::string untold = NewerFlow(500, 30, 40);
    untold.replace(untold.find("<TMC"), untold.find("/>", untold.find("<TMC")) + 2 - untold.find("<TMC"), "");
    WriteGzip(root / "ver3.2/untold.xml.gz", untold);

    WriteFile(root / "tomtom/east/content.xml",
              "<d2LogicalModel xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><payloadPublication>"
              "<publicationTime>2024-03-01T10:05:00Z</publicationTime><situation><situationRecord "
              "xsi:type='Accident'><generalPublicComment><comment><value>two cars</value></comment>"
              "</generalPublicComment><groupOfLocations><locationContainedInGroup><locationExtension><openlr>"
              "<binary>CwAAAf///wA=</binary></openlr><roadNumber>A1</roadNumber></locationExtension>"
              "</locationContainedInGroup></groupOfLocations></situationRecord></situation></payloadPublication>"
              "</d2LogicalModel>");
    WriteGzip(root / "incidents/north.xml.gz",
              "<TRAFFICML_INCIDENTS TIMESTAMP='03/01/2024 10:05:00' TIMESTAMP_GMT_OFFSET='100'><TRAFFIC_ITEM>"
              "<START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 11:00:00</END_TIME>"
              "<TRAFFIC_ITEM_TYPE_DESC>ACCIDENT</TRAFFIC_ITEM_TYPE_DESC></TRAFFIC_ITEM></TRAFFICML_INCIDENTS>");
    WriteGzip(root / "incidents/south.xml.gz",
              "<TRAFFICML_INCIDENTS TIMESTAMP='03/01/2024 10:05:00' TIMESTAMP_GMT_OFFSET='100'><TRAFFIC_ITEM>"
              "<START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 11:00:00</END_TIME>"
              "<TRAFFIC_ITEM_TYPE_DESC>CONSTRUCTION</TRAFFIC_ITEM_TYPE_DESC>"
              "<TRAFFIC_ITEM_DESCRIPTION TYPE='short_desc'>left&#9;lane closed</TRAFFIC_ITEM_DESCRIPTION>"
              "<LOCATION><GEOLOC><ORIGIN><LONGITUDE>9.5</LONGITUDE><LATITUDE>47.1</LATITUDE></ORIGIN></GEOLOC>"
              "</LOCATION></TRAFFIC_ITEM></TRAFFICML_INCIDENTS>");

    server_ = new test::LocalServer(
        "traffic_feeds.py",
        {"--folder", root.string(), "--user", kUser, "--password", kPassword, "--api-key", kApiKey, "--certificate",
         certificate_->certificate().string(), "--key", certificate_->key().string()});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete feeds_;
    delete certificate_;
  }

  void SetUp() override {
    trust_.emplace(L"Software\\KOVU\\Travexor\\Traffic", L"TrustedCertificates",
                   Json(PathText(certificate_->certificate())));
  }

  static std::shared_ptr<TrafficRegionEntry> Region(const std::wstring& name, const std::string& path) {
    auto region = std::make_shared<TrafficRegionEntry>(name, L"UTC");
    region->AddFeed(TrafficFeedEntry{.url = FromUtf8(server_->Address(true) + path)});
    return region;
  }

  static TrafficCredentialTexts Navteq(std::string password = kPassword) {
    return {FromUtf8(kUser), FromUtf8(password), L""};
  }

  /// Runs an update by a provider of the class into a new folder, with the CSV copy; gives the CSV's rows by TMC code.
  std::map<std::wstring, std::vector<std::wstring>> Update(const Guid& provider_class,
                                                           const TrafficCredentialTexts& credentials,
                                                           const TrafficRegions& regions,
                                                           TrackCancel* cancel = nullptr) {
    setenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT", "1", 1);
    UpdateTrafficSpeedData(*Create<ITrafficProvider2>(provider_class), traffic::CredentialsObjectOf(credentials),
                           traffic::RegionObjectsOf(regions), {output_.path(), 30, {}, SpeedUnit::kMilesPerHour},
                           &messages_, cancel);
    unsetenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT");
    return CsvRows(output_.path());
  }

  /// The rows of the CSV copies in a folder, by TMC code.
  static std::map<std::wstring, std::vector<std::wstring>> CsvRows(const std::filesystem::path& folder) {
    std::map<std::wstring, std::vector<std::wstring>> rows;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".csv") continue;
      std::istringstream lines(ReadFile(entry.path()));
      std::string line;
      std::getline(lines, line);  // the header
      while (std::getline(lines, line)) {
        std::vector<std::wstring> cells = Split(FromUtf8(line), L',');
        const std::wstring tmc = cells.front();
        rows[tmc] = {cells.begin() + 2, cells.end()};
      }
    }
    return rows;
  }

  bool WroteNothing() const { return std::filesystem::is_empty(output_.path()); }

  /// A PEM file with the client certificate and its key, as `cert_file` names one.
  std::wstring ClientCertificate() const {
    const std::filesystem::path pem = keys_.path() / "client.pem";
    std::ofstream(pem) << ReadFile(certificate_->certificate()) << ReadFile(certificate_->key());
    return PathText(pem);
  }

  std::wstring AllMessages() const {
    std::wstring all;
    for (const GPMessage& message : messages_.All()) all += message.text + L"\n";
    return all;
  }

  /// Replaces the features of the class with the incidents that the updater gets from a provider of the class.
  void UpdateIncidents(const Guid& provider_class, const TrafficCredentialTexts& credentials,
                       const TrafficRegions& regions, Table& incidents) {
    Check(Create<ITrafficUpdater>(CLSID_TrafficUpdater)
              ->UpdateIncidents(provider_class, traffic::CredentialsObjectOf(credentials),
                                traffic::RegionObjectsOf(regions), nullptr, std::nullopt, &incidents, &messages_,
                                nullptr));
  }

  static test::SelfSignedCertificate* certificate_;
  static TemporaryFolder* feeds_;
  static test::LocalServer* server_;

  const ClassTable classes_{kProgIdPrefix, TrafficClasses()};
  test::PrivateSettings settings_;
  std::optional<ScopedSetting> trust_;
  TemporaryFolder output_;
  TemporaryFolder keys_;
  Messages messages_;
};

test::SelfSignedCertificate* TrafficFeeds::certificate_ = nullptr;
TemporaryFolder* TrafficFeeds::feeds_ = nullptr;
test::LocalServer* TrafficFeeds::server_ = nullptr;

TEST_F(TrafficFeeds, NavteqSpeedsOfBothLayoutsReachTheTablesAndTheCsvCopy) {
  const auto rows = Update(CLSID_NavteqTrafficProvider, Navteq(),
                           {Region(L"North", "/ver3.2/north.xml.gz"), Region(L"South", "/ver3.3/south.xml.gz")});
  EXPECT_THAT(rows.at(L"D01N00100"), ElementsAre(L"30", L"40"));
  EXPECT_THAT(rows.at(L"D01-00100"), ElementsAre(L"30", L"40"));
  EXPECT_THAT(rows.at(L"D01P00200"), ElementsAre(L"25", L"-1"));
  EXPECT_THAT(rows.at(L"D01+00200"), ElementsAre(L"25", L"-1"));
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_THAT(TrafficTablesIn(output_.path() / "v1"), testing::SizeIs(1));
}

TEST_F(TrafficFeeds, TheUpdaterWritesWhatItsSpeedUpdateWrites) {
  const TrafficRegions regions{Region(L"North", "/ver3.2/north.xml.gz"), Region(L"South", "/ver3.3/south.xml.gz")};
  const auto direct = Update(CLSID_NavteqTrafficProvider, Navteq(), regions);
  ASSERT_EQ(direct.size(), 4u);

  const TemporaryFolder output;
  const auto updater = Create<ITrafficUpdater2>(CLSID_TrafficUpdater);
  setenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT", "1", 1);
  EXPECT_OK(updater->UpdateSpeedsWithUnits(CLSID_NavteqTrafficProvider, traffic::CredentialsObjectOf(Navteq()),
                                           traffic::RegionObjectsOf(regions), PathText(output.path()), 0, 30, false,
                                           Variant(), 30, &messages_, nullptr));
  unsetenv("LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT");
  EXPECT_EQ(CsvRows(output.path()), direct);
  EXPECT_THAT(TrafficTablesIn(output.path() / "v1"), testing::SizeIs(1));
}

TEST_F(TrafficFeeds, TomTomSpeedsComeWithTheKeyInTheAddress) {
  const auto rows =
      Update(CLSID_TomTomTrafficProvider, {L"apikey", FromUtf8(kApiKey), L""}, {Region(L"East", "/tomtom/east/")});
  EXPECT_THAT(rows.at(L"D01P00500"), ElementsAre(L"49.7101"));
  EXPECT_THAT(rows.at(L"D01+00500"), ElementsAre(L"49.7101"));
}

TEST_F(TrafficFeeds, ARefusedSignInFailsTheUpdateAndWritesNothing) {
  const TrafficRegions north{Region(L"North", "/ver3.2/north.xml.gz")};
  const TrafficRegions east{Region(L"East", "/tomtom/east/")};
  const std::function<void()> refused[] = {
      [&] { Update(CLSID_NavteqTrafficProvider, Navteq("wrong"), north); },
      [&] {
        Update(CLSID_TomTomTrafficProvider, {L"APIKEY", L"not-the-key", L""}, east);
      },
      [&] {
        Update(CLSID_TomTomTrafficProvider, {FromUtf8(kUser), FromUtf8(kApiKey), L""}, east);
      },
      // One cause of two regions is told once, by its code: neither region's error is.
      [&] {
        Update(CLSID_NavteqTrafficProvider, Navteq("wrong"), {north[0], Region(L"South", "/ver3.2/north.xml.gz")});
      },
  };
  for (const auto& update : refused) {
    try {
      update();
      ADD_FAILURE();
    } catch (const HrException& failure) {
      EXPECT_EQ(failure.Code(), kTrafficSignInRefused);
    }
    EXPECT_TRUE(WroteNothing());
  }
  EXPECT_THAT(AllMessages(), Not(HasSubstr(L"not-the-key")));
  EXPECT_THAT(AllMessages(), Not(HasSubstr(L"wrong")));
  EXPECT_THAT(AllMessages(), Not(HasSubstr(L"failed for")));
}

TEST_F(TrafficFeeds, ACutGzipOrAnExternalEntityFailsItsRegionAndWritesNothing) {
  for (const char* feed : {"/ver3.2/cut.xml.gz", "/ver3.2/entity.xml.gz"}) {
    messages_.Clear();
    try {
      Update(CLSID_NavteqTrafficProvider, Navteq(), {Region(L"North", feed)});
      ADD_FAILURE() << feed;
    } catch (const HrException& failure) {
      EXPECT_EQ(failure.Code(), E_FAIL) << feed;
      EXPECT_THAT(failure.GetErrorDescription(), HasSubstr(L"Traffic data update failed for North region.")) << feed;
    }
    EXPECT_TRUE(WroteNothing()) << feed;
  }
  // Beside a sound region, the failure is only a warning.
  messages_.Clear();
  const auto rows = Update(CLSID_NavteqTrafficProvider, Navteq(),
                           {Region(L"North", "/ver3.2/north.xml.gz"), Region(L"West", "/ver3.2/cut.xml.gz")});
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_.All()[0].severity, Severity::kWarning);
}

TEST_F(TrafficFeeds, RegionsThatAllFailForReasonsOfTheirOwnAreEachToldWhy) {
  // Each reason once, in the order of the regions' names whichever download ends first: the thrown one last, as the
  // tool adds it after the others.
  for (const char* held : {"/ver3.2/cut.xml.gz?hold=1", "/ver3.2/entity.xml.gz?hold=1"}) {
    messages_.Clear();
    const bool north_held = std::string_view(held).starts_with("/ver3.2/cut");
    std::vector<std::wstring> told;
    try {
      Update(CLSID_NavteqTrafficProvider, Navteq(),
             {Region(L"South", north_held ? "/ver3.2/entity.xml.gz" : held),
              Region(L"north", north_held ? held : "/ver3.2/cut.xml.gz")});
      ADD_FAILURE();
    } catch (const HrException& failure) {
      EXPECT_EQ(failure.Code(), E_FAIL);
      for (const GPMessage& message : messages_.All()) {
        if (message.severity == Severity::kError) told.push_back(message.text);
      }
      told.push_back(failure.GetErrorDescription());
    }
    ASSERT_EQ(told.size(), 2u) << held;
    EXPECT_THAT(told[0], testing::StartsWith(L"Traffic data update failed for north region.")) << held;
    EXPECT_THAT(told[1], testing::StartsWith(L"Traffic data update failed for South region.")) << held;
    EXPECT_TRUE(WroteNothing());
  }
}

TEST_F(TrafficFeeds, AFeedThatCannotBeReadIsNamedByItsAddressNotByTheTemporaryFile) {
  const Guid navteq = CLSID_NavteqTrafficProvider;
  const Guid tomtom = CLSID_TomTomTrafficProvider;
  const struct {
    Guid provider;
    TrafficCredentialTexts credentials;
    std::string feed;
    std::string named;
  } cases[] = {
      {navteq, Navteq(), "/ver3.2/cut.xml.gz", "/ver3.2/cut.xml.gz"},
      {navteq, Navteq(), "/ver3.2/cut-xml.xml.gz", "/ver3.2/cut-xml.xml.gz"},
      {navteq, Navteq(), "/ver3.2/plain.xml", "/ver3.2/plain.xml"},
      // A token in the query, and the password anywhere, show no more than the key in the path.
      {navteq, Navteq(), std::string("/ver3.2/cut.xml.gz?region=north&token=") + kApiKey,
       "/ver3.2/cut.xml.gz?region=***&token=***"},
      {navteq, Navteq(), std::string("/ver3.2/cut.xml.gz?") + kApiKey + "#" + kPassword, "/ver3.2/cut.xml.gz?***#***"},
      // An item without a value is hidden whole; empty items and the fragment stay as they are.
      {navteq, Navteq(), "/ver3.2/cut.xml.gz?&north&day=mon&#top", "/ver3.2/cut.xml.gz?&***&day=***&#top"},
      {tomtom, {L"apikey", FromUtf8(kApiKey), L""}, "/tomtom/cut/", "/tomtom/cut/***/content.proto"},
  };
  for (const auto& each : cases) {
    messages_.Clear();
    std::wstring failed;
    try {
      Update(each.provider, each.credentials, {Region(L"North", each.feed)});
      ADD_FAILURE() << each.feed;
    } catch (const HrException& failure) {
      failed = failure.GetErrorDescription() + L"\n" + AllMessages();
    }
    EXPECT_THAT(failed, HasSubstr(FromUtf8(server_->Address(true) + each.named))) << each.feed;
    EXPECT_THAT(failed, Not(HasSubstr(L".tmp"))) << each.feed;
    EXPECT_THAT(failed, Not(HasSubstr(FromUtf8(kApiKey)))) << each.feed;
    EXPECT_THAT(failed, Not(HasSubstr(FromUtf8(kPassword)))) << each.feed;
  }
}

TEST_F(TrafficFeeds, AnUnusableAddressIsReportedWithoutTheKey) {
  auto region = std::make_shared<TrafficRegionEntry>(L"East", L"UTC");
  region->AddFeed(TrafficFeedEntry{.url = L"https://127.0.0.1:1/tomtom/east/"});
  EXPECT_THROW(Update(CLSID_TomTomTrafficProvider, {L"APIKEY", FromUtf8(kApiKey), L""}, {region}), HrException);
  EXPECT_THAT(AllMessages(), HasSubstr(std::wstring(Message::TrafficStorageUnusable)));
  EXPECT_THAT(AllMessages(), Not(HasSubstr(FromUtf8(kApiKey))));
  EXPECT_TRUE(WroteNothing());
}

TEST_F(TrafficFeeds, AFeedThatCannotBeDownloadedKeepsItsMessageAndIsToldWhy) {
  const test::LocalServer plain("http_behaviours.py", {});
  const std::string secure = server_->Address(true);
  const struct {
    std::string url;
    std::string why;
  } cases[] = {
      {"ftp://127.0.0.1/ver3.2/north.xml.gz", "is no http or https URL"},
      {"file://localhost/ver3.2/north.xml.gz", "is no http or https URL"},
      {"https://[::1/ver3.2/north.xml.gz", "is no http or https URL: an unclosed IPv6 address."},
      // A password in the address itself is not shown either.
      {"https://north:" + std::string(kUserInfoPassword) + "@127.0.0.1/ver3.2/north.xml.gz",
       "https://north:***@127.0.0.1/ver3.2/north.xml.gz is no http or https URL: user names in the URL are not "
       "supported."},
      {"https://feeds.invalid/ver3.2/north.xml.gz", "cannot resolve feeds.invalid"},
      {"https://127.0.0.1:1/ver3.2/north.xml.gz", "cannot connect to 127.0.0.1"},
      // A token in the query is shown no more than where the feed cannot be read.
      {"https://127.0.0.1:1/ver3.2/north.xml.gz?token=" + std::string(kApiKey),
       "https://127.0.0.1:1/ver3.2/north.xml.gz?token=***: cannot connect"},
      {"https" + plain.Address().substr(4) + "/ver3.2/north.xml.gz", "TLS with 127.0.0.1 failed"},
      {secure + "/ver3.2/missing.xml.gz", "The traffic server answered 404 for " + secure},
      // The password goes only over https, so a plain address is refused before any connect.
      {plain.Address() + "/ver3.2/north.xml.gz", "credentials are sent only over https"},
  };
  for (const auto& each : cases) {
    messages_.Clear();
    auto region = std::make_shared<TrafficRegionEntry>(L"North", L"UTC");
    region->AddFeed(TrafficFeedEntry{.url = FromUtf8(each.url)});
    EXPECT_THROW(Update(CLSID_NavteqTrafficProvider, Navteq(), {region}), HrException) << each.url;
    EXPECT_THAT(AllMessages(), HasSubstr(L"Traffic data update failed for North region. Invalid URL to the traffic "
                                         L"data storage. "))
        << each.url;
    EXPECT_THAT(AllMessages(), HasSubstr(FromUtf8(each.why))) << each.url;
    EXPECT_THAT(AllMessages(), Not(HasSubstr(FromUtf8(kPassword)))) << each.url;
    EXPECT_THAT(AllMessages(), Not(HasSubstr(FromUtf8(kApiKey)))) << each.url;
    EXPECT_THAT(AllMessages(), Not(HasSubstr(FromUtf8(kUserInfoPassword)))) << each.url;
  }
}

// Without a user name the certificate is what signs in; its downloads take another way to the server.
TEST_F(TrafficFeeds, ACertificatesDownloadThatFailsIsToldWhy) {
  const TrafficCredentialTexts certificate{L"", L"", ClientCertificate()};
  const struct {
    std::string url;
    std::string why;
  } cases[] = {
      {"https://feeds.invalid/ver3.2/north.xml.gz",
       "Cannot download the traffic file "
       "https://feeds.invalid/ver3.2/north.xml.gz: cannot resolve "
       "feeds.invalid"},
      {"https://127.0.0.1:1/ver3.2/north.xml.gz?token=" + std::string(kApiKey),
       "Cannot download the traffic file https://127.0.0.1:1/ver3.2/north.xml.gz?token=***: cannot connect to "
       "127.0.0.1"},
  };
  for (const auto& each : cases) {
    messages_.Clear();
    auto region = std::make_shared<TrafficRegionEntry>(L"North", L"UTC");
    region->AddFeed(TrafficFeedEntry{.url = FromUtf8(each.url)});
    EXPECT_THROW(Update(CLSID_NavteqTrafficProvider, certificate, {region}), HrException) << each.url;
    EXPECT_THAT(AllMessages(), HasSubstr(L"Invalid URL to the traffic data storage. " + FromUtf8(each.why)))
        << each.url;
    EXPECT_THAT(AllMessages(), Not(HasSubstr(FromUtf8(kApiKey)))) << each.url;
  }
}

// The server holds its answer far longer than a cancel may take, with a password or with a certificate.
TEST_F(TrafficFeeds, ACancelStopsTheDownloadsUnderWayAndWritesNothing) {
  for (const TrafficCredentialTexts& credentials : {Navteq(), TrafficCredentialTexts{L"", L"", ClientCertificate()}}) {
    messages_.Clear();
    TrafficRegions regions;
    for (const wchar_t* name : {L"North", L"South"}) regions.push_back(Region(name, "/ver3.2/north.xml.gz?hold=60"));
    const Ref<TrackCancel> cancel = Make<TrackCancel>();
    std::thread pressing([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      cancel->Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const test::Outcome outcome =
        test::OutcomeOf([&] { Update(CLSID_NavteqTrafficProvider, credentials, regions, cancel.get()); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    pressing.join();
    EXPECT_EQ(outcome.code, E_ABORT) << outcome.description;
    EXPECT_LT(took.count(), 20) << "within the server's hold";
    EXPECT_THAT(AllMessages(), IsEmpty());
    EXPECT_TRUE(WroteNothing());
  }
}

// A cancel at each poll of an update of two regions in turn, into a folder that holds the files of an update before:
// the update ends as cancelled and leaves those files as they were; the update after the last cancel writes the speeds
// of both regions.
TEST_F(TrafficFeeds, AnUpdateCancelledAtAnyPollLeavesTheFolderAsItWas) {
  const auto files = [&] {
    std::map<std::string, std::string> kept;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output_.path())) {
      if (entry.is_regular_file()) kept[entry.path().lexically_relative(output_.path()).string()] = ReadFile(entry);
    }
    return kept;
  };
  Update(CLSID_NavteqTrafficProvider, Navteq(), {Region(L"North", "/ver3.2/north.xml.gz")});
  const auto before = files();
  ASSERT_FALSE(before.empty());
  const TrafficRegions regions = {Region(L"North", "/ver3.2/north.xml.gz"), Region(L"South", "/ver3.3/south.xml.gz")};
  int checks = 0;
  for (;; ++checks) {
    SCOPED_TRACE(checks);
    messages_.Clear();
    const Ref<TrackCancel> cancel = Make<test::StopAfter>(checks);
    const test::Outcome outcome =
        test::OutcomeOf([&] { Update(CLSID_NavteqTrafficProvider, Navteq(), regions, cancel.get()); });
    if (outcome.code == S_OK) break;
    ASSERT_EQ(outcome.code, E_ABORT) << outcome.description;
    ASSERT_EQ(files(), before);
  }
  EXPECT_GT(checks, 5);
  const auto rows = CsvRows(output_.path());
  EXPECT_THAT(rows.at(L"D01N00100"), ElementsAre(L"30", L"40"));
  EXPECT_THAT(rows.at(L"D01P00200"), ElementsAre(L"25", L"-1"));
}

TEST(TrafficMessagesHandler, AnUnusableStorageIsNamedByItsKindAndKeepsTheDownloadsReason) {
  const std::wstring loaders(Message::TrafficStorageUnusable);
  const struct {
    TrafficUpdateKind kind;
    std::wstring text;
    std::wstring told;
  } cases[] = {
      {TrafficUpdateKind::kSpeeds, loaders,
       L"Traffic data update failed for North region. Invalid URL to the traffic data storage."},
      {TrafficUpdateKind::kIncidents, loaders,
       L"Traffic incidents update failed for North region. Invalid URL to the traffic incidents storage."},
      {TrafficUpdateKind::kIncidents, loaders + L" GET https://h/x: cannot connect to h.",
       L"Traffic incidents update failed for North region. Invalid URL to the traffic incidents storage. GET "
       L"https://h/x: cannot connect to h."},
      // A loader's own text of that code is not taken for a reason.
      {TrafficUpdateKind::kSpeeds, L"Something else.",
       L"Traffic data update failed for North region. Invalid URL to the traffic data storage."},
  };
  for (const auto& each : cases) {
    TrafficMessagesHandler handler(each.kind);
    handler.AddError(L"North", {kTrafficStorageUnusable, each.text});
    ASSERT_EQ(handler.messages().All().size(), 1u);
    EXPECT_EQ(handler.messages().All()[0].text, each.told) << each.text;
    EXPECT_EQ(handler.messages().All()[0].code, kTrafficStorageUnusable);
  }
}

TEST_F(TrafficFeeds, IncidentsOfBothVendorsComeAsRowsOfTheirRegion) {
  NavteqDataProvider navteq;
  TomTomDataProvider tomtom;
  const auto rows_of = [](RegionIncidentEnumerator& regions) {
    std::vector<std::wstring> seen;
    RegionIncidentEnumerator::Entry entry;
    while (regions.Next(entry)) {
      EXPECT_FALSE(entry.error) << (entry.error ? entry.error->text : L"");
      if (!entry.records) continue;
      std::vector<IncidentValue> row;
      while (entry.records->Next(row)) {
        const auto* type = std::get_if<std::wstring>(&row[2]);
        seen.push_back(entry.region + L" " + entry.time_zone + L" " + (type ? *type : L"?"));
      }
    }
    return seen;
  };
  EXPECT_THAT(rows_of(*navteq.GetRegionIncidents({Region(L"North", "/incidents/north.xml.gz")}, Navteq())),
              ElementsAre(L"North UTC ACCIDENT"));
  EXPECT_THAT(
      rows_of(*tomtom.GetRegionIncidents({Region(L"East", "/tomtom/east/")}, {L"APIKEY", FromUtf8(kApiKey), L""})),
      ElementsAre(L"East UTC ACCIDENT"));
}

TEST_F(TrafficFeeds, IncidentsReplaceTheFeaturesOfTheClassUnlessTheSignInIsRefused) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> incidents = workspace->CreateTable({.name = L"Incidents", .fields = CreateIncidentFields()});
  incidents->Insert({{L"IncidentType", L"YESTERDAY"}});
  const TrafficRegions regions{Region(L"North", "/incidents/north.xml.gz"),
                               Region(L"South", "/incidents/south.xml.gz")};

  try {
    UpdateIncidents(CLSID_NavteqTrafficProvider, Navteq("wrong"), regions, *incidents);
    FAIL() << "the sign-in was refused";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), kTrafficSignInRefused);
    EXPECT_THAT(failure.GetErrorDescription(), Not(HasSubstr(FromUtf8(kPassword))));
  }
  EXPECT_EQ(incidents->RowCount(), 1);

  UpdateIncidents(CLSID_NavteqTrafficProvider, Navteq(), regions, *incidents);
  EXPECT_THAT(AllMessages(), IsEmpty());
  std::map<std::wstring, Ref<Row>> by_type;
  for (Row& row : incidents->Search()) by_type[row.Text(row.FindField(L"IncidentType"))] = &row;
  ASSERT_EQ(by_type.size(), 2u);
  const Ref<Row> works = by_type[L"CONSTRUCTION"];
  ASSERT_TRUE(works);
  EXPECT_EQ(works->Text(works->FindField(L"Description")), L"left lane closed");
  const OleDate start = works->Value(L"Start_UTCTime").ToDate();
  EXPECT_NEAR(start.days, OleDate::FromCivil({2024, 3, 1, 9})->days, 1e-9);
  EXPECT_EQ(works->Shape()->Position(), (Vertex{9.5, 47.1}));
  EXPECT_TRUE(works->IsNull(works->FindField(L"Start_LocalTime")));  // no time zones were given
  EXPECT_TRUE(by_type.contains(L"ACCIDENT"));

  // The other vendor's update takes the place of the first.
  UpdateIncidents(CLSID_TomTomTrafficProvider, {L"APIKEY", FromUtf8(kApiKey), L""}, {Region(L"East", "/tomtom/east/")},
                  *incidents);
  ASSERT_EQ(incidents->RowCount(), 1);
  const Ref<Row> accident = incidents->Search()->Next();
  EXPECT_EQ(accident->Text(accident->FindField(L"IncidentType")), L"ACCIDENT");
  EXPECT_EQ(accident->Text(accident->FindField(L"Location")), L"A1");
  EXPECT_EQ(accident->Text(accident->FindField(L"Description")), L"two cars");
  const double unit = 0.5 * 360 / (1 << 24);  // the first point of the OpenLR reference
  EXPECT_NEAR(accident->Shape()->Position().x, unit, 1e-9);
  EXPECT_NEAR(accident->Shape()->Position().y, -unit, 1e-9);
}

TEST_F(TrafficFeeds, ChosenRegionsWithoutFeedsFailTheUpdateAndSaySo) {
  const TrafficRegions bare{std::make_shared<TrafficRegionEntry>(L"Empty", L"UTC")};
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> incidents = workspace->CreateTable({.name = L"Incidents", .fields = CreateIncidentFields()});
  incidents->Insert({{L"IncidentType", L"YESTERDAY"}});
  const std::function<void()> updates[] = {
      [&] { Update(CLSID_NavteqTrafficProvider, Navteq(), bare); },
      [&] {
        UpdateIncidents(CLSID_TomTomTrafficProvider, {L"APIKEY", FromUtf8(kApiKey), L""}, bare, *incidents);
      },
  };
  for (const auto& update : updates) {
    const test::Outcome outcome = test::OutcomeOf(update);
    EXPECT_EQ(outcome.code, E_FAIL);
    EXPECT_EQ(outcome.description, "None of the chosen regions has a feed in the providers file.");
  }
  EXPECT_TRUE(WroteNothing());
  EXPECT_EQ(incidents->RowCount(), 1);
}

// A region whose feed is read but gives no speeds has a feed all the same: the update says that none gave speeds.
TEST_F(TrafficFeeds, RegionsWhoseFeedsGiveNoSpeedsFailTheUpdateAsGivingNone) {
  const struct {
    Guid provider;
    TrafficCredentialTexts credentials;
    std::string path;
  } cases[] = {
      {CLSID_NavteqTrafficProvider, Navteq(), "/ver3.2/untold.xml.gz"},
      {CLSID_TomTomTrafficProvider, {L"APIKEY", FromUtf8(kApiKey), L""}, "/tomtom/quiet/"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path);
    const test::Outcome outcome =
        test::OutcomeOf([&] { Update(each.provider, each.credentials, {Region(L"Quiet", each.path)}); });
    EXPECT_EQ(outcome.code, E_FAIL);
    EXPECT_EQ(outcome.description, "No region gave traffic speeds.");
    EXPECT_TRUE(WroteNothing());
  }
}

/// Every file that the loaders made, by region, as bytes.
std::map<std::wstring, std::vector<std::string>> LoadAll(ProviderLoaderFactory& factory, const TrafficRegions& regions,
                                                         size_t workers) {
  TrafficDataEnumerator enumerator(factory, regions, workers);
  std::map<std::wstring, std::vector<std::string>> files;
  while (enumerator.Next()) {
    EXPECT_FALSE(enumerator.Error()) << ToUtf8(enumerator.Error()->text);
    if (const std::filesystem::path* file = enumerator.FileName())
      files[enumerator.Region().name()].push_back(ReadFile(*file));
  }
  return files;
}

// Where no worker is asked for, or none can start, as under a tight memory limit, the walk loads the regions itself.
TEST_F(TrafficFeeds, OneAndFourWorkersMakeTheSameFiles) {
  TrafficRegions regions;
  for (int region = 0; region < 6; ++region) {
    regions.push_back(Region(L"R" + std::to_wstring(region), "/ver3.2/r" + std::to_string(region) + ".xml.gz"));
  }
  TemporaryFolderProvider folders;
  NavteqSpeedLoaderFactory factory(Navteq(), folders, 30);
  const auto alone = LoadAll(factory, regions, 1);
  EXPECT_EQ(alone.size(), 6u);
  EXPECT_EQ(LoadAll(factory, regions, 4), alone);
  EXPECT_EQ(LoadAll(factory, regions, 0), alone);
  const test::NoNewThreads no_threads;
  EXPECT_EQ(LoadAll(factory, regions, 4), alone);
}

TEST(DownloadTrafficFile, EndsWithinItsTimeOutThoughTheServerSendsSomethingWithinEachWait) {
  const test::LocalServer server("http_behaviours.py", {});
  const TemporaryFolder folder;
  TrafficFileRequest request;
  request.time_out = std::chrono::seconds(1);
  // Each byte comes well within the time-out, the whole answer well after it.
  const std::wstring url = FromUtf8(server.Address() + "/drip?bytes=8&ms=400");
  const test::Outcome outcome =
      test::OutcomeOf([&] { DownloadTrafficFile(request, url, folder.path() / "feed.xml", false); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, HasSubstr("no answer within 1000 ms"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "feed.xml"));
}

TEST(DownloadTrafficFile, AFileThatCannotBeWrittenIsToldWhy) {
  const test::LocalServer server("http_behaviours.py", {});
  const TemporaryFolder folder;
  const std::wstring url = FromUtf8(server.Address() + "/echo");
  const test::Outcome outcome =
      test::OutcomeOf([&] { DownloadTrafficFile({}, url, folder.path() / "missing" / "feed.xml", false); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, testing::EndsWith("feed.xml: No such file or directory."));
}

TEST(TrafficMlLayoutOfUrl, IsReadFromTheVersionAfterTheServer) {
  const std::pair<std::wstring_view, TrafficMlLayout> cases[] = {
      {L"https://host/ver3.2/flow.xml.gz", TrafficMlLayout::kUpTo32},
      {L"https://host/ver2.9/flow.xml.gz", TrafficMlLayout::kUpTo32},
      {L"https://host/ver3/flow.xml.gz", TrafficMlLayout::kUpTo32},
      {L"https://host/ver3.3/flow.xml.gz", TrafficMlLayout::kAbove32},
      {L"https://host:8443/ver4/flow.xml.gz", TrafficMlLayout::kAbove32},
  };
  for (const auto& [url, layout] : cases) EXPECT_EQ(TrafficMlLayoutOfUrl(url), layout);
  for (std::wstring_view bad : {L"https://host/verx/flow", L"https://host/data/ver3.2/flow", L"https://host/ver3."}) {
    EXPECT_THROW(TrafficMlLayoutOfUrl(bad), HrException);
  }
}

}  // namespace
}  // namespace kovu
