/*
 * Checks the parts that tie turn features to the streets they refer to. An order for alternate IDs
 * lets keys of different widths and cases meet in one cache, which maps an ID within a source to a
 * feature; a second cache holds the features of a source and the ID attached to each. A reader
 * takes the edges of a turn out of its row and writes them back. Turns that cannot be resolved go
 * to a log, whose file comes into being with the first report and whose messages stay few however
 * many turns the file lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/com/calls.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "tests/support/streets/streets.h"
#include "travexor/netdata/turns/alternate_id_caches.h"
#include "travexor/netdata/turns/turn_edges.h"
#include "travexor/netdata/turns/unresolved_turns.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AlternateIdOrder, ComparesByValueWhateverTheWidthAndCase) {
  struct Case {
    Variant a;
    Variant b;
    bool same;
  };
  // The two large IDs do not fit in 32 bits and would both round to 5,000,000,000 in single
  // precision, so they must be compared in full. Text matches in any case, but the text "12" is
  // not the number 12.
  const Case cases[] = {
      {int64_t{5'000'000'001}, int64_t{5'000'000'002}, false},
      {int64_t{-7}, int64_t{7}, false},
      {int64_t{12}, int32_t{12}, true},
      {int16_t{12}, 12.0, true},
      {12.5, 12.0, false},
      {L"ab12", L"AB12", true},
      {L"ab12", L"ab13", false},
      {L"{6F0A2B3C-1111-2222-3333-444455556666}", L"{6f0a2b3c-1111-2222-3333-444455556666}", true},
      {L"12", int32_t{12}, false},
  };
  const AlternateIdLess less;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.a.ToString() + L" against " + each.b.ToString());
    // An order has no test for equality: two keys are the same where neither comes before the
    // other.
    EXPECT_EQ(!less(each.a, each.b) && !less(each.b, each.a), each.same);
    // A sorted container breaks down if two keys each come before the other, so that is checked
    // for mixed types too.
    EXPECT_FALSE(less(each.a, each.b) && less(each.b, each.a));
  }
}

TEST(VariantIdEdgeCache, ResolvesEachKeyToTheLastFeatureRead) {
  VariantIDEdgeCache cache;
  cache.Add(3, int64_t{5'000'000'001});
  cache.Add(3, int64_t{5'000'000'002});
  cache.Add(3, Variant::Null());
  cache.Add(3, Variant());
  cache.Add(4, L"ab12");
  cache.Add(4, L"AB12");
  // Two integers and one text remain: the null and the empty value are not kept, and "AB12" is the
  // same key as "ab12".
  EXPECT_EQ(cache.size(), 3);

  EXPECT_TRUE(cache.Resolve(3, int64_t{5'000'000'002}, 20));
  EXPECT_TRUE(cache.Resolve(4, L"Ab12", 40));
  // The same key as the line before in another case, so feature 41 takes the place of 40.
  EXPECT_TRUE(cache.Resolve(4, L"aB12", 41));
  EXPECT_FALSE(cache.Resolve(4, L"ab99", 42));
  // A key belongs to its source: "ab12" was added under 4, which does not make it known under 5.
  EXPECT_FALSE(cache.Resolve(5, L"ab12", 43));

  // A key that was added but never resolved answers just as one that was never added.
  EXPECT_EQ(cache.FeatureOf(3, int64_t{5'000'000'001}), VariantIDEdgeCache::kUnresolved);
  EXPECT_EQ(cache.FeatureOf(3, int32_t{0}), VariantIDEdgeCache::kUnresolved);
  EXPECT_EQ(cache.FeatureOf(3, int64_t{5'000'000'002}), 20);
  EXPECT_EQ(cache.FeatureOf(4, L"AB12"), 41);
  EXPECT_EQ(cache.FeatureOf(4, Variant::Null()), VariantIDEdgeCache::kUnresolved);
}

TEST(AltIdEdgeCache, KeepsTheFeaturesOfEachSourceInOrder) {
  AltIDEdgeCache cache;
  for (const auto& [class_id, feature] : {std::pair{2, 9}, {1, 5}, {2, 3}, {2, 9}, {1, 1}})
    cache.Add(class_id, feature);
  // Five pairs were added, but (2, 9) came twice and counts once.
  EXPECT_EQ(cache.size(), 4);
  EXPECT_THAT(cache.FeaturesOf(2), ElementsAre(3, 9));
  EXPECT_THAT(cache.FeaturesOf(1), ElementsAre(1, 5));
  EXPECT_THAT(cache.FeaturesOf(7), ElementsAre());

  EXPECT_EQ(cache.AlternateIdOf(2, 3), nullptr);
  EXPECT_TRUE(cache.Attach(2, 3, L"x"));
  // A null ID can be attached, and stays distinct from having none: the lookup then gives a
  // pointer to a null value, not a null pointer.
  EXPECT_TRUE(cache.Attach(1, 5, Variant::Null()));
  // Attaching does not add a feature: (1, 6) is not in the cache, so it is refused and still has
  // no ID afterwards.
  EXPECT_FALSE(cache.Attach(1, 6, L"y"));
  ASSERT_NE(cache.AlternateIdOf(2, 3), nullptr);
  EXPECT_EQ(*cache.AlternateIdOf(2, 3), Variant(L"x"));
  ASSERT_NE(cache.AlternateIdOf(1, 5), nullptr);
  EXPECT_TRUE(cache.AlternateIdOf(1, 5)->IsNull());
  EXPECT_EQ(cache.AlternateIdOf(1, 6), nullptr);
}

TEST(TurnFeatureReader, ReadsAndWritesTheEdgesOfATurn) {
  const test::TestNetwork town = test::Streets(R"(
      A---B---C---D)")
                                     .BanTurn("ABCD")
                                     .Build();
  const Ref<Table> turns = town.workspace()->OpenTable(L"Turns");
  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  const TurnFeatureReader reader(*turns);
  // The maximum comes from the fields of the class, not from its turns: the one turn here has
  // three edges.
  EXPECT_EQ(reader.MaximumEdges(), 5);

  const Ref<Row> turn = turns->Search()->Next();
  ASSERT_NE(turn, nullptr);
  const std::vector<TurnEdgeRef> edges = reader.EdgesOf(*turn);
  ASSERT_EQ(edges.size(), 3);
  EXPECT_TRUE(reader.LeavesFirstEdgeByEnd(*turn));
  for (const TurnEdgeRef& edge : edges) EXPECT_EQ(edge.class_id, streets->ClassId());

  // Two edges replace three, so the write must also clear the fields of the third; otherwise the
  // turn would read back with a stale last edge.
  const std::vector<TurnEdgeRef> reversed = {edges[2], edges[1]};
  reader.Write(*turn, false, reversed);
  turn->Store();
  // Fetched anew by its ID, so that the checks see what was stored and not the buffer that was
  // written to.
  const Ref<Row> again = turns->GetRow(turn->Id());
  EXPECT_EQ(reader.EdgesOf(*again), reversed);
  EXPECT_FALSE(reader.LeavesFirstEdgeByEnd(*again));
  EXPECT_TRUE(again->IsNull(again->FindField(L"Edge3FID")));

  // The streets lack the fields of a turn's edges, which the constructor finds out at once.
  EXPECT_THROW(TurnFeatureReader{*streets}, HrException);
}

TEST(UnresolvedTurnLog, WritesALineForEachTurnAndTellsOnce) {
  const Ref<Messages> messages = Make<Messages>();
  std::filesystem::path path;
  {
    UnresolvedTurnLog log(L"UpdateByGeometry", messages);
    // No file exists before the first report, so there is no path to give yet.
    EXPECT_TRUE(log.path().empty());
    log.Report(7, L"No edge.");
    log.Report(9, L"Still no edge.");
    path = log.path();
  }
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.extension(), ".fid");
  EXPECT_THAT(path.filename().string(), HasSubstr("UpdateByGeometry"));
  EXPECT_EQ(ReadFile(path), "7 No edge.\n9 Still no edge.\n");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // Only the owner may read or write the list.
  EXPECT_EQ(status.st_mode & 0777, 0600);

  const std::vector<GPMessage> all = messages->All();
  // Two turns were reported, but just the first gets a message of its own; the second message
  // comes when the log goes out of scope and names the file.
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].text, L"No edge. Turn OID = 7.");
  EXPECT_EQ(all[1].text, L"No edge. Turn OID = 7. \"" + PathText(path) +
                             L"\" contains the full list of turns not able to be updated.");

  // A log of the same name gets a file of its own, and works without anyone to send messages to.
  UnresolvedTurnLog second(L"UpdateByGeometry", nullptr);
  second.Report(1, L"x");
  EXPECT_NE(second.path(), path);
  second.Close();
  std::filesystem::remove(path);
  std::filesystem::remove(second.path());
}

// A folder for temporary files that cannot be used loses the list, not the turns or the message of the first. The
// folder for lists is chosen once in a process, at its first list: the turn is reported in a process of its own.
TEST(UnresolvedTurnLog, TellsOfTheFirstTurnWithoutAFolderForTheList) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // In this style GoogleTest runs the test program anew for the child, so the child does not
  // inherit a folder that an earlier test made the process choose.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto report = [] {
    // The null device is no directory, so no folder can exist or be made beneath it.
    setenv("TMPDIR", "/dev/null/absent", 1);
    const Ref<Messages> messages = Make<Messages>();
    UnresolvedTurnLog log(L"UpdateByGeometry", messages);
    // An exception from the report becomes a code here, so that the child can print it and fail by
    // its exit status.
    const HRESULT reported = Guard([&] { log.Report(7, L"No edge."); });
    log.Close();
    const std::vector<GPMessage> all = messages->All();
    std::fprintf(stderr, "%s\n", ToUtf8(ErrorDescription(reported)).c_str());
    for (const GPMessage& message : all) std::fprintf(stderr, "%s\n", ToUtf8(message.text).c_str());
    _exit(reported == S_OK && log.path().empty() && all.size() == 1 && all[0].text == L"No edge. Turn OID = 7." ? 0
                                                                                                                : 1);
  };
  EXPECT_EXIT(report(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// A list that the disk cannot take, here by a limit on the size of files, is told of: the message before named it as
// the full list.
TEST(UnresolvedTurnLog, TellsOfAListThatCouldNotBeWrittenWhole) {
  const Ref<Messages> messages = Make<Messages>();
  UnresolvedTurnLog log(L"UpdateByGeometry", messages);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // The default action of this signal ends the process; ignored, it lets the write fail with an
  // error that the log can tell of.
  const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = before;
  // Just the soft limit goes to 0: the hard one stays, so the old limit can be set again
  // afterwards.
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  log.Report(7, L"No edge.");
  log.Close();
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, signal_before);
  std::filesystem::remove(log.path());

  const std::vector<GPMessage> all = messages->All();
  // The first turn, the name of the full list, and then the warning that the list is not whole.
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ(all[2].severity, Severity::kWarning);
  EXPECT_EQ(all[2].text,
            L"The list of turns \"" + PathText(log.path()) + L"\" could not be written whole: File too large.");
}

TEST(UnresolvedTurnLog, MakesNoFileWhenEveryTurnResolves) {
  const Ref<Messages> messages = Make<Messages>();
  UnresolvedTurnLog log(L"PopulateAltIDFields", messages);
  log.Close();
  EXPECT_TRUE(log.path().empty());
  EXPECT_TRUE(messages->empty());
}

}  // namespace
}  // namespace kovu
