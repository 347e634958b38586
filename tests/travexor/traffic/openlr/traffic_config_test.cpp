/*
 * Checks how the JSON configuration of the traffic feeds is read, converted and validated, and how
 * the smaller configuration of a network is parsed. Most tests write a text through ConfigFile and
 * read it back with ReadTrafficManagerConfig. Content that breaks the rules ends in an Exception
 * with a code and a detail text, whereas a value of the wrong JSON type ends in the type_error of
 * nlohmann::json. Reading also has an effect outside its result: it can set the process-wide flag
 * for gzip encoding.
 */
#include "travexor/traffic/openlr/config/traffic_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/framework/files.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/download/downloader.h"

namespace kovu::openlr {
namespace {

class ConfigFile : public testing::Test {
 protected:
  // Overwrites the one file of the fixture. The stream is a temporary and has closed before the
  // path is returned.
  std::filesystem::path Write(const std::string& text) {
    const std::filesystem::path path = folder_.path() / "TrafficManagerClientConfig.json";
    std::ofstream(path) << text;
    return path;
  }

  /// The exception of reading `text`, which must fail.
  Exception Failure(const std::string& text) {
    // Only an Exception is caught. A type_error of the JSON library goes on to the caller, so this
    // helper does not suit values of the wrong type.
    try {
      ReadTrafficManagerConfig(Write(text));
    } catch (const Exception& error) {
      return error;
    }
    ADD_FAILURE() << "no failure for " << text;
    return Exception(ErrorCode::kUnexpected);
  }

  TemporaryFolder folder_;
};

TEST_F(ConfigFile, ReadsEveryKeyAndCopiesTheCertificateIntoEveryEntry) {
  // Paths may go beyond ASCII.
  const TrafficConfig config = ReadTrafficManagerConfig(Write(R"({
    "trafficServices": [{"id": "S", "name": "Service", "url": "https://feeds.example/s"}],
    "trafficFeeds": [{"id": "F", "name": "Feed", "type": "TomTom", "ffUrl": "https://f/ff", "nffPath": "/data/Straßen",
                      "incidentsUrl": "https://f/inc"}],
    "certPath": "/keys/client.pem",
    "cacheCleanupScheduleSeconds": 10.9, "tdsCreatingThreadCount": 3, "tdsCompressionLevel": true,
    "tdsAddSyntheticSlices": 2, "trafficHistorySeconds": 60, "cronScheduleSeconds": null,
    "trafficCachePath": "/cache", "networkDatasetPaths": ["/Zürich.lms/main/ND"], "logLevel": "debug", "logPath": "/log"
  })"));
  ASSERT_EQ(config.traffic_services.size(), 1u);
  EXPECT_EQ(config.traffic_services[0].url, L"https://feeds.example/s");
  // The certificate is given once at the top of the file and is copied into the service and also
  // into the feed.
  EXPECT_EQ(config.traffic_services[0].cert_path, L"/keys/client.pem");
  ASSERT_EQ(config.traffic_feeds.size(), 1u);
  const TrafficFeedConfig& feed = config.traffic_feeds[0];
  EXPECT_EQ(feed.type, FeedType::kTomTom);
  EXPECT_EQ(feed.urls.at(DataKind::kFreeFlow), L"https://f/ff");
  // The file has no nffUrl, but the map holds an empty text for it, and likewise an empty path for
  // the kind given by URL. Readers can thus use at() without a check.
  EXPECT_EQ(feed.urls.at(DataKind::kNonFreeFlow), L"");
  EXPECT_EQ(feed.paths.at(DataKind::kNonFreeFlow), "/data/Straßen");
  EXPECT_EQ(feed.paths.at(DataKind::kFreeFlow), "");
  EXPECT_EQ(feed.cert_path, L"/keys/client.pem");
  // Fractions of a second are cut off and not rounded: 10.9 becomes 10.
  EXPECT_EQ(config.cache_cleanup_schedule, std::chrono::seconds(10));
  EXPECT_EQ(config.tds_creating_thread_count, 3u);
  // A boolean is accepted as a number here, and true reads as 1. The schedule for the cache
  // cleanup does not allow this.
  EXPECT_EQ(config.tds_compression_level, 1);
  EXPECT_EQ(config.tds_add_synthetic_slices, 2u);
  EXPECT_EQ(config.traffic_history, std::chrono::seconds(60));
  // A null means that there is no schedule; it is not an error and not a zero.
  EXPECT_FALSE(config.cron_schedule);
  EXPECT_EQ(config.traffic_cache_path, "/cache");
  EXPECT_EQ(config.network_dataset_paths, std::vector<std::filesystem::path>{"/Zürich.lms/main/ND"});
  EXPECT_EQ(config.log_level, L"debug");
}

// An array or a number at the root is valid JSON and is not refused. The thread count then follows
// the number of hardware threads.
TEST_F(ConfigFile, AnyOtherRootReadsAsTheDefaults) {
  for (const char* text : {"[1, 2]", "42"}) {
    const TrafficConfig config = ReadTrafficManagerConfig(Write(text));
    EXPECT_TRUE(config.traffic_services.empty());
    EXPECT_TRUE(config.traffic_feeds.empty());
    EXPECT_EQ(config.tds_creating_thread_count, std::thread::hardware_concurrency());
  }
}

TEST_F(ConfigFile, RefusesAnEmptyPathAndAFileThatIsNoJson) {
  try {
    // An empty path has a code of its own. A file that is missing shares its code with one that is
    // not JSON.
    ReadTrafficManagerConfig({});
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kConfigPathInvalid);
  }
  EXPECT_EQ(Failure("{ not json").code(), ErrorCode::kConfigFileInvalid);
  try {
    ReadTrafficManagerConfig(folder_.path() / "missing.json");
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kConfigFileInvalid);
  }
}

