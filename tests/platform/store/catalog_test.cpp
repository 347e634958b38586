#include "tests/platform/store/fixtures.h"

namespace kovu::test {
namespace {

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

}  // namespace
}  // namespace kovu::test
