#include <unistd.h>

#include "tests/platform/store/fixtures.h"
#include "tests/support/basics/nobody.h"

namespace kovu::test {
namespace {

namespace fs = std::filesystem;
using Catalog = InFolder;

// The solves ask before they append to their logs, where no error is reported: an earlier failure keeps its own text,
// which a later one of the same code would otherwise take for its own.
TEST_F(Catalog, AskingWhetherAFileIsADatabasesLeavesTheThreadsErrorAsItWas) {
  CreateWorkspace(PathOf(L"b.gpkg"));
  WriteFile(folder_.path() / "b.gpkg-side.network-1-0a1b2c3d.graph", "graph");
  WriteFile(folder_.path() / "streets.kxc", "connection");
  WriteFile(folder_.path() / "notes.txt", "notes");
  const std::pair<const char*, bool> cases[] = {
      {"b.gpkg", true}, {"b.gpkg-side.network-1-0a1b2c3d.graph", true}, {"streets.kxc", false}, {"notes.txt", false}};
  for (const auto& [name, is_database] : cases) {
    SCOPED_TRACE(name);
    SetErrorInfo(ErrorInfo{.code = E_FAIL, .description = L"The earlier failure."});
    EXPECT_EQ(IsFileOfDatabase(folder_.path() / name), is_database);
    EXPECT_EQ(ErrorDescription(E_FAIL), L"The earlier failure.");
  }
  SetErrorInfo(std::nullopt);
}

// A log is appended to where it is no database's file; a hard link to one has become a file of its own, so that the
// database's keeps what it holds and the log its earlier lines.
TEST_F(Catalog, ALogIsAppendedToNoFileOfADatabase) {
  CreateWorkspace(PathOf(L"b.gpkg"));
  const fs::path graph = folder_.path() / "b.gpkg-side.network-1-0a1b2c3d.graph";
  WriteFile(graph, "graph");
  fs::create_symlink(graph, folder_.path() / "linked.log");
  EXPECT_FALSE(ReadyToAppend(folder_.path() / "linked.log"));

  const fs::path log = folder_.path() / "hard.log";
  fs::create_hard_link(graph, log);
  ASSERT_TRUE(ReadyToAppend(log));
  std::ofstream(log, std::ios::app) << " and a line";
  EXPECT_EQ(ReadFile(graph), "graph");
  EXPECT_EQ(ReadFile(log), "graph and a line");
  EXPECT_EQ(fs::hard_link_count(graph), 1);

  // In a folder that cannot be written the name cannot take a file of its own, and the log is not appended to, though
  // the file itself could be written. A file there of one name is appended to as it is.
  const fs::path shut = folder_.path() / "shut";
  fs::create_directory(shut);
  fs::create_hard_link(graph, shut / "hard.log");
  WriteFile(shut / "alone.log", "earlier");
  for (const fs::path& file : {graph, shut / "alone.log"}) fs::permissions(file, fs::perms(0666));
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(shut, fs::perms(0555));
  if (CanBecomeNobody()) {
    EXPECT_EXIT(
        {
          BecomeNobody();
          if (ReadyToAppend(shut / "hard.log")) _exit(1);
          if (!ReadyToAppend(shut / "alone.log")) _exit(2);
          std::ofstream(shut / "alone.log", std::ios::app) << " and a line";
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(shut / "alone.log"), "earlier and a line");
  }
  fs::permissions(shut, fs::perms(0755));
  EXPECT_EQ(fs::hard_link_count(graph), 2);

  // One of the user's own, and one that is not there yet, are appended to as they are.
  WriteFile(folder_.path() / "own.log", "earlier");
  for (const char* name : {"own.log", "new.log"}) {
    ASSERT_TRUE(ReadyToAppend(folder_.path() / name)) << name;
    std::ofstream(folder_.path() / name, std::ios::app) << " and a line";
  }
  EXPECT_EQ(ReadFile(folder_.path() / "own.log"), "earlier and a line");
  EXPECT_EQ(ReadFile(folder_.path() / "new.log"), " and a line");
}

}  // namespace
}  // namespace kovu::test
