#include "platform/network/live_feeds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/build_record.h"
#include "platform/network/builder/graph_builder.h"
#include "platform/network/openlr_cache.h"
#include "platform/network/template/network_template.h"
#include "platform/store/edit_scope.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

// Dates here count in days, so a minute is 1/1440 of one.
constexpr double kMinute = 1.0 / 1440;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double Monday(int hour, double minute = 0) { return OleDate::FromCivil({2026, 1, 5, hour})->days + minute * kMinute; }

/// What the feeds carry in these tests; the reader below hands it out.
LiveFeedContent& FeedNow() {
  // One object for the whole process: what a test leaves in it would reach the next one, so the
  // fixture resets it before each test.
  static LiveFeedContent content;
  return content;
}

class FeedReaderOfTheTest final : public Implements<Object, ILiveFeedReader> {
 public:
  static constexpr ClassInfo kClass{kLiveFeedReaderClassId, L"FeedReaderOfTheTest"};
  LiveFeedContent ReadLiveFeeds(const NetworkDataset&, TrackCancel* cancel) override {
    LastCancel() = cancel;
    return FeedNow();
  }
  /// The cancel that the last read was given.
  static TrackCancel*& LastCancel() {
    // Not an owning pointer: it doesn't keep the cancel alive, and the tests compare it without
    // following it.
    static TrackCancel* cancel = nullptr;
    return cancel;
  }
};

// No code here refers to this table by name. It has to exist so that the network can create the
// reader above by its class id.
const ClassTable kClasses(L"test", {Creatable<FeedReaderOfTheTest>()});

constexpr wchar_t kSettings[] = LR"({"feedIds": ["town"], "attributeMapping": {"distanceCost": "Meters"}})";

/// "A---B---C", 100 m and a minute in free flow each, whose feeds name the location "AB" (all of A to B) and "ABC"
/// (the last 40 m of AB, then BC).
TestNetwork Town() {
  // One factor for each hour of the day, all 1, so a result other than 1 minute in these tests
  // comes from the feeds and not from the historical profile.
  std::array<double, 24> free_flow;
  free_flow.fill(1);
  Streets streets("A---B---C");
  streets.Traffic("AB", free_flow).Traffic("BC", free_flow);
  // The settings have to be in the schema before Build() makes the network from it.
  streets.Adapt([](NetworkSchema& schema, Workspace&) { schema.live_feed_settings = kSettings; });
  return streets.Build();
}

class LiveFeeds : public testing::Test {
 protected:
  // The town is built afresh for each test, so changed shapes and cache rows stay within it. The
  // edge ids that the cache keys need exist once it is built. A cached line holds the key, the
  // covered part of the edge as fractions from its start, and the covered metres: 0.6 to 1 of the
  // 100 m of AB gives 40.
  LiveFeeds() : town_(Town()) {
    const int64_t ab = town_.EdgeOf("AB").Id(), bc = town_.EdgeOf("BC").Id();
    Cache(L"AB", {{LineKeyOf(ab, false), 0, 1, 100}});
    Cache(L"ABC", {{LineKeyOf(ab, false), 0.6, 1, 40}, {LineKeyOf(bc, false), 0, 1, 100}});
    FeedNow() = {};
  }

  // Adds one row to the cache table of this dataset, in an edit of its own that is committed
  // before the next solve reads it.
  void Cache(std::wstring_view text, const std::vector<CoveredLine>& lines) {
    EditScope edit(town_.workspace());
    const Ref<Table> cache = town_.workspace()->OpenTable(OpenLrCacheTableName(town_->Id()));
    cache->Insert({{kOpenLrTextField, std::wstring(text)}, {kOpenLrLinesField, Variant(EncodeCoveredLines(lines))}});
    edit.Commit();
  }

  // Gives the minutes for the whole edge, setting off at `when`, or a negative number if there is
  // no way along it. The feed is read anew on each call, so a change to FeedNow() counts from the
  // next call on.
  double Minutes(std::string_view edge, When when) {
    town_->SetParameterValues({});  // as a solve begins: reads the feeds
    return town_->values().Value(town_.EdgeOf(edge), town_.AttributeId(L"TravelTime"), when);
  }

  TestNetwork town_;
};

