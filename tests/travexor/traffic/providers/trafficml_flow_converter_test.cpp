/*
 * Feeds small TrafficML documents to the two flow converters and reads back the speed files they
 * write. Convert does the round trip through a temporary folder, while Older and Newer wrap flow
 * items in the two document layouts, which differ in where they keep the table, the location and
 * the prediction times. Every conversion runs against the fixed reference time of 12:00 UTC, so
 * ages, slices and horizons can be worked out by hand. A record holds one speed per quarter-hour
 * slice, with -1 for unknown and 0 for a closed road.
 */
#include "travexor/traffic/providers/trafficml_flow_converter.h"

#include <gmock/gmock.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "travexor/traffic/providers/messages.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::Pair;

// A quarter of an hour in days, the unit of OleDate: 15 / 1440 = 1 / 96.
constexpr double kSlice = 1.0 / 96;
// Passed to the converters as the present time, so the age of a file does not depend on the clock
// of the machine.
const OleDate kReference = *OleDate::FromCivil({2024, 5, 1, 12, 0, 0});

/// The records of the files that a conversion wrote, and their header.
struct Converted {
  // Taken anew from each file read, so after several files it is the header of the last one;
  // without files it stays as constructed.
  SpeedFileHeader header;
  std::vector<std::pair<std::wstring, std::vector<float>>> records;
};

// The default window of 1/48 day is half an hour, which makes two slices; that is why many
// expectations below end in a single -1. Errors of the converter pass through to the caller.
Converted Convert(TrafficMlFlowConverter& converter, const std::string& xml, double window_days = 1.0 / 48) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "flow.xml", xml);
  SpeedFileWriter writer(folder.path());
  converter.Convert(writer, window_days, kReference, folder.path() / "flow.xml");
  // The writer has to be closed before its files are read back, and everything is copied into the
  // result because the folder goes away on return.
  writer.Close();
  Converted converted;
  for (const auto& file : writer.files()) {
    SpeedFileReader reader(file);
    converted.header = reader.header();
    std::wstring location;
    std::vector<float> speeds;
    while (reader.ReadSpeedRecord(location, speeds)) converted.records.emplace_back(location, speeds);
  }
  return converted;
}

// In this layout the country and table stand on the root element and the location is the ID of the
// item. The file was created at 11:55, five minutes before the reference time.
std::string Older(const std::string& root_attributes, const std::string& items) {
  return "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T11:55:00Z' UNITS='imperial' EBU_COUNTRY_CODE='D' "
         "TABLE_ID='1' " +
         root_attributes + "><RWS TY='TMC'><RW><FIS>" + items + "</FIS></RW></RWS></TRAFFICML_REALTIME>";
}

// Here the country and table stand on RWS, and the location in a TMC element inside the item.
// 13:55+02:00 is again 11:55 UTC, so the zone offset must be applied, or the file would seem to
// come from the future. Predictions count their minutes from PBT, 12:00.
std::string Newer(const std::string& rws_attributes, const std::string& items) {
  return "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T13:55:00+02:00' UNITS='imperial'>"
         "<RWS TY='TMC' EBU_COUNTRY_CODE='D' TABLE_ID='1' " +
         rws_attributes + "><RW PBT='2024-05-01T12:00:00Z'><FIS>" + items + "</FIS></RW></RWS></TRAFFICML_REALTIME>";
}

TEST(NavteqRealtimePredictiveConverter, WritesBothDirectionsWithPredictionsUpToTheHorizon) {
  NavteqRealtimePredictiveConverter converter;
  // Created 11:55; predictions at 12:05 (PO 10) and 12:35 (PO 40); the horizon at 12:25 cuts the third slice.
  const Converted converted = Convert(converter,
                                      Older("PREDICTIVE_HORIZON='30'",
                                            "<FI ID='4523' QD='+'><CF JF='2' SP='30'/>"
                                            "<PF><P SU='40' PO='10'/><P SU='20' PO='40'/></PF></FI>"),
                                      3 * kSlice);
  EXPECT_EQ(converted.header.kind, SpeedFileKind::kPredicted);
  ASSERT_EQ(converted.header.slices.size(), 3u);
  // The slices start at 12:00, 12:15 and 12:30. The first takes the current speed 30, the second
  // the 40 predicted for 12:05, and the third starts after the horizon. Each item gives two
  // records, one per direction: table 1 and ID 4523 are padded to "01" and "04523".
  EXPECT_THAT(converted.records,
              ElementsAre(Pair(L"D01N04523", ElementsAre(30, 40, -1)), Pair(L"D01-04523", ElementsAre(30, 40, -1))));
}

