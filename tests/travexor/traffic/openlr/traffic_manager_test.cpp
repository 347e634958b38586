#include "travexor/traffic/openlr/config/traffic_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/openlr_cache.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/traffic/openlr/recording_log.h"
#include "travexor/traffic/openlr/cache/cache_builder.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/feeds/decode_runner.h"
#include "travexor/traffic/openlr/feeds/incidents.h"

namespace kovu::openlr {
namespace {

using kovu::test::Streets;
using kovu::test::TestNetwork;

/// TRAFFIC_MANAGER_CONFIG_PATH as a test sets it, or unset; as it was afterwards.
class ConfigPathVariable {
 public:
  explicit ConfigPathVariable(const char* value) {
    if (const char* previous = std::getenv(kName)) previous_ = previous;
    value ? setenv(kName, value, 1) : unsetenv(kName);
  }
  ~ConfigPathVariable() { previous_ ? setenv(kName, previous_->c_str(), 1) : unsetenv(kName); }

 private:
  static constexpr const char* kName = "TRAFFIC_MANAGER_CONFIG_PATH";
  std::optional<std::string> previous_;
};

/// "A---B" with the four attributes that its settings may name: FRC, FOW, TrafficAllowed and Meters.
TestNetwork NetworkWithSettings(std::wstring settings) {
  Streets streets("A---B");
  streets.Adapt([&](NetworkSchema& schema, Workspace&) {
    for (const wchar_t* name : {L"FRC", L"FOW", L"TrafficAllowed"}) {
      schema.attributes.push_back({.name = name,
                                   .usage = AttributeUsage::kDescriptor,
                                   .data_type = AttributeDataType::kInteger,
                                   .evaluators = {{.source = L"Streets", .evaluator = ConstantEvaluator{1}}}});
    }
    schema.live_feed_settings = settings;
  });
  return streets.Build();
}

std::wstring Settings(std::wstring_view ids) {
  return Format(
      LR"({{{}, "attributeMapping": {{"fow": "FOW", "frc": "FRC", "trafficAllowed": "TrafficAllowed",
                "distanceCost": "Meters"}}}})",
      ids);
}

TEST(TrafficManager, TheConfigurationFileIsTheVariablesEvenWhenItIsEmpty) {
  {
    const ConfigPathVariable variable("/somewhere/config.json");
    EXPECT_EQ(TrafficManager::GetConfigPath(), std::filesystem::path("/somewhere/config.json"));
  }
  {
    const ConfigPathVariable variable("");
    EXPECT_EQ(TrafficManager::GetConfigPath(), std::filesystem::path());
    const TrafficConfig config = TrafficManager::LoadConfig(TrafficManager::GetConfigPath());
    ASSERT_EQ(config.traffic_services.size(), 1u) << "the default, with the active portal's service";
    EXPECT_EQ(config.traffic_services[0].id, L"ActivePortal");
    EXPECT_EQ(config.cache_cleanup_schedule, std::chrono::seconds(604800));
  }
  const ConfigPathVariable variable(nullptr);
  EXPECT_EQ(TrafficManager::GetConfigPath().filename(), "TrafficManagerClientConfig.json");
}

TEST(TrafficManager, AFilesActivePortalServicesGiveWayToOnePlainOneAtTheEnd) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "config.json";
  WriteFile(path, R"({"trafficServices": [
      {"id": "ActivePortal", "name": "a", "url": "https://a.example.com"},
      {"id": "Town", "name": "Town", "path": "/data/town"},
      {"id": "ActivePortal", "name": "b", "url": "https://b.example.com"}],
    "certPath": "/etc/client.pem"})");
  const TrafficConfig config = TrafficManager::LoadConfig(path);
  ASSERT_EQ(config.traffic_services.size(), 2u);
  EXPECT_EQ(config.traffic_services[0].id, L"Town");
  EXPECT_EQ(config.traffic_services[0].cert_path, L"/etc/client.pem");
  EXPECT_EQ(config.traffic_services[1].id, L"ActivePortal");
  EXPECT_TRUE(config.traffic_services[1].url.empty());
  EXPECT_TRUE(config.traffic_services[1].cert_path.empty());
}

