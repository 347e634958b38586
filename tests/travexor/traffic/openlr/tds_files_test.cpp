/*
 * Checks the compressed protobuf files for speeds, for the index of feeds and for road closures.
 * Files come either from protoc text through Encoded, which tests reading by itself, or from the
 * matching writer, which tests that written data reads back. Reading fills an object, and a
 * separate pass then hands out its content, filtered by slice count or stopped by a cancel. The
 * gzip layer underneath has its own test for the limit on the inflated size.
 */
#include "travexor/traffic/openlr/feeds/tds_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "tests/support/web/tds_feed_server.h"
#include "travexor/traffic/openlr/feeds/gzip_message.h"
#include "travexor/traffic/openlr/feeds/tds_info.pb.h"

namespace kovu::openlr {
namespace {

using kovu::test::WriteTdsFile;

// Two line locations; the octal escapes below are their bytes.
constexpr char kFirst[] = "CwRbWyNG9BpgCQCr/+MaCA==";
constexpr char kSecond[] = "CwRbaSNHGxpgGP///gAaAA==";

class TdsFiles : public testing::Test {
 protected:
  /// A file encoded by protoc from its text form.
  std::ifstream Encoded(const std::string& type, const std::string& text) {
    // The counter gives each file its own name, so a new one does not overwrite a file that an
    // earlier stream still reads.
    const std::filesystem::path file = folder_.path() / ("file" + std::to_string(count_++) + ".tds");
    WriteTdsFile(file, type, text);
    return std::ifstream(file, std::ios::binary);
  }