// Sections are pairs of an offset in metres along the location and a speed in km/h. The location
// covers AB from 0.6 on, which leaves out its middle at 0.5, so AB keeps its free flow. The middle
// of BC lies at 40 + 50 = 90 m, past the offset 50, so 3 km/h holds: 50 m a minute, 2 minutes for
// 100 m.
TEST_F(LiveFeeds, ASectionSpeedHoldsOverItsSliceOnTheLinesWhoseMiddleItHolds) {
  FeedNow().speeds.push_back({"ABC", {{Monday(8), Monday(8, 15), {{0, 0.6}, {50, 3}}}}});
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(8)}), 1) << "the location covers too little of AB";
  EXPECT_NEAR(Minutes("BC", {Monday(8)}), 2, 1e-5) << "BC's middle lies 90 m into the location: 3 km/h";
  EXPECT_DOUBLE_EQ(Minutes("BC", {Monday(8, 20)}), 1) << "after the slice";
  EXPECT_DOUBLE_EQ(Minutes("BC", {}), 1) << "no time of day";
  EXPECT_DOUBLE_EQ(Minutes("CB", {Monday(8)}), 1) << "the other direction";
  FeedNow().speeds = {{"ABC", {{Monday(8), Monday(8, 15), {{50, 3}, {0, 0.6}}}}}};
  EXPECT_NEAR(Minutes("BC", {Monday(8)}), 2, 1e-5) << "a file may list the sections in another order";
}

TEST_F(LiveFeeds, ASectionHoldsFromItsOffsetToTheNextOneAndTheLaterOfTwoAtOneOffsetCounts) {
  // BC's middle lies 90 m into "ABC"; BC takes 2 min at 3 km/h, 4 min at 1.5 km/h and 10 min at 0.6 km/h.
  struct Case {
    std::vector<FeedSection> sections;
    double minutes;
    const char* what;
  };
  // With the middle at 90 m, the section with the greatest offset not beyond 90 holds. If all
  // offsets lie beyond it, the smallest one does: of 95, 120 and 95 that is 95, where the later
  // entry gives 3 km/h and 2 minutes.
  const Case cases[] = {
      {{{0, 0.6}, {90, 3}}, 2, "the middle lies on the offset of a section"},
      {{{91, 3}, {0, 0.6}}, 10, "the middle lies just before it"},
      {{{0, 0.6}, {50, 1.5}, {50, 3}}, 2, "two sections at one offset"},
      {{{95, 1.5}, {120, 0.6}, {95, 3}}, 2, "the middle lies before every offset"},
      {{{120, 0.6}, {95, 3}}, 2, "the middle lies before every offset, listed the other way"},
  };
  for (const Case& c : cases) {
    FeedNow().speeds = {{"ABC", {{Monday(8), Monday(8, 15), c.sections}}}};
    EXPECT_NEAR(Minutes("BC", {Monday(8)}), c.minutes, 1e-5) << c.what;
  }
}

// Setting off at 8:10 means waiting 20 minutes for the end at 8:30 and then driving for 1. A
// closure without an end gives a negative time. Unlike a speed, a closure needn't hold the middle
// of a line: the 40 m of AB within "ABC" are enough to close AB.
TEST_F(LiveFeeds, AClosureIsWaitedOutWhenItEndsAndIsNoWayWhenItDoesNot) {
  FeedNow().closures.push_back({"AB", Monday(8), Monday(8, 30)});
  EXPECT_NEAR(Minutes("AB", {Monday(8, 10)}), 20 + 1, 1e-5);
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(7)}), 1) << "not yet closed";
  FeedNow().closures = {{"ABC", Monday(8), kInfinity}};
  EXPECT_LT(Minutes("AB", {Monday(9)}), 0) << "a stretch of AB is closed for good";
  EXPECT_LT(Minutes("BC", {Monday(9)}), 0);
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(7)}), 1);
  FeedNow().closures = {{"unknown", Monday(8), kInfinity}};
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(9)}), 1) << "a location the cache lacks changes nothing";
}

