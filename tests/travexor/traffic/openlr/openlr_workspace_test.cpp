/*
 * Opens databases by path and checks that the extension decides, whatever its case, and that other
 * paths are refused.
 */
#include "travexor/traffic/openlr/config/openlr_workspace.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"

namespace kovu::openlr {
namespace {

// Gives the code of the refusal; S_OK comes back only together with a recorded test failure.
HRESULT FailureOf(std::wstring_view path) {
  try {
    OpenWorkspaceFromPath(path);
  } catch (const HrException& error) {
    return error.Code();
  }
  ADD_FAILURE() << "opened";
  return S_OK;
}

TEST(OpenLrWorkspace, OpensADatabaseByItsExtensionInAnyCase) {
  const TemporaryFolder folder;
  for (const wchar_t* name : {L"town.lms", L"TOWN.LMS"}) {
    CreateWorkspace(PathText(folder.path() / name));
    const Ref<Workspace> workspace = OpenWorkspaceFromPath(PathText(folder.path() / name));
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->Kind(), WorkspaceKind::kFileDatabase);
  }

  // A path that goes on inside a database is refused just like a foreign extension.
  EXPECT_EQ(FailureOf(PathText(folder.path() / "town.lms" / "main")), E_NOTIMPL);
  EXPECT_EQ(FailureOf(PathText(folder.path() / "roads.shp")), E_NOTIMPL);
}

}  // namespace
}  // namespace kovu::openlr
