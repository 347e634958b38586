/*
 * Picks the workspace for new analysis data by trying three places in a fixed order and returning
 * the first that serves. A setting that fails to open counts as absent, while a failure of the
 * project's database goes to the caller.
 */
#include "travexor/layer/scratch_workspace.h"

#include "platform/cartography/map.h"
#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/tool_messages.h"

namespace kovu {
namespace {

Ref<Workspace> OpenWorkspaceFromEnvironment(const gp::Environment& environment, std::wstring_view setting) {
  const PreserveErrorInfo preserved;
  const std::wstring path = environment.Setting(setting);
  Ref<Workspace> workspace;
  // Guard swallows the throw of a failed open, so an empty setting and one that cannot be opened
  // both give null.
  if (!path.empty()) Guard([&] { workspace = OpenWorkspace(path); });
  return workspace;
}

}  // namespace

Ref<Workspace> GetScratchWorkspace(gp::Environment& environment, Messages* messages) {
  if (Ref<Workspace> chosen = OpenWorkspaceFromEnvironment(environment, gp::kWorkspaceSetting)) return chosen;

  if (const std::filesystem::path path = environment.GetMap().AnalysisDatabasePath(); !path.empty()) {
    const Ref<Workspace> database = environment.GetMap().Database();
    // A setting with text here is one that failed to open above; an empty one needs no warning.
    const std::wstring passed_over = environment.Setting(gp::kWorkspaceSetting);
    if (messages && !passed_over.empty())
      messages->Add(gp::Warning(gp::msg::kUsingProjectDatabase, passed_over, PathText(path)));
    return database;
  }

  if (Ref<Workspace> scratch = OpenWorkspaceFromEnvironment(environment, gp::kScratchDatabaseSetting)) return scratch;
  // Both settings are listed before the throw, so the user sees what was tried.
  for (const std::wstring_view setting : {gp::kWorkspaceSetting, gp::kScratchDatabaseSetting}) {
    if (messages) messages->Add(gp::Info(gp::msg::kCannotOpen, environment.Setting(setting)));
  }
  throw HrException(E_FAIL, L"There is neither a project nor a workspace for the data of the analysis.");
}

}  // namespace kovu