  TemporaryFolder folder_;
  int count_ = 0;
};

/// The sections of each location that reaches the pass, as "text: minutes/offset/speed ...".
std::vector<std::string> Decoded(const TdsFileSpeed& file, uint32_t slice_count) {
  std::vector<std::string> lines;
  // The pass hands over just the locations whose number of slices equals slice_count; the others
  // are left out without an error.
  file.DecodeSpeeds({.slice_count = slice_count}, [&](const OpenLrSpeed& speed) {
    std::string line = speed.openlr + ":";
    // A time slice can hold several sections along the road. The text "0/120/30" means minute 0,
    // from 120 metres on, 30 km/h.
    for (const auto& [minutes, sections] : speed.speeds)
      for (const SectionSpeed& section : sections)
        line += " " + std::to_string(section.prediction_minutes) + "/" + std::to_string(section.offset_meters) + "/" +
                std::to_string(section.speed_kmph);
    lines.push_back(line);
  });
  return lines;
}

TEST_F(TdsFiles, SpeedFileGivesOnlyLocationsWithEverySliceAndHoldsHighSpeedsAt255) {
  TdsFileSpeed file;
  EXPECT_EQ(file.size(), 0);
  std::ifstream in = Encoded("tds_proto.Speed_group", R"(
      speed { openlr: "\013\004\133\133\043\106\364\032\140\011\000\253\377\343\032\010"
              speed_section { prediction_minutes: 0 speed_value_kmph: 40 }
              speed_section { prediction_minutes: 15 speed_value_kmph: 41 } }
      speed { openlr: "\013\004\133\151\043\107\033\032\140\030\377\377\376\000\032\000"
              speed_section { prediction_minutes: 0 offset_meters: 0 speed_value_kmph: 300 }
              speed_section { prediction_minutes: 0 offset_meters: 120 speed_value_kmph: 30 }
              speed_section { prediction_minutes: 15 speed_value_kmph: 255 }
              speed_section { prediction_minutes: 30 speed_value_kmph: 0 }
              speed_section { prediction_minutes: 30 offset_meters: 200 speed_value_kmph: 256 } })");
  ASSERT_TRUE(file.Read(in));
  EXPECT_EQ(file.size(), 2);
  // Slices are counted by their minutes and not by their sections: the second location has five
  // sections at the minutes 0, 15 and 30, hence 3 slices. Its speeds of 300 and 256 arrive as 255,
  // while 255 itself and 0 stay as they are.
  EXPECT_EQ(Decoded(file, 3),
            std::vector<std::string>{std::string(kSecond) + ": 0/0/255 0/120/30 15/0/255 30/0/0 30/200/255"});
  // The first location has the minutes 0 and 15 and appears for 2 slices only. size() above
  // counted both locations, since it does not depend on the filter.
  EXPECT_EQ(Decoded(file, 2), std::vector<std::string>{std::string(kFirst) + ": 0/0/40 15/0/41"});
}

TEST_F(TdsFiles, ReadRefusesAFailedStreamAndAnythingButAWholeGzipMessage) {
  TdsFileSpeed file;
  // The file does not exist, so the stream has already failed before Read gets it.
  std::ifstream missing(folder_.path() / "missing.tds", std::ios::binary);
  EXPECT_FALSE(file.Read(missing));
  std::istringstream plain("\x0a\x02\x0a\x00");
  EXPECT_FALSE(file.Read(plain));

  std::string text;
  for (int i = 0; i < 200; ++i) text += "speed { openlr: \"reference " + std::to_string(i) + "\" }\n";
  std::ifstream whole = Encoded("tds_proto.Speed_group", text);
  const std::string bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
  // Half of the compressed data is a valid beginning without an end. It has to be refused and not
  // taken as a shorter list.
  std::istringstream cut(bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(file.Read(cut));
  std::istringstream full(bytes);
  // The same object has refused three inputs before. The count of exactly 200 shows that nothing
  // of them was left in it.
  ASSERT_TRUE(file.Read(full));
  EXPECT_EQ(file.size(), 200);
}

TEST(GzipMessage, RefusesAMessageThatInflatesBeyondItsBound) {
  tds_proto::Road_closure_group group;
  group.add_road_closure()->set_description(std::string(100'000, 'x'));  // a few hundred bytes compressed
  std::stringstream written;
  ASSERT_TRUE(WriteGzipMessage(group, written, {}));
  const std::string bytes = written.str();
  // Makes sure that the compressed message is far below both limits used here. A refusal at 50'000
  // can then come only from the inflated size of more than 100'000 bytes.
  ASSERT_LT(bytes.size(), 1000u);

  tds_proto::Road_closure_group read;
  std::istringstream bounded(bytes);
  EXPECT_FALSE(ReadGzipMessage(bounded, read, 50'000));
  // A fresh stream is needed because the refused read has consumed part of the first one.
  std::istringstream roomy(bytes);
  ASSERT_TRUE(ReadGzipMessage(roomy, read, 200'000));
  EXPECT_EQ(read.road_closure(0).description().size(), 100'000u);
}

TEST_F(TdsFiles, AddSpeedRepeatsTheLastSliceAndWritesWhatReadsBack) {
  TdsFileSpeed writer;
  // Two more slices are to be added behind the last one of each location that has slices.
  writer.extra_slice_count = 2;
  writer.AddSpeed({.openlr = kFirst,
                   .speeds = {{0, {{.offset_meters = 0, .speed_kmph = 50}, {.offset_meters = 80, .speed_kmph = 20}}},
                              {15, {{.offset_meters = 0, .speed_kmph = 45}}}}});
  // No speeds at all: there is no last slice to repeat, so the location is written with 0 slices
  // and is found again with a slice_count of 0.
  writer.AddSpeed({.openlr = kSecond});
  std::stringstream stream;
  ASSERT_TRUE(writer.Write(stream, 9));
  // Writing empties the object, so a second Write would not repeat these locations.
  EXPECT_EQ(writer.size(), 0);

  TdsFileSpeed reader;
  ASSERT_TRUE(reader.Read(stream));
  EXPECT_EQ(reader.size(), 2);
  // Two slices plus two extra ones make 4. The added minutes 30 and 45 repeat the section of
  // minute 15 with its 45 km/h, not the two sections of minute 0.
  EXPECT_EQ(Decoded(reader, 4),
            std::vector<std::string>{std::string(kFirst) + ": 0/0/50 0/80/20 15/0/45 30/0/45 45/0/45"});
  EXPECT_EQ(Decoded(reader, 0), std::vector<std::string>{std::string(kSecond) + ":"});
}

TEST_F(TdsFiles, FeedIndexReplacesAnEntryByItsIdAndKeepsNewerVersionsClosed) {
  TdsFileFeedInfo index;
  TdsFeedInfo entry{.feed_id = L"A", .slice_count = 4, .file_name_ff = L"a_ff.tds", .file_name_nff = L"a_nff.tds"};
  index.AddFeedEntry({.feed_id = L"B", .file_name_ff = L"b_ff.tds"});  // no nff file: nothing added
  std::stringstream nothing;
  // An index without entries is still written as a valid file that can be read.
  ASSERT_TRUE(index.Write(nothing, {}));
  TdsFileFeedInfo read_nothing;
  ASSERT_TRUE(read_nothing.Read(nothing));
  // Starts with one entry so that the test notices if GetFeedEntries appends to the list and does
  // not replace it.
  std::vector<TdsFeedInfo> entries{TdsFeedInfo{}};
  read_nothing.GetFeedEntries(entries);
  EXPECT_TRUE(entries.empty());

  index.AddFeedEntry(entry);
  entry.slice_count = 8;
  entry.file_name_road_closures = L"a_closures.tds";
  entry.x_max = 10;
  // Added a second time under the id "A". The entry is replaced as a whole: one remains, with 8
  // slices and the name of the closures file.
  index.AddFeedEntry(entry);
  std::stringstream stream;
  ASSERT_TRUE(index.Write(stream, {}));
  TdsFileFeedInfo read;
  ASSERT_TRUE(read.Read(stream));
  read.GetFeedEntries(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slice_count, 8u);
  EXPECT_EQ(entries[0].file_name_road_closures, L"a_closures.tds");
  EXPECT_EQ(entries[0].x_max, 10);
  // The entry sets just x_max; its untouched y_min comes back as 90.
  EXPECT_EQ(entries[0].y_min, 90);

  // Read accepts the higher version and reports success, but no entries are given out. A caller
  // cannot tell this case from an empty index by the result of Read.
  std::ifstream newer = Encoded("tds_proto.Feed_info_group", R"(version: 2 feed_info { feed_id: "A" })");
  ASSERT_TRUE(read.Read(newer));
  read.GetFeedEntries(entries);
  EXPECT_TRUE(entries.empty());

  // A file that names no version is read normally.
  std::ifstream unversioned = Encoded("tds_proto.Feed_info_group", R"(feed_info { feed_id: "A" slice_count: 3 })");
  ASSERT_TRUE(read.Read(unversioned));
  read.GetFeedEntries(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slice_count, 3u);
  EXPECT_EQ(entries[0].x_max, 0);  // no extent
}

TEST_F(TdsFiles, RoadClosuresReadBackAndACancelEndsThePass) {
  TdsFileRoadClosure writer;
  // A closure without a location is not stored, which is why size() gives 2 after three calls.
  writer.AddRoadClosure("", {});
  writer.AddRoadClosure(kFirst,
                        {.start_seconds = 100, .end_seconds = 200, .road_number = "B 1", .description = "Bauarbeiten"});
  writer.AddRoadClosure(kSecond, {.last_updated_seconds = 7});
  std::stringstream stream;
  ASSERT_TRUE(writer.Write(stream, {}));

  TdsFileRoadClosure reader;
  ASSERT_TRUE(reader.Read(stream));
  EXPECT_EQ(reader.size(), 2);
  std::vector<std::pair<std::string, RoadClosureAttrs>> closures;
  reader.DecodeRoadClosures(
      [&](std::string_view text, const RoadClosureAttrs& attributes) { closures.emplace_back(text, attributes); });
  ASSERT_EQ(closures.size(), 2u);
  EXPECT_EQ(closures[0].first, kFirst);
  EXPECT_EQ(closures[0].second.end_seconds, 200u);
  EXPECT_EQ(closures[0].second.road_number, "B 1");
  EXPECT_EQ(closures[0].second.description, "Bauarbeiten");
  EXPECT_EQ(closures[1].second.last_updated_seconds, 7u);

  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  cancel->Cancel();
  // Set after the reading, so the closures are in memory and it is the pass that asks for the
  // cancel, before its first callback.
  reader.cancellation = MakeCancellationToken(cancel.get());
  int calls = 0;
  reader.DecodeRoadClosures([&](std::string_view, const RoadClosureAttrs&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kovu::openlr
