#include "travexor/routeindex/route_index_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/framework/files.h"
#include "tests/support/route_index/index_fixture.h"

namespace kovu::RouteIndex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// The build of the fixture's index.
constexpr auto kBuild = static_cast<uint32_t>(test::kFixtureBuildTime);

void RemoveFiles(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry);
}

TEST(RouteIndexSlotCache, OpensEachNetworksIndexOnceAndTriesAgainWhereItDidNotOpen) {
  const TemporaryFolder folder;
  const std::filesystem::path base = folder.path() / "Streets_ND";
  test::WriteIndexFiles(test::FixtureIndexFiles(), base);
  std::vector<std::wstring> messages;
  const int32_t slot = OpenCachedRouteIndex(base, kBuild, messages);
  ASSERT_GE(slot, 0);
  // Found by its key alone: its files are not opened again.
  RemoveFiles(folder.path());
  EXPECT_EQ(OpenCachedRouteIndex(base, kBuild, messages), slot);
  EXPECT_EQ(CachedRouteIndex(slot).build_time(), kBuild);
  EXPECT_THAT(messages, IsEmpty());

  // A key that differs only in letter case is another network.
  const std::filesystem::path other_case = folder.path() / "streets_nd";
  test::WriteIndexFiles(test::FixtureIndexFiles(), other_case);
  const int32_t other_case_slot = OpenCachedRouteIndex(other_case, kBuild, messages);
  EXPECT_GE(other_case_slot, 0);
  EXPECT_NE(other_case_slot, slot);

  // An index that does not open takes no slot, and is tried again.
  const std::filesystem::path later = folder.path() / "Later_ND";
  EXPECT_EQ(OpenCachedRouteIndex(later, kBuild, messages), -1);
  EXPECT_EQ(OpenCachedRouteIndex(later, kBuild, messages), -1);
  EXPECT_THAT(messages, ElementsAre(kCannotAccessIndexFiles, kCannotAccessIndexFiles));
  test::WriteIndexFiles(test::FixtureIndexFiles(), later);
  EXPECT_EQ(OpenCachedRouteIndex(later, kBuild, messages), other_case_slot + 1);
}

/// The fixture's files as written by another build.
test::IndexFileSet FilesOfBuild(uint32_t build) {
  test::IndexFileSet files = test::FixtureIndexFiles();
  const uint64_t time = build;
  // The build time follows the travel mode file's version and mode count.
  files[".tix"].replace(16, sizeof time, reinterpret_cast<const char*>(&time), sizeof time);
  return files;
}

// Each build of a network whose files open takes a slot of its own, and the earlier ones stay for those who still ask
// for them. Files that are not yet of the build asked for take no slot, nor do files that no longer open.
TEST(RouteIndexSlotCache, GivesEachBuildOfANetworkASlotOfItsOwn) {
  const TemporaryFolder folder;
  const std::filesystem::path base = folder.path() / "Streets_ND";
  constexpr uint32_t kNext = kBuild + 1;
  std::vector<std::wstring> messages;
  test::WriteIndexFiles(FilesOfBuild(kBuild), base);
  const int32_t first = OpenCachedRouteIndex(base, kBuild, messages);
  ASSERT_GE(first, 0);
  // Rebuilt, but its index not yet: the earlier index is the answer, whose build the check then refuses.
  EXPECT_EQ(OpenCachedRouteIndex(base, kNext, messages), first);

  test::WriteIndexFiles(FilesOfBuild(kNext), base);
  const int32_t next = OpenCachedRouteIndex(base, kNext, messages);
  EXPECT_EQ(next, first + 1);
  EXPECT_EQ(CachedRouteIndex(next).build_time(), kNext);
  EXPECT_EQ(CachedRouteIndex(first).build_time(), kBuild);
  RemoveFiles(folder.path());
  EXPECT_EQ(OpenCachedRouteIndex(base, kBuild, messages), first);
  EXPECT_EQ(OpenCachedRouteIndex(base, kNext, messages), next);
  // A build whose files are gone answers the latest, without the texts of the failed open.
  EXPECT_EQ(OpenCachedRouteIndex(base, kNext + 1, messages), next);
  EXPECT_THAT(messages, IsEmpty());

  // None of that took a slot besides the two.
  const std::filesystem::path other = folder.path() / "Other_ND";
  test::WriteIndexFiles(FilesOfBuild(kBuild), other);
  EXPECT_EQ(OpenCachedRouteIndex(other, kBuild, messages), next + 1);
}

TEST(RouteIndexSlotCache, KeepsTheFirst128IndexesAndOpensNoMore) {
  const TemporaryFolder folder;
  const test::IndexFileSet files = test::FixtureIndexFiles();
  const auto base_of = [&](size_t n) { return folder.path() / ("Network" + std::to_string(n)); };
  // In a process of its own, as it fills the cache for good.
  const auto fill = [&] {
    std::vector<std::wstring> messages;
    int32_t first = -1;
    int32_t last = -1;
    size_t opened = 0;
    for (; opened <= kMostCachedIndexes; ++opened) {
      test::WriteIndexFiles(files, base_of(opened));
      const int32_t slot = OpenCachedRouteIndex(base_of(opened), kBuild, messages);
      if (slot < 0) break;
      if (first < 0) first = slot;
      last = slot;
    }
    // A full cache opens nothing, so a network without index files leaves no message.
    const int32_t missing = OpenCachedRouteIndex(folder.path() / "Missing", kBuild, messages);
    const int32_t again = OpenCachedRouteIndex(base_of(0), kBuild, messages);
    // Nor does a network's next build: its earlier index stays the answer, which the check refuses as of another build.
    test::WriteIndexFiles(FilesOfBuild(kBuild + 1), base_of(0));
    const int32_t rebuilt = OpenCachedRouteIndex(base_of(0), kBuild + 1, messages);
    std::fprintf(stderr, "opened %zu, slots %d to %d, missing %d, first again %d, rebuilt %d, %zu messages\n", opened,
                 first, last, missing, again, rebuilt, messages.size());
    const bool kept = last == static_cast<int32_t>(kMostCachedIndexes) - 1 && opened <= kMostCachedIndexes &&
                      missing == -1 && again == first && rebuilt == first && messages.empty();
    _exit(kept ? 0 : 1);
  };
  EXPECT_EXIT(fill(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kovu::RouteIndex
