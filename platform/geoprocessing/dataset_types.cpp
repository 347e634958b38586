// The types of the values that name files, datasets and layers.

#include "platform/cartography/feature_layer.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/parameter.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/shape_type_from_shapes.h"
#include "platform/store/table.h"

namespace kovu::gp {
namespace {

namespace fs = std::filesystem;

/// What a name or a path can turn out to be.
enum Thing : uint32_t {
  kNothing = 0,
  kWorkspace = 1 << 0,
  kFeatureDataset = 1 << 1,
  kFeatures = 1 << 2,
  kRows = 1 << 3,
  kNetwork = 1 << 4,
  kSomethingElse = 1 << 5,
};

constexpr Keyword<GeometryType> kGeometryWords[] = {
    {L"point", GeometryType::kPoint},
    {L"multipoint", GeometryType::kMultipoint},
    {L"polyline", GeometryType::kPolyline},
    {L"polygon", GeometryType::kPolygon},
};

Thing ThingOf(const carto::Layer* layer) {
  if (Is<carto::FeatureLayer>(layer)) return kFeatures;
  if (Is<carto::TableView>(layer)) return kRows;
  return Is<carto::NetworkDatasetLayer>(layer) ? kNetwork : kSomethingElse;
}

Thing ThingOf(const std::optional<CatalogItem>& item) {
  if (!item) return kNothing;
  if (!item->dataset) return kWorkspace;
  switch (item->dataset->type) {
    case DatasetType::kFeatureDataset:
      return kFeatureDataset;
    case DatasetType::kFeatureClass:
      return kFeatures;
    case DatasetType::kTable:
      return kRows;
    case DatasetType::kNetworkDataset:
      return kNetwork;
    default:
      return kSomethingElse;
  }
}

GPMessage Missing(const Value& value, const Parameter& parameter) {
  return Error(msg::kDataMissing, parameter.DisplayName(), value.GetAsText());
}

GPMessage CheckOutput(const Value& value, bool exists, const Environment& environment) {
  return exists && !environment.overwrite_outputs ? Error(msg::kOutputExists, value.GetAsText()) : GPMessage();
}

/// A network's source or a feature dataset is refused as such, with --overwrite or without: no output replaces it.
GPMessage CheckCatalogOutput(const Value& value, const std::optional<CatalogItem>& item, bool exists,
                             const Environment& environment) {
  if (item && item->dataset) {
    try {
      RequireReplaceableTable(*item->workspace, *item->dataset, value.GetAsText());
    } catch (const HrException& refused) {
      return {Severity::kError, 0, refused.GetErrorDescription()};
    }
  }
  return CheckOutput(value, exists, environment);
}

/// The file of a database, as "city.lms/data.gpkg" or "city.gpkg", would take all that the database holds with it.
GPMessage CheckFileOutput(const Value& value, const fs::path& path, bool exists, const Environment& environment) {
  if (!exists) return {};
  try {
    RefuseDatabaseFileAsOutput(value.GetAsText(), path);
  } catch (const HrException& refused) {
    return {Severity::kError, 0, refused.GetErrorDescription()};
  }
  return CheckOutput(value, exists, environment);
}

/// Whether a name is that of a CSV file, with or without the options that follow it, as "stops.csv?A_SRS=EPSG:4326".
/// A "?" can be part of the file's name too, as in "why?.csv".
bool NamesCsvFile(std::wstring_view name) {
  for (size_t mark = name.find(L'?');; mark = name.find(L'?', mark + 1)) {
    if (EndsWithNoCase(name.substr(0, mark), L".csv")) return true;
    if (mark == name.npos) return false;
  }
}

GPMessage CheckGeometryType(const Value& value, const Domain& domain, Environment& environment) {
  const auto& allowed = domain.geometry_types;
  if (allowed.empty()) return {};
  const TableView features = DecodeFeatureLayer(value, environment);
  if (features && std::ranges::count(allowed, features.table->ShapeType()) > 0) return {};
  const auto word = [](GeometryType type) { return KeywordOf(kGeometryWords, type); };
  const std::wstring wanted = Join(allowed | std::views::transform(word), L" or ");
  GPMessage wrong = Error(msg::kWrongGeometryType, value.GetAsText(), wanted);
  // An empty GeoJSON file, or a GeoPackage table of any geometry without rows, holds points only for want of a type.
  if (features && !KnowsShapeType(*features.table) && features.table->RowCount() == 0) {
    wrong.text = Format(L"\"{}\" is empty and declares no shape type, so it cannot stand for features of the type {}.",
                        value.GetAsText(), wanted);
  }
  // A CSV file has points only where its name says which columns hold them, and never lines or polygons.
  if (NamesCsvFile(value.GetAsText())) {
    wrong.text += std::ranges::count(allowed, GeometryType::kPoint) > 0
                      ? L" Name its coordinates after its name, as in \"places.csv?X_POSSIBLE_NAMES=lon&"
                        L"Y_POSSIBLE_NAMES=lat&A_SRS=EPSG:4326\"."
                      : L" A CSV file holds points only: give the features in a GeoJSON file, a shapefile or a table "
                        L"of a GeoPackage.";
  }
  return wrong;
}

/// A database in place of one of its tables, as "city.gpkg" for "city.gpkg/Places", is a slip that names its tables.
std::wstring TablesOf(const Value& value, Workspace& workspace) {
  std::vector<std::wstring> names;
  for (const CatalogEntry& entry : workspace.Datasets()) {
    if (entry.IsTable()) names.push_back(entry.name);
  }
  if (names.empty()) return L" It is a database that holds no tables.";
  constexpr size_t kNamed = 8;
  const size_t more = names.size() > kNamed ? names.size() - kNamed : 0;
  names.resize(names.size() - more);
  return Format(L" It is a database: name one of its tables after it, as in \"{}/{}\". Its tables are {}{}.",
                value.GetAsText(), names.front(), Join(names, L", "), more ? Format(L" and {} more", more) : L"");
}

class PathType final : public Object, public DataType {
 public:
  PathType(std::wstring_view name, std::wstring_view display_name, fs::file_type kind)
      : DataType(name, display_name), kind_(kind) {}