TEST_F(ConfigFile, AValueOfTheWrongTypeEndsTheReading) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"trafficServices": {}})", "type must be array, but is object"},
      {R"({"cacheCleanupScheduleSeconds": true})", "type must be number, but is boolean"},
      {R"({"certPath": 3})", "type must be string, but is number"},
      {R"({"acceptGZipEncoding": 1})", "type must be boolean, but is number"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ReadTrafficManagerConfig(Write(text));
      ADD_FAILURE() << text;
    } catch (const nlohmann::json::type_error& error) {
      // 302 is the number that nlohmann::json gives to an access with the wrong type. Code that
      // catches just Exception does not see this error.
      EXPECT_EQ(error.id, 302);
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST_F(ConfigFile, ListsEveryBadServiceBeforeAnyBadFeed) {
  const Exception services = Failure(R"({
    "trafficServices": [{"id": "A", "name": "a"}, {"id": "B", "name": "b", "url": "u", "path": "p"},
                        {"id": "", "name": ""}, {"id": "C", "name": "c", "lqsPath": "x.lqs", "lqsServiceName": "s"},
                        {"id": "D", "name": "d", "url": "u"}],
    "trafficFeeds": [{"id": "F", "name": "f"}]
  })");
  EXPECT_EQ(services.code(), ErrorCode::kConfigServicesInvalid);
  // The errors of all services are gathered in one text, in the order of the file. A has neither
  // URL nor path and gets the same message as B, which has both. D is valid and is missing from
  // the list. The feed F is not reported, as reading ends with the services.
  EXPECT_EQ(services.detail(),
            L"[A : Url and local path are specified simultaneously.],[B : Url and local path are specified "
            L"simultaneously.],[ID or name is missed.],[C : LQS file configuration is invalid.]");

  // The type is compared with its case, so "tomtom" is refused although "TomTom" is valid.
  const Exception feeds = Failure(R"({"trafficFeeds": [{"id": "F", "name": "f", "type": "tomtom"}]})");
  EXPECT_EQ(feeds.code(), ErrorCode::kConfigFeedsInvalid);
  EXPECT_EQ(feeds.detail(), L"[F : Traffic feed's \"type\" is invalid.]");
}

