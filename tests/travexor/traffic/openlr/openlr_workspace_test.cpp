#include "travexor/traffic/openlr/config/openlr_workspace.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"

namespace kovu::openlr {
namespace {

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
    CreateWorkspace((folder.path() / name).wstring());
    const Ref<Workspace> workspace = OpenWorkspaceFromPath((folder.path() / name).wstring());
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->Kind(), WorkspaceKind::kFileDatabase);
  }

  EXPECT_EQ(FailureOf((folder.path() / "town.lms" / "main").wstring()), E_NOTIMPL);
  EXPECT_EQ(FailureOf((folder.path() / "roads.shp").wstring()), E_NOTIMPL);
}

}  // namespace
}  // namespace kovu::openlr
