/*
 * Checks where analysis results go when the user's choice may be unusable: the workspace set in
 * the environment, then a database in the project folder, then the scratch database.
 */
#include "travexor/layer/scratch_workspace.h"

#include "platform/framework/files.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

TEST(ScratchWorkspace, IsTheChosenOneElseTheProjectsElseTheScratchDatabase) {
  const TemporaryFolder folder;
  const std::wstring chosen = CreateWorkspace(PathText(folder.path() / "chosen.lms"))->Path();
  const auto messages = Make<Messages>();

  gp::Environment project(folder.path() / "new project");
  project.SetSetting(gp::kWorkspaceSetting, chosen);
  EXPECT_EQ(GetScratchWorkspace(project, messages)->Path(), chosen);
  EXPECT_TRUE(messages->empty());
  project.SetSetting(gp::kWorkspaceSetting, PathText(folder.path() / "missing.lms"));
  // The first call has to create the folder and the database, and the second has to find them
  // again. Each call warns about the missing workspace, which makes two messages.
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(ToPath(GetScratchWorkspace(project, messages)->Path()),
              folder.path() / "new project/network_analysis.lms");
  }
  EXPECT_THAT(messages->All(),
              ::testing::AllOf(::testing::SizeIs(2), ::testing::Each(::testing::Field(&GPMessage::code, 30375))));

  gp::Environment bare;
  // With no setting and no project folder there is nothing to fall back on, and the call fails.
  EXPECT_FAILS(E_FAIL, GetScratchWorkspace(bare, nullptr));
  bare.SetSetting(gp::kScratchDatabaseSetting, chosen);
  EXPECT_EQ(GetScratchWorkspace(bare, nullptr)->Path(), chosen);
}

}  // namespace
}  // namespace kovu