TEST(TrafficManager, ANetworksSettingsNeedItsAttributesAsItSpellsThemAndNotBothAServiceAndFeeds) {
  struct Case {
    std::wstring settings;
    bool given;
    std::vector<std::wstring> feed_ids;
  };
  const Case cases[] = {
      {Settings(LR"("feedIds": ["A", "", "B"])"), true, {L"A", L"B"}},
      {Settings(LR"("feedIds": [""])"), true, {}},
      {Settings(LR"("serviceId": "Town")"), true, {}},
      {Settings(LR"("serviceId": "Town", "feedIds": ["A"])"), false, {}},
      {ReplaceAll(Settings(LR"("feedIds": ["A"])"), L"\"FOW\"", L"\"fow\""), false, {}},
      {L"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.settings));
    const TestNetwork network = NetworkWithSettings(c.settings);
    std::optional<NetworkTrafficConfig> config;
    EXPECT_EQ(TrafficManager::GetNetworkTrafficConfig(network.network(), config), S_OK);
    ASSERT_EQ(config.has_value(), c.given);
    if (config) {
      EXPECT_EQ(config->feed_ids, c.feed_ids);
    }
  }
  std::optional<NetworkTrafficConfig> none;
  EXPECT_EQ(TrafficManager::GetNetworkTrafficConfig(nullptr, none), E_UNEXPECTED);
}

TEST(TrafficManager, AFeedsUrlWinsOverItsFileAndAMissingFileGivesNoReader) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "nff.proto", "");
  TrafficFeedConfig feed{.id = L"East", .type = FeedType::kTomTom, .cert_path = L"/etc/client.pem"};
  feed.urls = {{DataKind::kFreeFlow, L"https://example.com/ff.proto"}, {DataKind::kNonFreeFlow, L""}};
  feed.paths = {{DataKind::kFreeFlow, folder.path() / "ff.proto"},
                {DataKind::kNonFreeFlow, folder.path() / "nff.proto"}};
  feed.incidents_path = folder.path() / "missing.xml";
  TrafficFeedConfig missing = feed;
  missing.id = L"West";
  missing.paths[DataKind::kNonFreeFlow] = folder.path() / "gone.proto";
  std::vector<FeedRecord> records;
  TrafficManager::MakeFeedRecords({feed, missing}, records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, L"East");
  EXPECT_EQ(records[0].runners.at(DataKind::kFreeFlow)->url, L"https://example.com/ff.proto");
  EXPECT_EQ(records[0].runners.at(DataKind::kFreeFlow)->certificate_path, L"/etc/client.pem");
  EXPECT_TRUE(records[0].runners.at(DataKind::kFreeFlow)->local_path.empty());
  EXPECT_EQ(records[0].runners.at(DataKind::kNonFreeFlow)->local_path, PathText(folder.path() / "nff.proto"));
  EXPECT_FALSE(records[0].incidents) << "no incidents file there";
  EXPECT_FALSE(records[1].runners.contains(DataKind::kNonFreeFlow));
}

TEST(TrafficManager, AServiceSourceIsItsUrlWithTheFileOrItsFolderJoinedAsText) {
  std::optional<PortalSignOn> portal;
  std::optional<LqsSignOn> server;
  DecodeRunnerTds by_url, in_folder;
  TrafficManager::SetServiceSource(portal, server,
                                   {.id = L"Town", .url = L"https://t.example.com/s", .cert_path = L"/c.pem"},
                                   L"town_ff.tds", by_url);
  EXPECT_EQ(by_url.url, L"https://t.example.com/s");
  EXPECT_EQ(by_url.file_name, L"town_ff.tds");
  EXPECT_EQ(by_url.certificate_path, L"/c.pem");
  TrafficManager::SetServiceSource(portal, server, {.id = L"Town", .path = L"/data/town"}, L"town_ff.tds", in_folder);
  EXPECT_EQ(in_folder.local_path, L"/data/town/town_ff.tds");
  EXPECT_TRUE(in_folder.file_name.empty());
  EXPECT_FALSE(portal || server) << "no sign-on was needed";
}

TEST(TrafficManager, AServiceWithoutItsIndexFailsTheRecords) {
  const TemporaryFolder folder;
  std::optional<CoverageRaster> coverage;
  std::vector<FeedRecord> records;
  try {
    TrafficManager::MakeServiceFeedRecords({{.id = L"Town", .path = PathText(folder.path())}}, coverage,
                                           CancellationToken(), records);
    ADD_FAILURE() << "a service without feed_info.tds gave records";
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kFeedInfoDownloadFailed);
  }
}

// The log names the service by its host and path: the user part before its host can hold a password.
TEST(TrafficManager, AServiceWhoseIndexCannotBeFetchedIsLoggedWithoutItsPassword) {
  const test::RecordingLog log;
  std::optional<CoverageRaster> coverage;
  std::vector<FeedRecord> records;
  EXPECT_THROW(TrafficManager::MakeServiceFeedRecords({{.id = L"Town", .url = L"https://alice:s3cret@127.0.0.1:9/s"}},
                                                      coverage, CancellationToken(), records),
               Exception);
  EXPECT_TRUE(log.Contains(L"URL or local traffic file is missed: https://***@127.0.0.1:9/s/"));
  EXPECT_TRUE(log.Contains(L"Downloading traffic file: https://***@127.0.0.1:9/s/"));
  for (const std::wstring& line : log.Texts()) EXPECT_EQ(line.find(L"s3cret"), std::wstring::npos) << ToUtf8(line);
}