  Ref<Value> NewValue() const override { return Make<DataElement>(); }

  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const override {
    if (!Is<DataElement>(&value)) return WrongType(value);
    const fs::path path = ToPath(value.GetAsText());
    std::error_code unreadable;
    const fs::file_status status = fs::status(path, unreadable);
    if (!parameter.IsOutput() && !fs::exists(status)) return Missing(value, parameter);
    if (fs::exists(status) && status.type() != kind_) return WrongType(value);

    const auto& extensions = parameter.domain.extensions;
    const auto fits = [&](const std::wstring& extension) { return EndsWithNoCase(PathText(path), L"." + extension); };
    if (!extensions.empty() && std::ranges::none_of(extensions, fits)) {
      return Error(msg::kWrongFileType, value.GetAsText(), L"." + Join(extensions, L" or ."));
    }
    return parameter.IsOutput() ? CheckFileOutput(value, path, fs::is_regular_file(status), environment) : GPMessage();
  }

 private:
  fs::file_type kind_;
};

/// Its values are a DataElement, which is a path, or of a class that may name a layer too.
template <class ValueClass>
class CatalogType final : public Object, public DataType {
 public:
  CatalogType(std::wstring_view name, std::wstring_view display_name, uint32_t things)
      : DataType(name, display_name), things_(things) {}

  Ref<Value> NewValue() const override { return Make<ValueClass>(); }

