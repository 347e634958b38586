#include "platform/cartography/layer_package.h"

#include <map>
#include <optional>

#include "platform/cartography/definition_json.h"
#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"

namespace kovu::carto {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignature = "Layer package 1\n";
constexpr char kDatabaseName[] = "package.loomstore";

/// Copies the tables of layers into one database, and points their definitions at the copies.
class DataCollector {
 public:
  explicit DataCollector(const fs::path& database) : database_(CreateWorkspace(PathText(database))), edit_(database_) {}

  void Collect(LayerDefinition& layer) {
    if (layer.layer_class == CLSID_FeatureLayer || layer.layer_class == CLSID_StandaloneTable) {
      DataConnection& copy = copies_[layer.data.CatalogPath()];
      if (copy.IsEmpty()) copy = GetDataConnectionFromDataset(*Copy(*OpenTable(layer.data.CatalogPath())));
      layer.data = copy;
    } else if (!layer.data.IsEmpty() && layer.data.dataset.empty()) {
      layer.data = GetWorkspaceConnectionFromWorkspace(*database_);
    }
    for (const auto* members : {&layer.layers, &layer.tables}) {
      for (const DefinitionPtr& member : *members) Collect(*member);
    }
  }

  void Finish() { edit_.Commit(); }

 private:
  Ref<Table> Copy(Table& source) {
    const CatalogEntry entry = source.Entry();
    if (!entry.feature_dataset.empty() && !database_->Contains(entry.feature_dataset, DatasetType::kFeatureDataset)) {
      database_->CreateFeatureDataset(entry.feature_dataset, source.GetSpatialReference());
    }
    const Ref<Table> copy = database_->CreateTable({entry.name, source.GetFields()->List(), entry.feature_dataset,
                                                    source.RowClass(), source.Marker(), source.AliasName()});
    copy->AlterExtensionProperties(source.ExtensionProperties());
    InsertCursor rows(*copy);
    for (const Row& row : source.Search()) {
      rows.buffer().CopyValuesFrom(row);
      rows.buffer().SetId(row.Id());
      rows.InsertKeepingId(rows.buffer());
    }
    rows.Flush();
    return copy;
  }

  Ref<Workspace> database_;
  EditScope edit_;
  std::map<std::wstring, DataConnection> copies_;
};

fs::path FolderOf(const fs::path& file) { return fs::absolute(file).parent_path().lexically_normal(); }

/// Points the data of a layer and of its members that lies in the database `from` at the database `to`.
void MoveContents(LayerDefinition& layer, const fs::path& from, const fs::path& to) {
  if (!layer.data.IsEmpty() && ToPath(layer.data.workspace).lexically_normal() == from) {
    layer.data.workspace = PathText(to);
  }
  for (const auto* members : {&layer.layers, &layer.tables}) {
    for (const DefinitionPtr& member : *members) MoveContents(*member, from, to);
  }
}

/// The database is made in `folder` and closed afterwards. The paths of the definitions start from `package_folder`, as
/// though the package were opened there: so networks, which it does not hold, are found beside it when the two move
/// together, and else where they were.
Json CollectLayers(const std::vector<Ref<Layer>>& layers, const fs::path& folder, const fs::path& package_folder) {
  DataCollector collector(folder / kDatabaseName);
  const fs::path contents = package_folder / kDatabaseName;
  Json definitions = Json::Array();
  for (const Ref<Layer>& layer : layers) {
    layer->UpdateDefinition();
    const DefinitionPtr copy = DefinitionFromJson(DefinitionToJson(layer->Definition(), folder), folder);
    collector.Collect(*copy);
    MoveContents(*copy, (folder / kDatabaseName).lexically_normal(), contents);
    definitions.Add(DefinitionToJson(*copy, package_folder, contents));
  }
  collector.Finish();
  return definitions;
}

/// The first data that a layer or its members show outside the package's own database, which a package from elsewhere
/// may name so that edits and solves write there. Networks are not copied, and are not data here.
std::optional<std::wstring> DataOutside(const LayerDefinition& layer, const fs::path& database) {
  if (layer.layer_class != CLSID_NetworkDatasetLayer && !layer.data.IsEmpty()) {
    // The names of its feature dataset and dataset are steps of the path that opens it, and may lead out too.
    const fs::path shown = ToPath(layer.data.CatalogPath()).lexically_normal();
    const fs::path inside = shown.lexically_relative(database);
    if (inside.empty() || *inside.begin() == "..") return PathText(shown);
  }
  for (const auto* members : {&layer.layers, &layer.tables}) {
    for (const DefinitionPtr& member : *members) {
      if (std::optional<std::wstring> outside = DataOutside(*member, database)) return outside;
    }
  }
  return std::nullopt;
}

/// Paths start from the package's own folder, as CollectLayers wrote them; an older package kept those of its networks
/// from elsewhere, and those are found by their full paths.
std::vector<Ref<Layer>> Unpack(std::string_view content, const fs::path& package_folder, const fs::path& folder) {
  const size_t end_of_layers = content.find('\n', kSignature.size());
  if (!content.starts_with(kSignature) || end_of_layers == content.npos) {
    throw HrException(E_INVALIDARG, L"It is not a layer package of this version.");
  }
  const Json definitions = Json::ParseUtf8(content.substr(kSignature.size(), end_of_layers - kSignature.size()));
  const fs::path database = (folder / kDatabaseName).lexically_normal();
  std::vector<Ref<Layer>> layers;
  for (const Json& definition : definitions.items()) {
    const DefinitionPtr layer = DefinitionFromJson(definition, package_folder);
    MoveContents(*layer, (package_folder / kDatabaseName).lexically_normal(), database);
    if (const std::optional<std::wstring> outside = DataOutside(*layer, database)) {
      throw HrException(E_INVALIDARG,
                        Format(L"Its layer \"{}\" shows data outside it: \"{}\".", layer->name, *outside));
    }
    layers.push_back(CreateLayer(layer));
  }

  std::error_code reported_by_the_write;
  if (exists(folder / kDatabaseName, reported_by_the_write)) {
    throw HrException(E_FAIL, Format(L"The folder \"{}\" holds a package already.", PathText(folder)));
  }
  create_directories(folder, reported_by_the_write);
  WriteFile(folder / kDatabaseName, content.substr(end_of_layers + 1));
  return layers;
}

}  // namespace

void WriteLayerPackage(const std::vector<Ref<Layer>>& layers, const fs::path& file) {
  const TemporaryFolder folder;
  const std::string definitions = CollectLayers(layers, folder.path(), FolderOf(file)).ToUtf8();
  WriteFile(file, Gzip(std::string(kSignature) + definitions + '\n' + ReadFile(folder.path() / kDatabaseName)));
}

std::vector<Ref<Layer>> OpenLayerPackage(const fs::path& file, const fs::path& folder) {
  const std::string compressed = ReadFile(file);
  try {
    return Unpack(Gunzip(compressed), FolderOf(file), fs::absolute(folder));
  } catch (const HrException& error) {
    throw HrException(error.Code(), Format(L"The layer package \"{}\" cannot be opened. {}", PathText(file),
                                           error.GetErrorDescription()));
  }
}

}  // namespace kovu::carto
