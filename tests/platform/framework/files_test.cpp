#include "platform/framework/files.h"

#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

TEST(Files, LiveInAPrivateFolderThatGoesAfterwards) {
  fs::path kept;
  {
    const TemporaryFolder folder;
    kept = folder.path();
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_all);
    WriteFile(ToPath(PathText(kept) + L"\\é.txt"), "text");
    EXPECT_EQ(ReadFile(kept / "é.txt"), "text");
    EXPECT_FAILS(E_FAIL, ReadFile(kept));
    EXPECT_FAILS(E_FAIL, WriteFile(kept / "absent" / "file", ""));
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), {}), 1);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(Files, LogFilesGoIntoTheNamedFolderOrAPrivateOne) {
  EXPECT_EQ(LogFilePath(L"/var/log/x", L"stats.txt"), "/var/log/x/stats.txt");
  EXPECT_EQ(LogFilePath(L"/var/log/x/", L"stats.txt"), "/var/log/x/stats.txt");
  const fs::path unnamed = LogFilePath(L"", L"stats.txt");
  EXPECT_EQ(unnamed.filename(), "stats.txt");
  EXPECT_NE(unnamed.parent_path(), GetTempPath().parent_path());
  EXPECT_EQ(fs::status(unnamed.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(LogFilePath(L"", L"nodes.txt").parent_path(), unnamed.parent_path());
}

TEST(Files, TheInstallFolderHoldsThisProgram) {
  EXPECT_EQ(GetCurrentInstallDir() / "bin", fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace kovu
