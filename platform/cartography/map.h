#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cartography/layer.h"
#include "platform/cartography/repository.h"
#include "platform/store/edit_scope.h"

namespace kovu::carto {

/// The layers and tables of a project, by name; names match without regard to case. A project is a folder, and its map
/// lies in the project's database, beside the rows of its analysis layers (see map_file.h).
///
/// A layer is made from its stored definition when it is first asked for. The others cost nothing more, may be of kinds
/// that this process does not know, and are saved back untouched. One thread at a time.
class Map final : public Object {
 public:
  /// A map that belongs to no project; saving it does nothing.
  Map() = default;
  /// The map of a project, empty if there is no file yet. Throws, naming the file, when that is damaged.
  explicit Map(const std::filesystem::path& project);

  /// Absolute; empty for a map without a project.
  const std::filesystem::path& ProjectFolder() const { return project_; }
  /// The database for the rows of the project's analysis layers, which need not exist yet; empty without a project.
  std::filesystem::path AnalysisDatabasePath() const;
  /// That database, which also holds the map; created if need be. Throws E_UNEXPECTED for a map without a project.
  Ref<Workspace> Database();

  /// From now until Save or DiscardChanges, what is written to the project's database is one edit session, which Save
  /// commits with the map, so that a command cut short leaves neither. The session begins when the database is first
  /// opened, at once if it exists. A project that cannot be written gets none: its writers fail as they would anyway.
  /// Throws when another process has deleted a layer that was asked for before the session began.
  void BeginChanges();
  /// Undoes what was written to the database since BeginChanges. The layers here stay as they are.
  void DiscardChanges();
  /// Whether Save can write: the project's database, or its folder while there is none, may be written.
  bool IsWritable() const;
  /// Takes the layers as they are now for stored, so that Save writes none of the changes made to them so far.
  void LeaveUnsaved();
  /// Whether the edit session of `workspace` is the one of BeginChanges.
  bool IsChanging(const Workspace& workspace) const { return changes_ && database_.get() == &workspace; }

  std::wstring Uri() const { return L"map"; }
  std::wstring ElevationSurface() const { return L"Ground"; }
  /// Holds the definitions of the layers that have been added or asked for.
  Repository& GetRepository() { return repository_; }

  /// In the order in which they were added.
  std::vector<std::wstring> LayerNames() const;
  bool Contains(std::wstring_view name) const;
  /// By its name, or a member of a composite layer by its path: "Route/Stops" or "Route\Stops". Null when there is
  /// none.
  Ref<Layer> FindLayer(std::wstring_view name);
  /// The same, but throws E_INVALIDARG with the names that there are: those of the members of the composite layer that
  /// the path leads to, or else those of the map's layers.
  Ref<Layer> GetLayer(std::wstring_view name);
  /// The paths of the members of the composite layer `owner`, as FindLayer takes them; empty when it is none or has
  /// none.
  std::vector<std::wstring> MemberPaths(std::wstring_view owner);

  /// Takes the place of a layer of the same name, if there is one. Throws E_INVALIDARG for a layer without a name.
  void Add(Layer& layer);
  /// Answers whether there was such a layer. Its data stays.
  bool Remove(std::wstring_view name);

  /// Writes the layers that were added, changed or removed here into the map as it is stored now, in one transaction:
  /// what other processes have meanwhile done to other layers stays. Without a change the map is not written. Commits
  /// the session of BeginChanges. Throws, and writes nothing, when another process has taken the name of a new layer,
  /// or has changed or deleted one that changed here since it was read.
  void Save();

 private:
  struct Entry {
    /// The name under which the file holds it; empty for a new layer.
    std::wstring stored_name;
    /// Its JSON when it was last read or written.
    Json stored;
    /// Null until it is asked for.
    Ref<Layer> layer;
    /// Its JSON as the map held it when it was read or last written, to tell whether another process changed it since.
    Json read;

    const std::wstring& Name() const { return layer ? layer->Name() : stored_name; }
  };

  std::vector<Entry>::const_iterator FindEntry(std::wstring_view name) const;
  Ref<Layer> LoadLayer(std::wstring_view name);
  Ref<Workspace> OpenExistingDatabase() const;
  void RequireLoadedLayersAsStored();
  void WriteChanges();
  void CommitChanges();

  std::filesystem::path project_;
  std::vector<Entry> entries_;
  /// The stored names of the layers that were removed since the last save.
  std::vector<std::wstring> removed_;
  Repository repository_;
  /// Null until the database is opened; it exists then.
  Ref<Workspace> database_;
  bool changing_ = false;
  std::optional<EditScope> changes_;
};

}  // namespace kovu::carto