TEST(NavteqRealtimePredictiveConverter, ReadsClosedRoadsFreeFlowAndMetricSpeeds) {
  NavteqRealtimePredictiveConverter converter;
  const Converted converted =
      Convert(converter,
              "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T11:55:00Z' UNITS='Metric' EBU_COUNTRY_CODE='D' "
              "TABLE_ID='12'><RWS TY='tmc'><RW><FIS>"
              "<FI ID='1' QD='-'><CF JF='10' SP='30'/></FI>"
              "<FI ID='2' QD='N'><CF JF='3' SP='-1' FF='50'/></FI>"
              "<FI ID='3' QD='x'><CF JF='3' SP='20'/></FI>"
              "<FI ID='4' QD='+'><CF JF='3' SP='-1' FF='-1'/></FI>"
              "</FIS></RW></RWS></TRAFFICML_REALTIME>");
  // Without predictions the file holds only the current slice, the others emptied.
  EXPECT_EQ(converted.header.kind, SpeedFileKind::kCurrent);
  EXPECT_THAT(converted.header.slices, ElementsAre(testing::Field(&SpeedSlice::end, OleDate{kReference.days + kSlice}),
                                                   testing::Field(&SpeedSlice::end, OleDate{})));
  // Four records are two items in two directions. Item 3 has a direction that is not known and
  // item 4 neither speed nor free flow, so both are left out without an error.
  ASSERT_EQ(converted.records.size(), 4u);
  EXPECT_EQ(converted.records[0].first, L"D12P00001");
  // Jam factor 10 means closed and wins over the speed of 30 given beside it.
  EXPECT_THAT(converted.records[0].second, ElementsAre(0, -1));
  // The direction "N" is read like "-", which also gives "P" as the first record.
  EXPECT_EQ(converted.records[2].first, L"D12P00002");
  // The current speed is -1, so the free flow of 50 km/h stands in: 50 / 1.60933 is about 31.069
  // mph. The factor matters here, as the more exact 1.609344 would differ by more than FloatEq
  // allows.
  EXPECT_THAT(converted.records[2].second[0], FloatEq(static_cast<float>(50 / 1.60933)));
}

TEST(NavteqRealtimePredictiveConverter, RefusesStaleFilesAndMissingAttributes) {
  NavteqRealtimePredictiveConverter converter;
  try {
    Convert(converter, "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T11:44:00Z' UNITS='imperial'/>");
    FAIL();
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_FAIL);
    EXPECT_EQ(failure.GetErrorDescription(), L"The traffic data was 16 minutes old.");
  }
  // A time stamp ten minutes ahead of the reference is accepted; only age is refused.
  EXPECT_NO_THROW(Convert(converter, "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T12:10:00Z' UNITS='metric'/>"));
  // Without a zone the time stamp is ambiguous, so it is refused even though it reads 12:00.
  EXPECT_THROW(Convert(converter, "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T12:00:00' UNITS='metric'/>"),
               HrException);
  EXPECT_THROW(Convert(converter, Older("", "<FI ID='12a' QD='+'/>")), HrException);
  EXPECT_THROW(Convert(converter, Older("", "<FI ID='1' QD='+'><CF JF='x' SP='3'/></FI>")), HrException);
}

TEST(NavteqRealtimePredictiveConverter, AClosedRoadIsClosedWhereAPredictionHasNoSpeedAndUnknownBeyond) {
  NavteqRealtimePredictiveConverter converter;
  // Closed now; the prediction at 12:05 has no speed, the one at 12:35 lies beyond the horizon at 12:25.
  const Converted converted = Convert(converter,
                                      Older("PREDICTIVE_HORIZON='30'",
                                            "<FI ID='7' QD='-'><CF JF='10'/>"
                                            "<PF><P SU='-1' PO='10'/><P SU='20' PO='40'/></PF></FI>"),
                                      3 * kSlice);
  // The closure carries over into the second slice, where the prediction exists but has no speed.
  // It does not carry past the horizon: the third slice is unknown, not closed.
  EXPECT_THAT(converted.records,
              ElementsAre(Pair(L"D01P00007", ElementsAre(0, 0, -1)), Pair(L"D01+00007", ElementsAre(0, 0, -1))));
}