  Ref<Value> CreateValue(std::wstring_view text, Environment& environment, GPMessage&) const override {
    const Ref<DataValue> value = Make<ValueClass>();
    value->SetName(kTakesLayers ? std::wstring(text) : environment.ResolvePath(text));
    const Ref<carto::Layer> layer = DecodeLayer(*value, environment);
    // A module's layer may stand for the network that it lies on.
    if (layer && things_ == kNetwork && IsModuleLayer(*layer)) {
      if (Ref<Value> module_value = MakeLayerValue(*layer)) return module_value;
    }
    value->SetCatalogPath(layer ? layer->Definition().data.CatalogPath() : environment.ResolvePath(text));
    return value;
  }

  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const override {
    if (!Is<DataValue>(&value)) return WrongType(value);
    if (const Ref<RecordSetValue> rows = As<RecordSetValue>(&value); rows && rows->GetTable()) return {};
    // Whether the name of a new layer is free is for the tool to say.
    if (kTakesLayers && parameter.IsOutput()) return {};

    const Ref<carto::Layer> layer = DecodeLayer(value, environment);
    const std::optional<CatalogItem> item = layer ? std::nullopt : environment.FindData(CatalogPathOf(value));
    const Thing thing = layer ? ThingOf(layer) : ThingOf(item);
    if (parameter.IsOutput()) return CheckCatalogOutput(value, item, thing != kNothing, environment);
    if (thing == kNothing) {
      // A folder that exists, such as an empty one named like a database, is there: what it lacks is the database.
      std::error_code unreadable;
      if (things_ == kWorkspace && fs::is_directory(ToPath(CatalogPathOf(value)), unreadable))
        return Error(msg::kFolderHoldsNoDatabase, CatalogPathOf(value));
      return Missing(value, parameter);
    }
    if ((thing & things_) == 0) {
      GPMessage wrong = WrongType(value);
      if (thing == kWorkspace && (things_ & (kFeatures | kRows)) != 0) wrong.text += TablesOf(value, *item->workspace);
      return wrong;
    }
    if (layer && !layer->IsValid()) return Error(msg::kCannotOpen, CatalogPathOf(value));
    return CheckGeometryType(value, parameter.domain, environment);
  }

 private:
  static constexpr bool kTakesLayers = !std::is_same_v<ValueClass, DataElement>;

  uint32_t things_;
};

using PathOnlyType = CatalogType<DataElement>;

}  // namespace

Ref<DataType> FileType() { return Make<PathType>(L"DEFile", L"File", fs::file_type::regular); }
Ref<DataType> FolderType() { return Make<PathType>(L"DEFolder", L"Folder", fs::file_type::directory); }
Ref<DataType> WorkspaceType() { return Make<PathOnlyType>(L"DEWorkspace", L"Workspace", kWorkspace); }
Ref<DataType> FeatureDatasetType() {
  return Make<PathOnlyType>(L"DEFeatureDataset", L"Feature Dataset", kFeatureDataset);
}
Ref<DataType> FeatureClassType() { return Make<PathOnlyType>(L"DEFeatureClass", L"Feature Class", kFeatures); }
Ref<DataType> TableType() { return Make<PathOnlyType>(L"DETable", L"Table", kFeatures | kRows); }
Ref<DataType> NetworkDatasetType() { return Make<PathOnlyType>(L"DENetworkDataset", L"Network Dataset", kNetwork); }

Ref<DataType> TableViewType() {
  return Make<CatalogType<TableViewValue>>(L"GPTableView", L"Table View", kFeatures | kRows);
}

Ref<DataType> FeatureLayerType() {
  return Make<CatalogType<FeatureLayerValue>>(L"GPFeatureLayer", L"Feature Layer", kFeatures);
}

Ref<DataType> NetworkDatasetLayerType() {
  return Make<CatalogType<NetworkDatasetLayerValue>>(L"GPNetworkDatasetLayer", L"Network Dataset Layer", kNetwork);
}

Ref<DataType> RecordSetType() {
  return Make<CatalogType<RecordSetValue>>(L"GPRecordSet", L"Record Set", kFeatures | kRows);
}

}  // namespace kovu::gp
