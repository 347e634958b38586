#include "travexor/traffic/openlr/feeds/decode_runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/hresult.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "tests/support/web/tds_feed_server.h"
#include "tests/travexor/traffic/openlr/recording_log.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/traffic_flow.pb.h"

namespace kovu::openlr {
namespace {

using namespace std::chrono_literals;

// The shortest line location: "0b 06c556 218541 1a 89 01 0010 fff0 1a 02", its first point at 443733.5 and 2196800.5
// units of 360 / 2^24 degrees.
constexpr char kLocation[] = "CwbFViGFQRqJAQAQ//AaAg==";

/// Speeds by location, "text@minutes: offset/speed ...", each location on a line of its own.
std::string Describe(const DecodeRunner& runner) {
  std::string text;
  runner.DecodeSpeeds([&](const OpenLrSpeed& speed) {
    text += speed.openlr;
    for (const auto& [minutes, sections] : speed.speeds) {
      text += " @" + std::to_string(minutes) + ":";
      for (const SectionSpeed& section : sections)
        text += " " + std::to_string(section.offset_meters) + "/" + std::to_string(section.speed_kmph);
    }
    text += "\n";
  });
  return text;
}

class FlowFile : public testing::Test {
 protected:
  /// A flow with the given speed vectors, each of one section at offset 0 with that speed.
  void AddFlow(const std::string& openlr, const std::vector<std::pair<uint32_t, int32_t>>& vectors) {
    auto* flow = group_.add_trafficflowwithpredictionpersection();
    flow->mutable_location()->set_openlr(DecodeBase64(openlr));
    for (const auto& [minutes, kmph] : vectors) {
      auto* vector = flow->add_speedvector();
      vector->set_minutesinfuture(minutes);
      vector->add_sectionspeed()->mutable_speed()->set_averagespeedkmph(kmph);
    }
  }

  std::shared_ptr<DecodeRunner> Read() {
    const std::filesystem::path path = folder_.path() / "flow.proto";
    std::ofstream out(path, std::ios::binary);
    group_.SerializeToOstream(&out);
    out.close();
    std::shared_ptr<DecodeRunner> runner = MakeDecodeRunner(FeedType::kTomTom);
    runner->local_path = PathText(path);
    EXPECT_EQ(runner->Init(300s), S_OK);
    return runner;
  }

  trafficFlow::TrafficFlowGroup group_;
  TemporaryFolder folder_;
};

TEST_F(FlowFile, SpeedsAreCappedAtTheByteAndTheRecordKeepsEarlierMinutes) {
  group_.mutable_metainformation()->set_createtimeutcseconds(1000);
  group_.mutable_metainformation()->mutable_supplierandclientinfo()->set_clientid("client-7");
  // A negative speed is none: its low bits made -1 a speed of 255 km/h.
  AddFlow(kLocation, {{0, 300}, {15, 255}, {30, -1}});
  AddFlow("", {{0, 20}});
  AddFlow(kLocation, {{0, 40}, {15, 41}});
  const std::shared_ptr<DecodeRunner> runner = Read();

  EXPECT_EQ(Describe(*runner),
            std::string(kLocation) + " @0: 0/255 @15: 0/255 @30:\n" + kLocation + " @0: 0/40 @15: 0/41 @30:\n");
  std::optional<FeedHeader> header;
  runner->GetFeedHeader([&](const FeedHeader& read) { header = read; });
  ASSERT_TRUE(header);
  EXPECT_EQ(header->start_time_utc_seconds, 1000u);
  EXPECT_EQ(header->slice_count, 3u);
  EXPECT_EQ(header->slice_duration_minutes, 15u);
  EXPECT_EQ(header->client_id, L"client-7");

  std::vector<DecodeRunner::Points> points;
  runner->DecodePoints([&](const DecodeRunner::Points& list) { points.push_back(list); });
  ASSERT_EQ(points.size(), 2u);
  ASSERT_EQ(points[0].size(), 2u);
  EXPECT_NEAR(points[0][0].first, 9.521488, 1e-6);
  EXPECT_NEAR(points[0][0].second, 47.138225, 1e-6);
}

TEST_F(FlowFile, ASectionWithoutASpeedLeavesItsLocationWithoutOneAtThatTime) {
  AddFlow(kLocation, {{0, 40}, {15, 30}});
  auto* section = group_.mutable_trafficflowwithpredictionpersection(0)->mutable_speedvector(0)->add_sectionspeed();
  section->set_startoffsetinmeters(120);
  section->mutable_speed()->set_averagespeedkmph(-5);
  EXPECT_EQ(Describe(*Read()), std::string(kLocation) + " @0: @15: 0/30\n");
}

TEST_F(FlowFile, AHeaderNeedsAFlowWithSpeedVectors) {
  int calls = 0;
  Read()->GetFeedHeader([&](const FeedHeader&) { ++calls; });
  AddFlow(kLocation, {});
  Read()->GetFeedHeader([&](const FeedHeader&) { ++calls; });
  EXPECT_EQ(calls, 0);

  group_.Clear();
  AddFlow(kLocation, {{0, 50}});
  std::optional<FeedHeader> header;
  Read()->GetFeedHeader([&](const FeedHeader& read) { header = read; });
  ASSERT_TRUE(header);
  EXPECT_EQ(header->slice_count, 1u);
  EXPECT_EQ(header->slice_duration_minutes, 0u);
}

TEST_F(FlowFile, AFileThatIsNoFlowMessageFails) {
  const std::filesystem::path path = folder_.path() / "garbage.proto";
  std::ofstream(path, std::ios::binary) << "\xff\xff\xff\xff";
  std::shared_ptr<DecodeRunner> runner = MakeDecodeRunner(FeedType::kTomTom);
  runner->local_path = PathText(path);
  EXPECT_EQ(runner->Init(300s), E_FAIL);
}

TEST(DecodeRunners, ExistForOwnAndTomTomFeedsOnly) {
  EXPECT_TRUE(std::dynamic_pointer_cast<DecodeRunnerTds>(MakeDecodeRunner(FeedType::kOwn)));
  EXPECT_TRUE(std::dynamic_pointer_cast<DecodeRunnerTomTom>(MakeDecodeRunner(FeedType::kTomTom)));
  EXPECT_FALSE(MakeDecodeRunner(FeedType::kHere));
  DecodeRunnerTds tds;
  try {
    tds.DecodePoints([](const DecodeRunner::Points&) {});
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kNotImplemented);
  }
}

/// Feeds served on 127.0.0.1, read through their data sources as the traffic manager sets them up.
class ServedFeeds : public testing::Test {
 protected:
  static std::vector<kovu::test::TdsTestFeed> Feeds() {
    return {{.id = "A", .locations = {kLocation}, .speed_kmph = 70, .slice_count = 2},
            {.id = "B", .locations = {}, .slice_count = 2}};
  }