TEST(Navteq32RealtimePredictiveConverter, TakesTheFirstPredictionAfterEachSliceMiddle) {
  Navteq32RealtimePredictiveConverter converter;
  const Converted converted = Convert(converter,
                                      Newer("UNITS='imperial'",
                                            "<FI><TMC PC='77' QD='-'/><PF><P SP='33' UT='5'/><P SP='44' UT='20'/>"
                                            "</PF></FI>"
                                            "<FI><TMC PC='78' QD='+'/><CF JF='x' SP='9'/></FI>"),
                                      2 * kSlice);
  // The first slice has its middle at 12:07:30, so the prediction for 12:05 is too early and the
  // one for 12:20 gives 44. No prediction follows 12:22:30, the middle of the second. The item
  // with the unreadable jam factor is dropped here, where the older converter throws.
  EXPECT_THAT(converted.records,
              ElementsAre(Pair(L"D01P00077", ElementsAre(44, -1)), Pair(L"D01+00077", ElementsAre(44, -1))));
  EXPECT_THROW(Convert(converter, Newer("", "<FI><TMC PC='1' QD='+-'/></FI>")), HrException);
}

TEST(Navteq32RealtimePredictiveConverter, AnItemWithoutATmcLocationWritesNothing) {
  // An item of the later layout keeps its location in "ID", which TrafficML 3.2 does not read: it was written under
  // the key "D01N000-1", in the direction of the item before it.
  Navteq32RealtimePredictiveConverter converter;
  const Converted converted = Convert(converter, Newer("",
                                                       "<FI><TMC PC='1' QD='+'/><CF JF='1' SP='30'/></FI>"
                                                       "<FI ID='5' QD='-'><CF JF='1' SP='20'/></FI>"
                                                       "<FI><TMC PC='2' QD='-'/><CF JF='1' SP='40'/></FI>"));
  // The item after the skipped one has its own location and direction, so nothing is carried over
  // between items.
  EXPECT_THAT(converted.records,
              ElementsAre(Pair(L"D01N00001", ElementsAre(30, -1)), Pair(L"D01-00001", ElementsAre(30, -1)),
                          Pair(L"D01P00002", ElementsAre(40, -1)), Pair(L"D01+00002", ElementsAre(40, -1))));
}

TEST(TrafficMlFlowConverter, RefusesASpeedThatNoFloatHolds) {
  // 1e39 and 1e400 would be kept as an infinite speed.
  for (const std::string& digits : {"1" + std::string(39, '0'), std::string(400, '9')}) {
    NavteqRealtimePredictiveConverter older;
    Navteq32RealtimePredictiveConverter newer;
    EXPECT_THROW(Convert(older, Older("", "<FI ID='1' QD='+'><CF JF='1' SP='" + digits + "'/></FI>")), HrException);
    EXPECT_THROW(Convert(older, Older("", "<FI ID='1' QD='+'><PF><P SU='" + digits + "' PO='5'/></PF></FI>")),
                 HrException);
    EXPECT_THROW(Convert(newer, Newer("", "<FI><TMC PC='1' QD='+'/><CF JF='1' SP='-1' FF='" + digits + "'/></FI>")),
                 HrException);
    EXPECT_THROW(Convert(newer, Newer("", "<FI><TMC PC='1' QD='+'/><PF><P SP='" + digits + "' UT='5'/></PF></FI>")),
                 HrException);
  }
  // A speed that is merely implausible still passes unchanged.
  Navteq32RealtimePredictiveConverter newer;
  EXPECT_THAT(Convert(newer, Newer("", "<FI><TMC PC='1' QD='+'/><CF JF='1' SP='99999'/></FI>")).records,
              ElementsAre(Pair(L"D01N00001", ElementsAre(99999, -1)), Pair(L"D01-00001", ElementsAre(99999, -1))));
}

TEST(TrafficMlFlowConverter, TheWindowGivesTheSlices) {
  // A cutoff of whole quarter hours gives as many slices: 75 and 300 minutes, say, gave one more.
  const std::pair<double, size_t> cases[] = {{0.25, 24},         {0.02, 2},         {0.01, 1},        {1.0, 48},
                                             {0.0, 1},           {75 / 1440.0, 5},  {76 / 1440.0, 6}, {105 / 1440.0, 7},
                                             {300 / 1440.0, 20}, {690 / 1440.0, 46}};
  // The window is divided into quarter hours and rounded up: 76 minutes are 5.07 of them and give
  // 6, while 75 give exactly 5. An empty window still gives one slice, and a whole day gives 48
  // instead of 96.
  for (const auto& [window, slices] : cases) {
    Navteq32RealtimePredictiveConverter converter;
    const Converted converted =
        Convert(converter, Newer("", "<FI><TMC PC='1' QD='+'/><CF JF='1' SP='20'/><PF/></FI>"), window);
    EXPECT_EQ(converted.header.slices.size(), slices) << window;
    // The item has an empty PF element in each case, so here the kind follows from the number of
    // slices alone.
    EXPECT_EQ(converted.header.kind, slices == 1 ? SpeedFileKind::kCurrent : SpeedFileKind::kPredicted);
  }
}

}  // namespace
}  // namespace kovu