TEST(OpenLrCacheBuilder, ANetworkWithoutSettingsOrWithoutItsFeedsIsRefusedBeforeAnythingIsFetched) {
  struct Case {
    std::wstring settings;
    ErrorCode code;
  };
  TrafficConfig config;
  config.traffic_feeds.push_back({.id = L"east", .type = FeedType::kTomTom});
  const Case cases[] = {
      {L"", ErrorCode::kNetworkConfigInvalid},
      {Settings(LR"("feedIds": [""])"), ErrorCode::kNetworkConfigInvalid},
      {Settings(LR"("feedIds": ["EAST"])"), ErrorCode::kNoServiceOrFeedsForNetwork},
      {Settings(LR"("feedIds": ["east"])"), ErrorCode::kNoCacheBuildData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.settings));
    const TestNetwork network = NetworkWithSettings(c.settings);
    try {
      OpenLrCacheBuilder(network.network()).BuildOpenLrCache(config, nullptr);
      ADD_FAILURE() << "built";
    } catch (const Exception& error) {
      EXPECT_EQ(error.code(), c.code) << ToUtf8(OpenLrErrorMessage(error.code()));
    }
  }
  EXPECT_THROW(OpenLrCacheBuilder(nullptr), HrException);
}

// A feed whose local file is not there this time is one that could not be read: a run that removed the locations
// cached for it would lose them until the file is back and the run after places them anew.
TEST(OpenLrCacheBuilder, AFeedWhoseFileIsNotThereIsNamedAndKeepsTheLocationsCachedForIt) {
  const TestNetwork network = NetworkWithSettings(Settings(LR"("feedIds": ["east", "west"])"));
  Workspace& workspace = *network.network()->GetWorkspace();
  const int32_t id = network.network()->Id();
  const Ref<Table> table = EnsureOpenLrCacheTable(workspace, id);
  const Ref<Row> row = table->CreateRowBuffer();
  row->Set(L"OpenLR_Str", std::wstring(L"CwbARSF3JyOYBf7Q/4ojmgb+rQCFIwU="));
  const CoveredLine line{.line_key = LineKeyOf(1, false), .start_fraction = 0, .end_fraction = 1, .length_meters = 3};
  row->Set(L"EIDs", Variant(EncodeCoveredLines({&line, 1})));
  table->Insert(*row);

  const TemporaryFolder folder;
  WriteFile(folder.path() / "east.proto", "");  // a flow file without locations
  TrafficConfig config;
  for (const wchar_t* name : {L"east", L"west"}) {
    TrafficFeedConfig& feed =
        config.traffic_feeds.emplace_back(TrafficFeedConfig{.id = name, .type = FeedType::kTomTom});
    const std::filesystem::path file = folder.path() / (ToUtf8(name) + ".proto");
    feed.paths = {{DataKind::kFreeFlow, file}, {DataKind::kNonFreeFlow, file}};
  }
  const DecodeStat stat = OpenLrCacheBuilder(network.network()).BuildOpenLrCache(config, nullptr);
  EXPECT_EQ(stat.removed, 0u);
  EXPECT_EQ(std::vector<std::string>(stat.messages.begin(), stat.messages.end()),
            std::vector<std::string>{"The feed 'west' could not be read; the locations cached for it are kept."});
  EXPECT_EQ(ReadOpenLrCache(workspace, id).size(), 1u);
}

TEST(OpenLrCacheBuilder, TheUnmatchedLocationsGoToAFreshFileInTheTemporaryFolder) {
  const std::filesystem::path first = UnmatchedLocationsPath(), second = UnmatchedLocationsPath();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), GetTempPath().parent_path());
  const std::string name = first.filename().string();
  ASSERT_EQ(name.size(), std::string("BuildOpenLRCache_.txt").size() + 36) << name;
  EXPECT_TRUE(name.starts_with("BuildOpenLRCache_")) << name;
  EXPECT_EQ(name[17 + 14], '4') << "a version 4 UUID: " << name;
  EXPECT_NE(std::string("89ab").find(name[17 + 19]), std::string::npos) << "of the standard variant: " << name;
}

}  // namespace
}  // namespace kovu::openlr
