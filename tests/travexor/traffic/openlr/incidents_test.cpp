/*
 * Checks how road closures are read from two kinds of files: DATEX II documents in XML for a
 * kTomTom feed and compressed protobuf messages for a kOwn feed. In both cases the reader is made
 * for the feed type, gets its local_path, is initialized and then hands the closures to a
 * callback, in that order. The XML tests put their documents together from Record and Publication
 * and send them through Closures, which returns the result keyed by location text. Much of the
 * work lies in the times, which end up as unsigned 32-bit seconds.
 */
#include "travexor/traffic/openlr/feeds/incidents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/com/hresult.h"
#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "tests/support/web/tds_feed_server.h"

namespace kovu::openlr {
namespace {

using namespace std::chrono_literals;

/// One situation record of a DATEX II publication.
std::string Record(const std::string& binary, const std::string& type = "roadClosed",
                   const std::string& validity = "active", const std::string& times = "") {
  // The arguments go into the XML without escaping, so a test can pass whole elements. What comes
  // in times lands inside the validity element, next to the status.
  return "<situationRecord><validity><validityStatus>" + validity + "</validityStatus>" + times +
         "</validity><networkManagementType>" + type +
         "</networkManagementType><locationReference><openlrExtendedLinear><binary>" + binary +
         "</binary></openlrExtendedLinear></locationReference><roadNumber>L 12</roadNumber>"
         "<generalPublicComment><comment><value>Sperre</value></comment></generalPublicComment></situationRecord>";
}

// Puts the records, in the order given, into one situation of a complete document.
std::string Publication(const std::string& records) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d2LogicalModel><payloadPublication><situation>" + records +
         "</situation></payloadPublication></d2LogicalModel>";
}

class DatexFile : public testing::Test {
 protected:
  /// The closures that the file gives, by their OpenLR text.
  std::map<std::string, RoadClosureAttrs> Closures(const std::string& xml, long expected = S_OK) {
    // Each call overwrites the same file in the fixture's folder, so a test may call Closures many
    // times.
    const std::filesystem::path path = folder_.path() / "incidents.xml";
    // The stream is a temporary and closes at the end of this statement. The text is thus on disk
    // before Init is called.
    std::ofstream(path, std::ios::binary) << xml;
    const std::shared_ptr<Incidents> incidents = MakeIncidents(FeedType::kTomTom);
    incidents->local_path = PathText(path);
    EXPECT_EQ(incidents->Init(300s), expected);
    std::map<std::string, RoadClosureAttrs> closures;
    // emplace keeps the first closure of a location and ignores later ones. When a document
    // repeats a location, the map can show the later record only if the reader has already merged
    // the two.
    incidents->DecodeRoadClosures(
        [&](std::string_view text, const RoadClosureAttrs& attributes) { closures.emplace(text, attributes); });
    return closures;
  }