TEST_F(ConfigFile, ChecksAFeedRuleByRule) {
  std::ofstream(folder_.path() / "a file of Zürich") << "x";
  // Builds a feed whose other parts are valid, with a URL for the NFF data, so that the message
  // can come only from the arguments.
  const auto feed = [](std::wstring ff_url, std::wstring ff_path, std::wstring tds_path = {}) {
    TrafficFeedConfig config{.id = L"F", .name = L"f", .type = FeedType::kTomTom, .tds_path = std::move(tds_path)};
    config.urls = {{DataKind::kFreeFlow, std::move(ff_url)}, {DataKind::kNonFreeFlow, L"https://f/nff"}};
    config.paths = {{DataKind::kFreeFlow, std::move(ff_path)}, {DataKind::kNonFreeFlow, ""}};
    return config;
  };
  const std::wstring file = PathText(folder_.path() / "a file of Zürich");
  struct Case {
    TrafficFeedConfig feed;
    // An empty message means that the feed is valid.
    std::wstring message;
  };
  // Exactly one of URL and path must be given for the FF data: both together are refused, and so
  // is neither. The tds_path may be a folder or may not exist yet, but an existing file is
  // invalid.
  Case cases[] = {
      {feed(L"https://f/ff", L""), L""},
      {feed(L"https://f/ff", L"/ff"), L"FF configuration is invalid."},
      {feed(L"", L""), L"FF configuration is invalid."},
      {feed(L"https://f/ff", L"", file), L"\"tds_path=" + file + L"\" is invalid."},
      {feed(L"https://f/ff", L"", PathText(folder_.path())), L""},
      {feed(L"https://f/ff", L"", PathText(folder_.path() / "nothing")), L""},
  };
  // An incidents URL alone is allowed and leaves the first case valid.
  cases[0].feed.incidents_url = L"https://f/i";
  for (const Case& c : cases) EXPECT_EQ(ValidateTrafficFeed(c.feed), c.message);

  TrafficFeedConfig both_incidents = feed(L"https://f/ff", L"");
  both_incidents.incidents_url = L"https://f/i";
  // For incidents both sources together are an error, but leaving out both is not, as the cases
  // above show.
  both_incidents.incidents_path = "/i";
  EXPECT_EQ(ValidateTrafficFeed(both_incidents), L"Incidents configuration is invalid.");
  TrafficFeedConfig no_nff = feed(L"https://f/ff", L"");
  no_nff.urls[DataKind::kNonFreeFlow].clear();
  EXPECT_EQ(ValidateTrafficFeed(no_nff), L"NFF configuration is invalid.");
}

TEST_F(ConfigFile, SetsTheGzipFlagOnlyWhenTheFileHasIt) {
  // The flag belongs to the process and not to the configuration, so the test starts from a known
  // value and sets it to false again at the end.
  SetAcceptGzipEncoding(false);
  ReadTrafficManagerConfig(Write(R"({"acceptGZipEncoding": true})"));
  EXPECT_TRUE(AcceptGzipEncoding());
  // A file without the key leaves the flag as the last file or call set it; it does not go back to
  // false.
  ReadTrafficManagerConfig(Write("{}"));
  EXPECT_TRUE(AcceptGzipEncoding());
  SetAcceptGzipEncoding(false);
}

TEST(NetworkTrafficConfig, ReadsTheServiceFeedsAndAttributeMapping) {
  const NetworkTrafficConfig config = ParseNetworkTrafficConfig(
      R"({"serviceId": "S", "feedIds": ["A", "", "B"],
          "attributeMapping": {"fow": "FormOfWay", "frc": "RoadClass", "trafficAllowed": "Open", "distanceCost": "Meters"}})");
  EXPECT_EQ(config.service_id, L"S");
  // The empty id is kept in its place and is not filtered out.
  EXPECT_EQ(config.feed_ids, (std::vector<std::wstring>{L"A", L"", L"B"}));
  EXPECT_EQ(config.fow, L"FormOfWay");
  EXPECT_EQ(config.frc, L"RoadClass");
  EXPECT_EQ(config.traffic_allowed, L"Open");
  EXPECT_EQ(config.distance_cost, L"Meters");
  // An attributeMapping that is not an object is ignored and the names stay empty, while the main
  // configuration would throw on a wrong type.
  EXPECT_TRUE(ParseNetworkTrafficConfig(R"({"attributeMapping": 3})").fow.empty());
}

// The given name becomes the id of the one service, and its URL stays empty. The schedules are
// 604800 seconds, which is seven days, and 180 seconds, which is three minutes.
TEST(TrafficConfig, TheDefaultHasOneServiceAndTheSchedules) {
  const TrafficConfig config = TrafficConfig::Default(L"ActivePortal");
  ASSERT_EQ(config.traffic_services.size(), 1u);
  EXPECT_EQ(config.traffic_services[0].id, L"ActivePortal");
  EXPECT_TRUE(config.traffic_services[0].url.empty());
  EXPECT_EQ(config.cache_cleanup_schedule, std::chrono::seconds(604800));
  EXPECT_EQ(config.cron_schedule, std::chrono::seconds(180));
}

}  // namespace
}  // namespace kovu::openlr
