#include "platform/cartography/map.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/definition_json.h"
#include "platform/cartography/map_file.h"
#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"

namespace kovu::carto {
namespace {

constexpr std::wstring_view kSeparators = L"/\\";

Json::Items::iterator FindStored(Json::Items& layers, std::wstring_view name) {
  return std::ranges::find_if(layers, [&](const Json& layer) { return EqualsNoCase(layer[L"name"].AsString(), name); });
}

/// Puts `layer` in the place of the one stored as `stored_name`, or else at the end.
void PutStored(Json::Items& layers, std::wstring_view stored_name, const Json& layer) {
  const std::wstring name = layer.Get<std::wstring>(L"name");
  const auto own = FindStored(layers, stored_name);
  if (const auto namesake = FindStored(layers, name); name.empty() || (namesake != layers.end() && namesake != own)) {
    throw HrException(E_FAIL, Format(L"The map cannot be saved: the layer name \"{}\" is not free.", name));
  }
  if (own == layers.end()) {
    layers.push_back(layer);
  } else {
    *own = layer;
  }
}

/// Follows a path from the layer that `find` gives for its first name. A name may itself hold a separator, so a
/// layer that cannot be read where the path begins fails it only when no longer name leads on: "R" may be damaged and
/// "R/X" not.
Ref<Layer> FollowPath(std::wstring_view path, const std::function<Ref<Layer>(std::wstring_view)>& find) {
  if (Ref<Layer> layer = find(path)) return layer;
  std::exception_ptr unreadable;
  for (size_t end = 0; (end = path.find_first_of(kSeparators, end)) != path.npos; ++end) {
    Ref<CompositeLayer> composite;
    try {
      composite = As<CompositeLayer>(find(path.substr(0, end)));
    } catch (const HrException&) {
      if (!unreadable) unreadable = std::current_exception();
    }
    if (!composite) continue;
    const auto find_member = [&](std::wstring_view name) { return composite->FindMember(name); };
    if (Ref<Layer> member = FollowPath(path.substr(end + 1), find_member)) return member;
  }
  if (unreadable) std::rethrow_exception(unreadable);
  return nullptr;
}

bool CanWrite(const std::filesystem::path& database) {
  return access(database.c_str(), W_OK) == 0 && access((database / "data.gpkg").c_str(), W_OK) == 0;
}

/// The folder with links resolved, as the paths of workspaces are, so that the data of a project's layers are kept
/// relative to where it lies and are found where they moved with it.
std::filesystem::path LinksResolved(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
  return error ? folder : resolved;
}

/// A folder given by its whole path needs no current folder, which may have been removed under the process.
std::filesystem::path AbsoluteFolder(const std::filesystem::path& project) {
  // No folder is the current one.
  const std::filesystem::path given = project.empty() ? "." : project;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  if (error) {
    throw HrException(E_FAIL, Format(L"The project folder \"{}\" cannot be used: the current folder cannot be found "
                                     L"({}).",
                                     PathText(given), FromUtf8(error.message())));
  }
  return (absolute / "").lexically_normal().parent_path();
}

}  // namespace

Map::Map(const std::filesystem::path& project) : project_(AbsoluteFolder(project)) {
  // Paths are carried as text: the name of a folder that is not UTF-8 would come back as that of another one.
  if (ToUtf8(PathText(project_)) != project_.native()) {
    throw HrException(E_FAIL,
                      Format(L"The project folder \"{}\" cannot be used: its name is not UTF-8.", PathText(project_)));
  }
  std::error_code unreadable;
  if (exists(AnalysisDatabasePath(), unreadable)) {
    try {
      database_ = OpenExistingDatabase();
    } catch (const HrException& error) {
      throw HrException(error.Code(), Format(L"The map of the project \"{}\" cannot be read. {}", PathText(project_),
                                             error.GetErrorDescription()));
    }
  }
  for (Json& layer : ReadStoredMap(project_, database_)) {
    entries_.push_back({.stored_name = layer[L"name"].AsString(), .stored = layer, .read = std::move(layer)});
  }
}

std::filesystem::path Map::AnalysisDatabasePath() const {
  return project_.empty() ? project_ : project_ / "network_analysis.lms";
}

Ref<Workspace> Map::OpenExistingDatabase() const {
  const std::wstring path = PathText(AnalysisDatabasePath());
  try {
    return OpenWorkspace(path);
  } catch (const HrException&) {
    // Another process may be creating it; it holds the lock until it is done. A wait that is stopped says so, rather
    // than why the database could not be opened before it.
    std::optional<FolderLock> lock;
    const HRESULT locked = Guard([&] { lock.emplace(project_); });
    if (locked == E_ABORT) throw HrException(E_ABORT, ErrorDescription(E_ABORT));
    if (Failed(locked)) throw;
    return OpenWorkspace(path);
  }
}

Ref<Workspace> Map::Database() {
  if (project_.empty()) throw HrException(E_UNEXPECTED, L"A map without a project has no database.");
  if (!database_) {
    std::error_code reported_below;
    create_directories(project_, reported_below);
    // Another process may be making the first layer of this project too.
    const FolderLock lock(project_);
    const std::wstring path = PathText(AnalysisDatabasePath());
    database_ = exists(AnalysisDatabasePath(), reported_below) ? OpenWorkspace(path) : CreateWorkspace(path);
  }
  if (changing_ && !changes_ && CanWrite(AnalysisDatabasePath())) changes_.emplace(database_.get());
  return database_;
}

void Map::BeginChanges() {
  if (project_.empty()) return;
  changing_ = true;
  std::error_code unreadable;
  if (!exists(AnalysisDatabasePath(), unreadable)) return;
  Database();
  if (changes_) RequireLoadedLayersAsStored();
}

void Map::RequireLoadedLayersAsStored() {
  // The layers were read before the session held the database, and another command may have deleted one meanwhile.
  Json::Items layers = ReadStoredMap(project_, database_.get());
  for (const Entry& entry : entries_) {
    if (entry.layer && !entry.stored_name.empty() && FindStored(layers, entry.stored_name) == layers.end()) {
      throw HrException(E_FAIL, Format(L"The layer \"{}\" was deleted by another command while this one waited for the "
                                       L"project.",
                                       entry.stored_name));
    }
  }
}

bool Map::IsWritable() const {
  std::error_code unreadable;
  if (project_.empty()) return true;
  if (exists(AnalysisDatabasePath(), unreadable)) return CanWrite(AnalysisDatabasePath());
  return access((exists(project_, unreadable) ? project_ : project_.parent_path()).c_str(), W_OK) == 0;
}

void Map::LeaveUnsaved() {
  for (Entry& entry : entries_) {
    if (!entry.layer) continue;
    entry.layer->UpdateDefinition();
    entry.stored = DefinitionToJson(entry.layer->Definition(), LinksResolved(project_));
  }
  removed_.clear();
}

void Map::DiscardChanges() {
  changing_ = false;
  changes_.reset();
}

std::vector<std::wstring> Map::LayerNames() const {
  std::vector<std::wstring> names;
  for (const Entry& entry : entries_) names.push_back(entry.Name());
  return names;
}

std::vector<Map::Entry>::const_iterator Map::FindEntry(std::wstring_view name) const {
  return std::ranges::find_if(entries_, [&](const Entry& entry) { return EqualsNoCase(entry.Name(), name); });
}

bool Map::Contains(std::wstring_view name) const { return FindEntry(name) != entries_.end(); }

Ref<Layer> Map::LoadLayer(std::wstring_view name) {
  if (!Contains(name)) return nullptr;
  Entry& entry = entries_[FindEntry(name) - entries_.begin()];
  if (entry.layer) return entry.layer;
  DefinitionPtr definition;
  try {
    definition = DefinitionFromJson(entry.stored, LinksResolved(project_));
  } catch (const HrException& error) {
    throw HrException(error.Code(),
                      Format(L"The layer \"{}\" of the map is damaged. {}", name, error.GetErrorDescription()));
  }
  entry.layer = CreateLayer(definition);
  repository_.Add(definition, Uri());
  // As this process would write it, so that a layer that is only looked at does not count as changed.
  entry.stored = DefinitionToJson(*definition, LinksResolved(project_));
  return entry.layer;
}

Ref<Layer> Map::FindLayer(std::wstring_view name) {
  return FollowPath(name, [&](std::wstring_view first) { return LoadLayer(first); });
}

Ref<Layer> Map::GetLayer(std::wstring_view name) {
  if (Ref<Layer> layer = FindLayer(name)) return layer;
  std::vector<std::wstring> known = MemberPaths(name.substr(0, name.find_last_of(kSeparators)));
  if (known.empty()) known = LayerNames();
  const std::wstring hint = known.empty() ? L"It is empty." : L"It has \"" + Join(known, L"\", \"") + L"\".";
  throw HrException(E_INVALIDARG, Format(L"The map has no layer \"{}\". {}", name, hint));
}

std::vector<std::wstring> Map::MemberPaths(std::wstring_view owner) {
  std::vector<std::wstring> paths;
  if (const auto composite = As<CompositeLayer>(FindLayer(owner))) {
    for (const std::wstring& member : composite->MemberNames()) paths.push_back(Format(L"{}/{}", owner, member));
  }
  return paths;
}

void Map::Add(Layer& layer) {
  if (layer.Name().empty()) throw HrException(E_INVALIDARG, L"A layer of a map needs a name.");
  const size_t index = FindEntry(layer.Name()) - entries_.begin();
  if (index == entries_.size()) entries_.emplace_back();
  Entry& entry = entries_[index];
  if (entry.layer) repository_.Remove(entry.layer->Definition());
  entry.layer = &layer;
  repository_.Add(layer.SharedDefinition(), Uri());
}

bool Map::Remove(std::wstring_view name) {
  const auto entry = FindEntry(name);
  if (entry == entries_.end()) return false;
  if (entry->layer) repository_.Remove(entry->layer->Definition());
  if (!entry->stored_name.empty()) removed_.push_back(entry->stored_name);
  entries_.erase(entry);
  return true;
}

void Map::Save() {
  if (project_.empty()) return;
  WriteChanges();
  CommitChanges();
}

void Map::WriteChanges() {
  std::vector<std::pair<Entry*, Json>> changes;
  for (Entry& entry : entries_) {
    if (!entry.layer) continue;
    entry.layer->UpdateDefinition();
    Json json = DefinitionToJson(entry.layer->Definition(), LinksResolved(project_));
    if (json != entry.stored) changes.emplace_back(&entry, std::move(json));
  }
  if (changes.empty() && removed_.empty()) return;

  Workspace& database = *Database();
  EditScope edit(&database);
  Json::Items layers = ReadStoredMap(project_, &database);
  for (const std::wstring& name : removed_) {
    if (const auto stored = FindStored(layers, name); stored != layers.end()) layers.erase(stored);
  }
  for (const auto& [entry, json] : changes) {
    // What another command wrote into the layer since it was read here would be lost.
    const auto stored = FindStored(layers, entry->stored_name);
    if (!entry->stored_name.empty() && (stored == layers.end() || *stored != entry->read)) {
      throw HrException(E_FAIL, Format(L"The layer \"{}\" was {} by another command while this one ran. Run this "
                                       L"command again.",
                                       entry->stored_name, stored == layers.end() ? L"deleted" : L"changed"));
    }
    PutStored(layers, entry->stored_name, json);
  }
  WriteStoredMap(database, layers);
  // As another process, or this one's next save, reads the layers back: a number that is not finite is stored as null.
  Json::Items written = ReadStoredMap(project_, &database);
  edit.Commit();
  removed_.clear();
  for (auto& [entry, json] : changes) {
    Json read = *FindStored(written, json[L"name"].AsString());
    *entry = {.stored_name = entry->Name(), .stored = std::move(json), .layer = entry->layer, .read = std::move(read)};
  }
}

void Map::CommitChanges() {
  changing_ = false;
  if (changes_) {
    try {
      changes_->Commit();
    } catch (...) {
      changes_.reset();
      throw;
    }
    changes_.reset();
  }
  // Only once the database holds the map does the file go, so that a kill in between loses nothing.
  if (database_ && !database_->IsBeingEdited() && HoldsMap(*database_)) RemoveMapFile(project_);
}

}  // namespace kovu::carto
