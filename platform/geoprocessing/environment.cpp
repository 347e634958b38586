/*
 * Holds the state that the values and tools of a run share: the map, the settings and the
 * workspaces opened so far. The map is made on first use, from the project if there is one, and
 * saving or discarding does nothing until then. Paths are first completed by ResolvePath and then
 * looked up by FindData, which does not apply the workspace setting itself.
 */
#include "platform/geoprocessing/environment.h"

#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geoprocessing/nearest_words.h"
#include "platform/store/workspace.h"

namespace kovu::gp {

Environment::Environment(std::filesystem::path project) : project_(std::move(project)) {}

Environment::Environment(Ref<carto::Map> map) : map_(std::move(map)) {}

std::wstring Environment::Setting(std::wstring_view name) const {
  const auto found = settings_.find(name);
  return found == settings_.end() ? L"" : found->second;
}

void Environment::SetSetting(std::wstring_view name, std::wstring_view text) {
  const std::vector<std::wstring> names(std::begin(kSettingNames), std::end(kSettingNames));
  if (std::ranges::none_of(names, [&](const std::wstring& known) { return EqualsNoCase(known, name); })) {
    throw HrException(E_INVALIDARG, Format(L"There is no environment setting \"{}\"; there are {}.{}", name,
                                           Join(names, L", "), DidYouMean(name, names)));
  }
  // Called only for the exception that it throws on an unknown system. It comes before the
  // assignment, so a refused text leaves the former setting in place; an empty text is stored
  // unparsed.
  if (EqualsNoCase(name, kOutputCoordinateSystemSetting) && !text.empty()) SpatialReference::FromText(text);
  settings_[std::wstring(name)] = text;
}

carto::Map& Environment::GetMap() {
  if (!map_) map_ = project_.empty() ? Make<carto::Map>() : Make<carto::Map>(project_);
  return *map_;
}

Ref<carto::Layer> Environment::FindLayer(std::wstring_view name) {
  return name.empty() ? nullptr : GetMap().FindLayer(name);
}

void Environment::SaveMap() {
  if (map_) map_->Save();
}

void Environment::BeginChanges() {
  // With a project this reads the map at once; with neither a project nor a map, none is made.
  if (!project_.empty() || map_) GetMap().BeginChanges();
}

void Environment::DiscardChanges() {
  if (map_) map_->DiscardChanges();
}

std::wstring Environment::ResolvePath(std::wstring_view text) const {
  const std::wstring workspace = Setting(kWorkspaceSetting);
  const bool is_name = !text.empty() && text.find_first_of(L"/\\") == std::wstring_view::npos;
  if (workspace.empty() || !is_name) return std::wstring(text);
  std::error_code unreadable;
  const bool stands_alone =
      std::filesystem::exists(ToPath(text), unreadable) || SplitCatalogPath(text).kind != WorkspaceKind::kFolder;
  // With the workspace "city.gpkg", "Places" becomes "city.gpkg/Places" unless a file or folder
  // "Places" exists, while "data/Places" has a separator and was returned unchanged above.
  return stands_alone ? std::wstring(text) : Format(L"{}/{}", workspace, text);
}

std::optional<CatalogItem> Environment::FindData(std::wstring_view path) {
  if (path.empty()) return std::nullopt;
  std::optional<CatalogItem> item = FindCatalogItem(path);
  // Compared by pointer, so that a workspace found again is not held twice.
  if (item && std::ranges::count(open_workspaces_, item->workspace.get(), &Ref<Workspace>::get) == 0) {
    open_workspaces_.push_back(item->workspace);
  }
  return item;
}

}  // namespace kovu::gp
