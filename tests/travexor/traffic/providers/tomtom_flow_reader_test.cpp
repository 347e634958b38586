/*
 * Checks how TMC location codes become record keys and how a protobuf traffic flow file becomes
 * speed files. The conversion tests make a round trip: AddLocation fills a message in memory,
 * Convert serialises it to a temporary folder, runs the converter through a SpeedFileWriter and
 * reads the written files back. Expectations are therefore about what a reader sees, not about the
 * converter's internal state.
 */
#include "travexor/traffic/providers/tomtom_flow_reader.h"

#include <gmock/gmock.h>

#include <fstream>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "travexor/traffic/traffic_flow.pb.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::IsEmpty;

constexpr uint32_t kCreated = 1714564800;  // 2024-05-01 12:00:00 UTC

/// A location with one speed vector for each section list, each section given as (travel seconds, km/h).
void AddLocation(trafficFlow::TrafficFlowGroup& group, const std::string& tmc, std::optional<uint32_t> length,
                 const std::vector<std::vector<std::pair<int, int>>>& vectors) {
  trafficFlow::TrafficFlowWithPredictionPerSection* flow = group.add_trafficflowwithpredictionpersection();
  flow->mutable_location()->set_tmc(tmc);
  // Left unset when absent, so the converter meets a location with no length rather than one of
  // zero metres.
  if (length) flow->mutable_location()->set_lengthinmeters(*length);
  for (const auto& sections : vectors) {
    trafficFlow::SpeedVector* vector = flow->add_speedvector();
    for (const auto& [seconds, kmph] : sections) {
      trafficFlow::Speed* speed = vector->add_sectionspeed()->mutable_speed();
      speed->set_traveltimeseconds(seconds);
      speed->set_averagespeedkmph(kmph);
    }
  }
}

std::vector<std::pair<std::wstring, std::vector<float>>> Convert(const trafficFlow::TrafficFlowGroup& group,
                                                                 SpeedFileHeader* header = nullptr) {
  // Declared before the writer so that it is destroyed after it, also when the conversion throws.
  const TemporaryFolder folder;
  {
    // The inner scope closes the stream, which flushes the message to disk before the converter
    // opens it. Binary mode keeps Windows from altering newline bytes in the serialised data.
    std::ofstream file(folder.path() / "flow.proto", std::ios::binary);
    group.SerializeToOstream(&file);
  }
  SpeedFileWriter writer(folder.path());
  ConvertTomTomFlowFile(folder.path() / "flow.proto", writer);
  writer.Close();
  std::vector<std::pair<std::wstring, std::vector<float>>> records;
  for (const auto& path : writer.files()) {
    SpeedFileReader reader(path);
    // With several files, the header of the last one read is what the caller gets.
    if (header) *header = reader.header();
    std::wstring location;
    std::vector<float> speeds;
    while (reader.ReadSpeedRecord(location, speeds)) records.emplace_back(location, speeds);
  }
  return records;
}

TEST(TomTomRecordKeys, GiveBothSignsAndTheOffsetLocation) {
  EXPECT_THAT(TomTomRecordKeys("105p04567"), ElementsAre(L"105P04567", L"105+04567"));
  // The offset location comes first, 04567 + 3 = 04570, then the location itself.
  EXPECT_THAT(TomTomRecordKeys("105n04567+3"), ElementsAre(L"105N04570", L"105-04570", L"105N04567", L"105-04567"));
  // The sum keeps five digits: 99999 + 3 = 100002 becomes 00002.
  EXPECT_THAT(TomTomRecordKeys("105n99999+3"), ElementsAre(L"105N00002", L"105-00002", L"105N99999", L"105-99999"));
  for (const char* none :
       {"105x04567", "105P04567", "105p0456", "105n04567+", "105n0456a+3", "105p04567+3+4", "105n04567+12"}) {
    EXPECT_THAT(TomTomRecordKeys(none), IsEmpty()) << none;
  }
}

TEST(TomTomFlowFile, CountsTheSlicesOfEveryLocationBeforeTheFirstRecord) {
  trafficFlow::TrafficFlowGroup group;
  group.mutable_metainformation()->set_createtimeutcseconds(kCreated);
  // 100 m in 30 s is 3.33 m/s: less than one whole metre per second is still a speed.
  AddLocation(group, "105p00001", 100, {{{10, 0}, {20, 0}}, {{50, 0}}});
  // Without a length the average speed is used instead, here 50 km/h / 1.60933 = 31.07 mph.
  AddLocation(group, "105p00002", std::nullopt, {{{0, 50}}, {{0, 40}}, {{0, 30}}, {{0, 20}}});
  // No travel time: left out, though its five vectors still count towards the slices.
  AddLocation(group, "105p00003", 100, {{{0, 50}}, {{0, 50}}, {{0, 50}}, {{0, 50}}, {{0, 50}}});
  SpeedFileHeader header;
  const auto records = Convert(group, &header);

  EXPECT_EQ(header.base_time, *OleDate::FromCivil({2024, 5, 1, 12, 0, 0}));
  ASSERT_EQ(header.slices.size(), 5u);
  EXPECT_EQ(header.slices[3].end, *OleDate::FromCivil({2024, 5, 1, 13, 0, 0}));
  // Two locations remain, each written under two keys, so index 3 is the second key of the second
  // location.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].first, L"105P00001");
  // 100 m in 10 + 20 s gives 12 km/h, or 7.46 mph; slices without a vector hold -1.
  EXPECT_THAT(records[0].second,
              ElementsAre(FloatEq(100.0 / 30 * 3.6 / 1.60933), FloatEq(2 * 3.6 / 1.60933), -1, -1, -1));
  EXPECT_EQ(records[3].first, L"105+00002");
  EXPECT_THAT(records[3].second, ElementsAre(FloatEq(50 / 1.60933), FloatEq(40 / 1.60933), FloatEq(30 / 1.60933),
                                             FloatEq(20 / 1.60933), -1));
}

TEST(TomTomFlowFile, RefusesAFileWithoutItsCreationTimeOrThatIsNoFlowFile) {
  trafficFlow::TrafficFlowGroup group;
  AddLocation(group, "105p00001", 100, {{{10, 0}}});
  EXPECT_THROW(Convert(group), HrException);

  const TemporaryFolder folder;
  // The first byte, 0xff, has 7 in its low three bits, which is no protobuf wire type, so parsing
  // fails at once.
  WriteFile(folder.path() / "flow.proto", "\xff\xff\xff not protobuf");
  SpeedFileWriter writer(folder.path());
  EXPECT_THROW(ConvertTomTomFlowFile(folder.path() / "flow.proto", writer), HrException);
}

}  // namespace
}  // namespace kovu
