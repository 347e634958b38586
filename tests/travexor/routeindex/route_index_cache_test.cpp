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
    std::fprintf(stderr, "opened %zu, slots %d to %d, missing %d, first again %d, %zu messages\n", opened, first, last,
                 missing, again, messages.size());
    const bool kept = last == static_cast<int32_t>(kMostCachedIndexes) - 1 && opened <= kMostCachedIndexes &&
                      missing == -1 && again == first && messages.empty();
    _exit(kept ? 0 : 1);
  };
  EXPECT_EXIT(fill(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kovu::RouteIndex