// The endless closure wins although a speed is known for the same time. Once it is gone, 0.6 km/h
// shows again: 10 m a minute, so 10 minutes.
TEST_F(LiveFeeds, AClosureOutweighsASpeedAndTheNextSolveSeesTheFeedAsItIsThen) {
  FeedNow().speeds.push_back({"AB", {{Monday(8), Monday(9), {{0, 0.6}}}}});
  FeedNow().closures.push_back({"AB", Monday(8), kInfinity});
  EXPECT_LT(Minutes("AB", {Monday(8, 5)}), 0);
  FeedNow().closures.clear();
  EXPECT_NEAR(Minutes("AB", {Monday(8, 5)}), 10, 1e-5);
  FeedNow() = {};
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(8, 5)}), 1);
}

// Both slices begin at 8:00 at first, so the order in the feed decides: 3 km/h gives 2 minutes,
// 1.5 km/h gives 4. At 8:40 the slice at 3 km/h is over and the other one holds. In the last case
// the slice at 3 km/h is listed first but begins at 8:10, so the one from 8:00 counts at 8:15.
TEST_F(LiveFeeds, OfTwoLocationsThatGiveALineASpeedAtOneTimeTheEarlierSliceAndThenTheFirstInTheFeedsCounts) {
  Cache(L"AB again", {{LineKeyOf(town_.EdgeOf("AB").Id(), false), 0, 1, 100}});
  const FeedLocationSpeeds at_3{"AB", {{Monday(8), Monday(8, 30), {{0, 3}}}}};
  const FeedLocationSpeeds at_1_5{"AB again", {{Monday(8), Monday(9), {{0, 1.5}}}}};
  FeedNow().speeds = {at_3, at_1_5};
  EXPECT_NEAR(Minutes("AB", {Monday(8, 5)}), 2, 1e-5);
  EXPECT_NEAR(Minutes("AB", {Monday(8, 40)}), 4, 1e-5) << "the first says nothing then";
  FeedNow().speeds = {at_1_5, at_3};
  EXPECT_NEAR(Minutes("AB", {Monday(8, 5)}), 4, 1e-5);
  const FeedLocationSpeeds later_at_3{"AB", {{Monday(8, 10), Monday(8, 30), {{0, 3}}}}};
  FeedNow().speeds = {later_at_3, at_1_5};
  EXPECT_NEAR(Minutes("AB", {Monday(8, 15)}), 4, 1e-5) << "the slice that begins first counts";
}

// The feeds are downloaded under the cancel of whoever sets the values, so that a cancel ends the wait for them.
TEST_F(LiveFeeds, TheReaderHasTheCancelOfWhoeverSetsTheValues) {
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  town_->SetParameterValues({}, NetworkDataset::LiveTraffic::kTake, cancel.get());
  EXPECT_EQ(FeedReaderOfTheTest::LastCancel(), cancel.get());
  // Without a cancel the reader gets null, which also shows that the one from the earlier call
  // isn't kept for later reads.
  town_->SetParameterValues({});
  EXPECT_EQ(FeedReaderOfTheTest::LastCancel(), nullptr);
}

