#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "platform/framework/lock_wait.h"

namespace kovu {
namespace {

TEST(FolderLock, AWaitForAnotherHolderIsToldOnceAsForADatabase) {
  const TemporaryFolder folder;
  std::vector<std::filesystem::path> told;
  SetLockWaitNotice([&](const std::filesystem::path& what) { told.push_back(what); });
  // A lock of its own open description, as another process holds it.
  const int other = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    close(other);
  });
  { const FolderLock lock(folder.path()); }
  release.join();
  { const FolderLock again(folder.path()); }
  SetLockWaitNotice({});
  EXPECT_THAT(told, testing::ElementsAre(folder.path()));
}

}  // namespace
}  // namespace kovu