  kovu::test::TdsFeedServer server_{Feeds()};
};

TEST_F(ServedFeeds, AServiceUrlGivesTheSpeedsOfEachFeedOfItsIndex) {
  DecodeRunnerTds runner;
  runner.url = FromUtf8(server_.Url());
  runner.file_name = L"A_ff.tds";
  runner.feed_header = {.feed_id = L"A", .slice_count = 2};
  ASSERT_EQ(runner.Init(30s), S_OK);
  EXPECT_EQ(Describe(runner), std::string(kLocation) + " @0: 0/70 @15: 0/70\n");

  server_.BreakFeed("A");
  const test::RecordingLog log;
  EXPECT_EQ(runner.Init(30s), E_FAIL);
  EXPECT_TRUE(log.Contains(L"HTTP Status 404"));
}

TEST(DataSource, JoinsTheFileNameWithOneSlash) {
  EXPECT_EQ(JoinFeedUrl(L"https://f/s", L"a.tds"), L"https://f/s/a.tds");
  EXPECT_EQ(JoinFeedUrl(L"https://f/s/", L"a.tds"), L"https://f/s/a.tds");
  EXPECT_EQ(JoinFeedUrl(L"https://f/s", L""), L"https://f/s");
  EXPECT_EQ(JoinFeedUrl(L"", L"a.tds"), L"a.tds");
}

TEST(DataSource, PrefersTheUrlToTheLocalFileAndNeedsOneOfThem) {
  const TemporaryFolder folder;
  const std::filesystem::path local = folder.path() / "Straßen.tds";
  kovu::test::WriteTdsFile(local, "tds_proto.Speed_group", "");

  DecodeRunnerTds runner;
  runner.local_path = PathText(local);
  EXPECT_EQ(runner.Init(30s), S_OK);
  runner.url = L"http://127.0.0.1:9/unreachable.tds";
  EXPECT_EQ(runner.Init(2s), E_FAIL);

  DecodeRunnerTds nothing;
  nothing.local_path = PathText(folder.path() / "missing.tds");
  EXPECT_EQ(nothing.Init(30s), E_UNEXPECTED);
}

TEST(LocalTrafficFile, LogsTheOutcomeAndReturnsWhatTheParserReturns) {
  const TemporaryFolder folder;
  const test::RecordingLog log;
  const std::wstring path = PathText(folder.path() / "absent");
  EXPECT_EQ(ParseLocalTrafficFile(path, [](std::istream& in) { return in ? 0L : long{E_UNEXPECTED}; }), E_UNEXPECTED);
  EXPECT_TRUE(log.Contains(L"Cannot parse local traffic file: " + path));
}

}  // namespace
}  // namespace kovu::openlr