  TemporaryFolder folder_;
};

// Six records go in and three come out. BBBB has another management type, CCCC a status with a
// leading blank, which is not trimmed, and one record has no location. The states "suspended" and
// "definedByValidityTimeSpec" count just as "active" does.
TEST_F(DatexFile, TakesOnlyRoadClosuresOfAKnownValidity) {
  const auto closures =
      Closures(Publication(Record("AAAA", "roadClosed", "active") + Record("BBBB", "laneOrCarriagewayClosed") +
                           Record("CCCC", "roadClosed", " active") + Record("DDDD", "roadClosed", "suspended") +
                           Record("", "roadClosed") + Record("EEEE", "roadClosed", "definedByValidityTimeSpec")));
  ASSERT_EQ(closures.size(), 3u);
  EXPECT_TRUE(closures.contains("AAAA"));
  EXPECT_TRUE(closures.contains("DDDD"));
  EXPECT_TRUE(closures.contains("EEEE"));
  EXPECT_EQ(closures.at("AAAA").road_number, "L 12");
  EXPECT_EQ(closures.at("AAAA").description, "Sperre");
}

TEST_F(DatexFile, ReadsTheTimesAndLetsTheLaterRecordWin) {
  const std::string first =
      "<validityTimeSpecification><overallStartTime>2026-03-01T08:00:00Z</overallStartTime>"
      "<overallEndTime>2026-03-01T10:30:00Z</overallEndTime></validityTimeSpecification>";
  const std::string second =
      "<validityTimeSpecification><overallStartTime>1970-01-01T00:00:01Z</overallStartTime>"
      "<overallEndTime>1970-01-01T00:00:01Z</overallEndTime></validityTimeSpecification>"
      "<situationRecordVersionTime>not a time</situationRecordVersionTime>";
  auto closures = Closures(Publication(Record("AAAA", "roadClosed", "active", first)));
  // 08:00 and 10:30 lie 9000 seconds apart, as do 1772352000 and 1772361000. The record has no
  // version time, which leaves last_updated_seconds at 0.
  EXPECT_EQ(closures.at("AAAA").start_seconds, 1772352000u);
  EXPECT_EQ(closures.at("AAAA").end_seconds, 1772361000u);
  EXPECT_EQ(closures.at("AAAA").last_updated_seconds, 0u);

  // The same location comes twice, and both of its times must be those of the second record. Its
  // start of 1 second turns into 0, whereas an end of 1 second stays 1.
  closures = Closures(
      Publication(Record("AAAA", "roadClosed", "active", first) + Record("AAAA", "roadClosed", "active", second)));
  ASSERT_EQ(closures.size(), 1u);
  EXPECT_EQ(closures.at("AAAA").start_seconds, 0u);  // one second stands for an unknown start
  EXPECT_EQ(closures.at("AAAA").end_seconds, 1u);
}

// An offset is taken off the local time: +01:00 gives 1772361000 - 3600 = 1772357400, and -02:30
// gives 1772361000 + 9000 = 1772370000. Fractions are cut off. 24:00:00 is the following midnight,
// but nothing after it is accepted, not even half a second. A time without a zone, with an offset
// of 15 hours, with a lower-case z or with a leap second gives 0.
TEST_F(DatexFile, ATimeCountsWithItsOffsetAndOneThatIsNoTimeInUtcIsNone) {
  // 2026-03-01T10:30:00Z is 1772361000.
  const std::pair<std::string, uint32_t> cases[] = {
      {"2026-03-01T10:30:00+01:00", 1772357400},
      {"2026-03-01T10:30:00-02:30", 1772370000},
      {"2026-03-01T10:30:00.750Z", 1772361000},
      {"\n  2026-03-01T10:30:00Z \n", 1772361000},
      {"2026-03-01T10:30:00", 0},
      {"2026-03-01T25:30:00Z", 0},
      {"2026-03-01T10:61:00Z", 0},
      {"2026-03-01T10:30:99Z", 0},
      {"2026-02-29T10:30:00Z", 0},
      {"2026-03-01T10:30:00Zjunk", 0},
      {"2026-03-01T10:30:00+01", 0},
      {"2026-03-01T10:30:00.5+01:00", 1772357400},
      {"2026-03-01T10:30:00-00:00", 1772361000},
      {"2026-03-01T10:30:00+14:00", 1772310600},
      {"2026-03-01T10:30:00+15:00", 0},
      {"2026-03-01T24:00:00Z", 1772409600},  // the end of the day
      {"2026-03-01T24:00:00.000+01:00", 1772406000},
      {"2026-03-01T24:00:01Z", 0},
      {"2026-03-01T24:00:00.5Z", 0},
      {"2026-03-01T10:30:00z", 0},
      {"2016-12-31T23:59:60Z", 0},
      {"2026-03-01", 0},
      {"2026-03-01T10:30Z", 0},
      {"2026-03-01T10:30:00.Z", 0},
  };
  for (const auto& [text, seconds] : cases) {
    const std::string times =
        "<validityTimeSpecification><overallEndTime>" + text + "</overallEndTime></validityTimeSpecification>";
    const auto closures = Closures(Publication(Record("AAAA", "roadClosed", "active", times)));
    // A time that cannot be read costs the closure just that time; the record itself is still
    // handed on, with 0 as its end.
    ASSERT_EQ(closures.size(), 1u) << text;
    EXPECT_EQ(closures.at("AAAA").end_seconds, seconds) << text;
  }
}

// The file keeps seconds since 1970 in 32 bits; a time beyond them stays on its side of now.
TEST_F(DatexFile, ATimeBeyondTheSecondsOfTheFileKeepsToItsEnd) {
  // Unsigned 32-bit seconds end in the year 2106, so 2150 is held at UINT32_MAX. The year 1 and
  // 1969 lie before the first second and become 0.
  const std::string times =
      "<validityTimeSpecification><overallStartTime>0001-01-01T00:00:00Z</overallStartTime>"
      "<overallEndTime>2150-01-01T00:00:00Z</overallEndTime></validityTimeSpecification>"
      "<situationRecordVersionTime>1969-12-31T00:00:00Z</situationRecordVersionTime>";
  // An end before 1970 becomes 1 and not 0, because 0 also stands for an end that is not given. A
  // start in 2200 is held at the largest value, so the closure does not look as if it had begun.
  const std::string past =
      "<validityTimeSpecification><overallStartTime>2200-01-01T00:00:00Z</overallStartTime>"
      "<overallEndTime>1969-12-31T00:00:00Z</overallEndTime></validityTimeSpecification>";
  const auto closures = Closures(
      Publication(Record("AAAA", "roadClosed", "active", times) + Record("BBBB", "roadClosed", "active", past)));
  ASSERT_EQ(closures.size(), 2u);
  EXPECT_EQ(closures.at("AAAA").start_seconds, 0u) << "closed since before 1970, as if the start were unknown";
  EXPECT_EQ(closures.at("AAAA").end_seconds, UINT32_MAX) << "until the last second that the file can hold";
  EXPECT_EQ(closures.at("AAAA").last_updated_seconds, 0u);
  EXPECT_EQ(closures.at("BBBB").start_seconds, UINT32_MAX);
  EXPECT_EQ(closures.at("BBBB").end_seconds, 1u) << "ended long ago, not open-ended";
}

TEST_F(DatexFile, KeepsTheRecordsCompletedBeforeTheDocumentBreaks) {
  std::string xml = Publication(Record("AAAA") + Record("BBBB"));
  // Cuts the document inside the location of the second record. The first one is already closed at
  // that point and is kept, and Closures still expects Init to succeed.
  xml = xml.substr(0, xml.find("BBBB"));
  EXPECT_EQ(Closures(xml).size(), 1u);

  // The end tag of the situation meets an open "broken" element, which is an error in XML. AAAA
  // was completed before it; BBBB comes after it and is lost.
  std::string malformed = Publication(Record("AAAA") + "<broken></situation>" + Record("BBBB"));
  const auto closures = Closures(malformed);
  ASSERT_EQ(closures.size(), 1u);
  EXPECT_TRUE(closures.contains("AAAA"));
}

// Blanks, tabs and line ends are removed both around the text and in the middle of it, so that the
// two halves join to one Base64 text.
TEST_F(DatexFile, ReadsALocationLaidOutOverLines) {
  // The cache keys locations by their Base64 text alone, which a closure laid out so never matched.
  const auto closures = Closures(Publication(Record("\n        CwbFGiGRaSOC\r\n\tJwdvBNgTgw== \n      ")));
  ASSERT_EQ(closures.size(), 1u);
  EXPECT_TRUE(closures.contains("CwbFGiGRaSOCJwdvBNgTgw=="));
}

TEST_F(DatexFile, IgnoresElementsWithANamespacePrefix) {
  std::string record = Record("AAAA");
  // 8 and 9 are the lengths of the two tags without a prefix. With the prefix the element no
  // longer counts as the location, and a record without a location is left out.
  record.replace(record.find("<binary>"), 8, "<d2:binary>");
  record.replace(record.find("</binary>"), 9, "</d2:binary>");
  EXPECT_TRUE(Closures(Publication(record)).empty());
}

TEST(TdsIncidents, ForwardsTheClosuresOfTheFileUntilCancelled) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "closures.tds";
  // The file holds the raw bytes of a location, while the callback gets Base64: the bytes 0x0B
  // 0x06, written in octal here, arrive as "CwY=".
  kovu::test::WriteTdsFile(path, "tds_proto.Road_closure_group",
                           R"(road_closure { openlr: "\013\006" start_seconds: 5 description: "works" }
                              road_closure { openlr: "\013\007" end_seconds: 9 })");
  const std::shared_ptr<Incidents> incidents = MakeIncidents(FeedType::kOwn);
  incidents->local_path = PathText(path);
  ASSERT_EQ(incidents->Init(300s), S_OK);
  std::vector<std::string> texts;
  incidents->DecodeRoadClosures([&](std::string_view text, const RoadClosureAttrs&) { texts.emplace_back(text); });
  EXPECT_EQ(texts, (std::vector<std::string>{"CwY=", "Cwc="}));

  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  cancel->Cancel();
  // The token is set after Init and still takes effect, so DecodeRoadClosures itself asks for it.
  // The closures already loaded are not handed out.
  incidents->cancellation = MakeCancellationToken(cancel.get());
  texts.clear();
  incidents->DecodeRoadClosures([&](std::string_view text, const RoadClosureAttrs&) { texts.emplace_back(text); });
  EXPECT_TRUE(texts.empty());

  std::ofstream(path, std::ios::binary) << "not gzip";
  EXPECT_EQ(incidents->Init(300s), E_UNEXPECTED);
  // There is no reader for this feed type and the result is empty, so a caller has to test it
  // before use.
  EXPECT_FALSE(MakeIncidents(FeedType::kHere));
}

}  // namespace
}  // namespace kovu::openlr
