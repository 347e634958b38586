#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "platform/framework/lock_wait.h"

namespace kovu {
namespace {

using std::chrono::steady_clock;

TEST(FolderLock, AWaitForAnotherHolderIsToldOnceAsForADatabase) {
  const TemporaryFolder folder;
  std::mutex mutex;
  std::condition_variable was_told;
  std::vector<std::filesystem::path> told;
  std::optional<steady_clock::time_point> told_at;
  SetLockWaitNotice([&](const std::filesystem::path& what) {
    const std::scoped_lock lock(mutex);
    told.push_back(what);
    told_at = steady_clock::now();
    was_told.notify_all();
  });
  // A lock of its own open description, as another process holds it.
  const int other = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // Let go once the wait is told, so that no timing decides it; at the latest after a while, for a wait that is not.
  std::thread release([&] {
    std::unique_lock lock(mutex);
    was_told.wait_for(lock, std::chrono::seconds(10), [&] { return told_at.has_value(); });
    close(other);
  });
  const auto waiting_since = steady_clock::now();
  { const FolderLock lock(folder.path()); }
  release.join();
  { const FolderLock again(folder.path()); }
  SetLockWaitNotice({});
  EXPECT_THAT(told, testing::ElementsAre(folder.path()));
  // A moment's wait is not told.
  ASSERT_TRUE(told_at);
  EXPECT_GE(*told_at - waiting_since, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace kovu
