#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/framework/text.h"
#include "platform/store/catalog.h"

namespace kovu::carto {
class Layer;
class Map;
}  // namespace kovu::carto

namespace kovu::gp {

// The settings that tools read.
inline constexpr std::wstring_view kWorkspaceSetting = L"workspace";
inline constexpr std::wstring_view kScratchWorkspaceSetting = L"scratchWorkspace";
inline constexpr std::wstring_view kScratchDatabaseSetting = L"scratchLMS";
inline constexpr std::wstring_view kOutputCoordinateSystemSetting = L"outputCoordinateSystem";
inline constexpr std::wstring_view kSettingNames[] = {kWorkspaceSetting, kScratchWorkspaceSetting,
                                                      kScratchDatabaseSetting, kOutputCoordinateSystemSetting};

/// How the values of a run come about: edited one after the other, or given all at once.
enum class RunMode : int32_t { kDialog = 0, kScript = 1 };

/// What surrounds the run of a tool: the project with its map, and the settings that hold for all tools.
class Environment {
 public:
  /// Without a project the map is kept in memory only.
  explicit Environment(std::filesystem::path project = {});
  explicit Environment(Ref<carto::Map> map);

  bool overwrite_outputs = false;
  RunMode run_mode = RunMode::kScript;

  /// Empty when it is not set.
  std::wstring Setting(std::wstring_view name) const;
  /// Throws E_INVALIDARG for a name that is not one of kSettingNames, or a coordinate system that is not known.
  void SetSetting(std::wstring_view name, std::wstring_view text);

  /// Read when it is first asked for. The runner saves it after a tool has succeeded.
  carto::Map& GetMap();
  /// A layer or a table of the map, or a member of one: "Route/Stops". Null when there is none.
  Ref<carto::Layer> FindLayer(std::wstring_view name);
  /// Does nothing if the map was never read.
  void SaveMap();
  /// A tool's writes to the project's database and its changes to the map commit together, when the runner saves the
  /// map after the tool has succeeded; else they are undone. See Map::BeginChanges.
  void BeginChanges();
  void DiscardChanges();

  /// A name without a separator lies in the setting "workspace", if that is set and the name is not a file or folder.
  std::wstring ResolvePath(std::wstring_view text) const;
  /// What a path names. Its workspace stays open for as long as this lives, so that each look-up is cheap.
  std::optional<CatalogItem> FindData(std::wstring_view path);

 private:
  std::filesystem::path project_;
  Ref<carto::Map> map_;
  NoCaseMap<std::wstring> settings_;
  std::vector<Ref<Workspace>> open_workspaces_;
};

}  // namespace kovu::gp
