#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cartography/layer.h"
#include "platform/cartography/repository.h"

namespace kovu::carto {

/// The layers and tables of a project, by name; names match without regard to case. A project is a folder, and its map
/// is the file "map.json" there.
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
  /// The same, but throws E_INVALIDARG with the names that there are.
  Ref<Layer> GetLayer(std::wstring_view name);

  /// Takes the place of a layer of the same name, if there is one. Throws E_INVALIDARG for a layer without a name.
  void Add(Layer& layer);
  /// Answers whether there was such a layer. Its data stays.
  bool Remove(std::wstring_view name);

  /// Writes the layers that were added, changed or removed here into the file as it is now, in one step and under a
  /// lock: what other processes have meanwhile done to other layers stays. Without a change nothing is written. Throws,
  /// and writes nothing, when another process has taken the name of a new layer.
  void Save();

 private:
  struct Entry {
    /// The name under which the file holds it; empty for a new layer.
    std::wstring stored_name;
    /// Its JSON when it was last read or written.
    Json stored;
    /// Null until it is asked for.
    Ref<Layer> layer;

    const std::wstring& Name() const { return layer ? layer->Name() : stored_name; }
  };

  std::vector<Entry>::const_iterator FindEntry(std::wstring_view name) const;
  Ref<Layer> LoadLayer(std::wstring_view name);

  std::filesystem::path project_;
  std::vector<Entry> entries_;
  /// The stored names of the layers that were removed since the last save.
  std::vector<std::wstring> removed_;
  Repository repository_;
};

}  // namespace kovu::carto