// The bad keys share one row with a good line for BC. They must neither fail the solve nor close
// another edge, and the good line after them must still take effect.
TEST_F(LiveFeeds, ALineOfTheCacheThatNamesNoEdgeIsPassedOver) {
  const int64_t keys[] = {
      0, -1, -2, LineKeyOf(99, false), std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
  std::vector<CoveredLine> lines;
  for (const int64_t key : keys) lines.push_back({key, 0, 1, 100});
  lines.push_back({LineKeyOf(town_.EdgeOf("BC").Id(), false), 0, 1, 100});
  Cache(L"damaged", lines);
  FeedNow().closures.push_back({"damaged", Monday(8), kInfinity});
  EXPECT_LT(Minutes("BC", {Monday(9)}), 0);
  EXPECT_DOUBLE_EQ(Minutes("AB", {Monday(9)}), 1);
  EXPECT_DOUBLE_EQ(Minutes("BA", {Monday(9)}), 1);
}

TEST_F(LiveFeeds, TheBuildKeepsTheCacheTableAndTheCoverageOfTheEdges) {
  const std::optional<CoverageBitmap> coverage = town_->StoredCoverage();
  ASSERT_TRUE(coverage);
  EXPECT_EQ(coverage->rows(), 100u) << "an extent without height keeps the square grid";
  EXPECT_EQ(coverage->cols(), 100u);
  // The streets lie on one straight horizontal line across the whole extent, so they fill row 0
  // and leave the row after it empty.
  for (int col = 0; col < 100; ++col) EXPECT_TRUE(coverage->Test(0, col)) << col;
  EXPECT_FALSE(coverage->Test(1, 0));

  const BuildFiles files(*town_.workspace(), town_->Id());
  // The path is taken before the rebuild, because it depends on the hash of the current build and
  // would afterwards lead to the new file.
  const std::filesystem::path first = files.CoveragePath(town_->BuildHash());
  EXPECT_TRUE(std::filesystem::exists(first));
  town_->Build();
  EXPECT_EQ(ReadOpenLrCache(*town_.workspace(), town_->Id()).size(), 2u) << "a rebuild keeps the rows";
  EXPECT_FALSE(std::filesystem::exists(first)) << "it goes with its build";
  EXPECT_TRUE(town_->StoredCoverage());
}

// AB drawn the other way round is the same edge at the same positions, but along it is then from B to A, where the
// feed's speeds for A to B would go.
TEST_F(LiveFeeds, ABuildDropsTheRowsOfLinesThatNoLongerRunAsTheyDidAndABuildThatFailsKeepsThemAll) {
  // A third row that doesn't touch AB. After AB is reversed, "AB" and "ABC" both hold a line that
  // runs differently and go as whole rows, even though the BC part of "ABC" is unchanged; "BC"
  // stays.
  Cache(L"BC", {{LineKeyOf(town_.EdgeOf("BC").Id(), false), 0, 1, 100}});
  {
    EditScope edit(town_.workspace());
    const Ref<Row> ab = town_->SourceTable(1)->GetRow(town_.EdgeOf("AB").ObjectId());
    const Ref<Geometry> reversed = ab->Shape()->Copy();
    reversed->Reverse();
    ab->SetShape(reversed);
    ab->Store();
    edit.Commit();
  }
  const auto cached = [&] {
    std::vector<std::string> texts;
    for (const auto& [text, lines] : ReadOpenLrCache(*town_.workspace(), town_->Id())) texts.push_back(text);
    std::ranges::sort(texts);
    return texts;
  };
  // Stopped at its last look, once the rows are dropped.
  const auto making_the_graph = Make<StopAfter>(std::numeric_limits<int>::max());
  network_builder::BuildGraph(*town_.workspace(), town_->schema(), 1, making_the_graph.get());
  EXPECT_FAILS(E_ABORT, town_->Build(Make<StopAfter>(making_the_graph->polls())));
  EXPECT_EQ(cached(), (std::vector<std::string>{"AB", "ABC", "BC"}));

  town_->Build();
  EXPECT_EQ(cached(), std::vector<std::string>{"BC"});
}

// The three bad texts are an array instead of an object, an object that breaks off, and
// well-formed JSON whose distance cost names an attribute that isn't accepted for it.
TEST_F(LiveFeeds, TheTemplateKeepsTheSettingsAndRefusesWhatIsNoJsonObject) {
  const std::string xml = WriteNetworkTemplate(town_->schema());
  EXPECT_EQ(ReadNetworkTemplate(xml).live_feed_settings, kSettings);
  for (const std::string_view bad :
       {"[1, 2]", "{\"feedIds\": ", "{\"attributeMapping\": {\"distanceCost\": \"Oneway\"}}"}) {
    // Each bad text goes into a fresh copy of the valid template, in place of everything from the
    // start of the settings to their closing tag, so the settings alone can cause the error.
    std::string changed = xml;
    const size_t begin = changed.find("{\"feedIds\"");
    const size_t end = changed.find("</LiveTrafficFeeds>");
    ASSERT_NE(end, std::string::npos);
    changed.replace(begin, end - begin, bad);
    EXPECT_THROW(ReadNetworkTemplate(changed), TemplateError) << bad;
  }
}

TEST(OpenLrCache, LinesGoThroughTheBlobAsTheyWereAndADamagedBlobIsRefused) {
  const std::vector<CoveredLine> lines = {{5, 0.25, 1.0, 120}, {8, 0.0, 0.5, 40}};
  const std::vector<uint8_t> blob = EncodeCoveredLines(lines);
  // A line takes 28 bytes: 8 for the key, 8 for each of the two fractions and 4 for the metres,
  // which is why the metres of the first line begin at byte 24. A blob of 30 bytes holds no whole
  // number of lines and is refused, while an empty one gives no lines.
  ASSERT_EQ(blob.size(), 56u);
  EXPECT_EQ(blob[0], 5);
  EXPECT_EQ(blob[24], 120);
  EXPECT_EQ(DecodeCoveredLines(blob), lines);
  EXPECT_TRUE(DecodeCoveredLines({}).empty());
  EXPECT_THROW(DecodeCoveredLines(std::vector<uint8_t>(30)), HrException);
  EXPECT_EQ(OpenLrCacheTableName(7), L"N_7_OpenLRCache");
  EXPECT_EQ(OpenLrCacheTableName(-3), L"N_-3_OpenLRCache");
  EXPECT_EQ(EdgeOfLineKey(LineKeyOf(12, true)), std::make_pair(int64_t{12}, true));
  EXPECT_EQ(EdgeOfLineKey(LineKeyOf(12, false)), std::make_pair(int64_t{12}, false));
}

TEST(CoverageBitmap, TheGridFollowsTheShapeOfTheExtentWithinAByteOnEachSide) {
  struct Case {
    double width, height;
    uint32_t rows, cols;
  };
  // The grid has about 10,000 cells, shaped to be nearly square on the ground: 20 by 10 gives 142
  // columns and 70 rows, 9,940 cells. A side stops at 255, so very long extents get fewer cells,
  // but at least one row. An extent without width falls back to 100 by 100.
  for (const Case& c : {Case{10, 10, 100, 100}, Case{20, 10, 70, 142}, Case{10, 20, 142, 70}, Case{100, 1, 10, 255},
                        Case{0, 5, 100, 100}, Case{1e6, 1, 1, 255}}) {
    const CoverageBitmap bitmap = CoverageBitmap::ForExtent(c.width, c.height);
    EXPECT_EQ(bitmap.rows(), c.rows) << c.width << " by " << c.height;
    EXPECT_EQ(bitmap.cols(), c.cols) << c.width << " by " << c.height;
  }
  CoverageBitmap bitmap = CoverageBitmap::ForExtent(20, 10);
  bitmap.Set(69, 141);
  bitmap.Set(-1, 3);
  bitmap.Set(70, 0);
  // Cells are numbered row by row, lowest bit first: cell 9939 is bit 3 of byte 1242, so the byte
  // is 8. Comparing the whole byte also proves that setting row 70 did nothing, since that cell
  // would be number 9940, bit 4 of the same byte.
  EXPECT_EQ(bitmap.bytes()[(69 * 142 + 141) >> 3], 1 << ((69 * 142 + 141) & 7));
  EXPECT_TRUE(CoverageBitmap::FromBytes(bitmap.bytes())->Meets(bitmap));
  EXPECT_FALSE(CoverageBitmap().Meets(bitmap)) << "grids of other sizes never meet";
  EXPECT_FALSE(CoverageBitmap::FromBytes(std::vector<uint8_t>(1251)));
}

TEST(CoverageBitmap, ADiagonalStreetCoversTheCellsItCrossesAndNoOthers) {
  const Envelope extent{0, 0, 100, 100};
  CoverageBitmap bitmap;
  // The line runs from the centre of the top left cell to that of the bottom right one, and rows
  // count from the top, so it crosses the cells whose row equals their column. Those are 100
  // cells, and the neighbours that touch the line at a corner add at most 2 * 99, which stays
  // within 300.
  MarkCurve(extent, std::vector<Vertex>{{0.5, 99.5}, {99.5, 0.5}}, bitmap);
  int covered = 0;
  for (int row = 0; row < 100; ++row) {
    for (int col = 0; col < 100; ++col) covered += bitmap.Test(row, col);
    EXPECT_TRUE(bitmap.Test(row, row)) << row;
  }
  EXPECT_LE(covered, 300) << "the cells beside the diagonal where it touches their corners, at most";
}

}  // namespace
}  // namespace kovu::test
