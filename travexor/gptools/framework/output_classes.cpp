/*
 * Checks, places, creates and replaces the outputs of tools. The name of an output is tested
 * before anything is created, either with an exception or, in CheckOutputName, with an error on
 * the parameter. Replacing is a step of its own: DeleteExistingOutput first asks
 * RequireReplaceableOutput, which throws or tells whether there is something to delete. The
 * creating functions do not delete what is there.
 */
#include "travexor/gptools/framework/output_classes.h"

#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/name_rules.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

bool HasValidName(std::wstring_view path) {
  const CatalogPathParts parts = SplitCatalogPath(path);
  // In a folder the extension is not part of the name: for stops.dbf only stops is tested.
  if (parts.kind == WorkspaceKind::kFolder) return IsValidTableName(PathText(ToPath(path).stem()));
  return IsValidTableName(parts.name);
}

void RequireValidName(std::wstring_view path) {
  if (!HasValidName(path)) throw gp::ToolError(gp::Error(gp::msg::kValueInvalid, path, kOutputNameRules), E_INVALIDARG);
}

OutputLocation ResolveOutput(std::wstring_view path) {
  RequireValidName(path);
  const std::filesystem::path parent = ToPath(path).parent_path();
  // A bare name has no parent path, so it is looked up in the current folder.
  const std::optional<CatalogItem> container = FindCatalogItem(parent.empty() ? L"." : PathText(parent));
  if (!container) throw gp::ToolError(gp::msg::kCannotCreateOutput, path);
  return {container->workspace, container->dataset ? container->dataset->name : L"", PathText(ToPath(path).filename())};
}

}  // namespace

Ref<SpatialReference> GetOutputCoordinateSystem(const gp::Environment& environment) {
  const std::wstring text = environment.Setting(gp::kOutputCoordinateSystemSetting);
  return text.empty() ? nullptr : SpatialReference::FromText(text);
}

std::wstring GetDefaultOutputWorkspace(gp::Environment& environment) {
  // The workspace comes before the scratch workspace. With neither set, the map's analysis
  // database is used if it exists on disk, else memory.
  for (const std::wstring_view setting : {gp::kWorkspaceSetting, gp::kScratchWorkspaceSetting}) {
    if (std::wstring path = environment.Setting(setting); !path.empty()) return path;
  }
  const std::filesystem::path database = environment.GetMap().AnalysisDatabasePath();
  return std::filesystem::exists(database) ? PathText(database) : L"in_memory";
}

Ref<Table> CreateOutputFeatureClass(std::wstring_view path, std::vector<Field> fields,
                                    SpatialReference* spatial_reference) {
  RequireValidName(path);
  const auto shape =
      std::ranges::find_if(fields, [](const Field& field) { return EqualsNoCase(field.name, L"Shape"); });
  // The caller must supply a field named Shape, in upper or lower case. It is changed in place, so
  // this has to be done before the fields are moved into CreateTable. A null reference leaves the
  // field's own.
  if (shape == fields.end()) throw HrException(E_UNEXPECTED);
  if (spatial_reference) shape->geometry.spatial_reference = spatial_reference;
  return CreateTable(path, {.fields = std::move(fields)});
}

Ref<Table> CreateOutputTable(std::wstring_view path, std::vector<Field> fields) {
  RequireValidName(path);
  const CatalogPathParts parts = SplitCatalogPath(path);
  // A plain table cannot lie in a feature dataset, so that part of the path is dropped: stops in
  // the dataset roads of a workspace is created directly in the workspace.
  return CreateTable(parts.feature_dataset.empty() ? std::wstring(path) : parts.workspace + L"/" + parts.name,
                     {.fields = std::move(fields)});
}

void CreateOutputTable(std::wstring_view path, const std::function<void(const OutputLocation&)>& create) {
  // The path is resolved first, so create is not called for a bad name or a missing container.
  create(ResolveOutput(path));
}

bool RequireReplaceableOutput(std::wstring_view path, bool overwrite) {
  std::optional<CatalogItem> item;
  try {
    item = FindCatalogItem(path);
  } catch (const HrException&) {
  }
  // A failed lookup ends here too and counts as nothing to replace, as does an item that is not a
  // dataset.
  if (!item || !item->dataset) return false;
  // Comes before the overwrite test, so it applies whatever that setting is.
  RequireReplaceableTable(*item->workspace, *item->dataset, path);
  if (!overwrite) throw gp::ToolError(gp::msg::kOutputExists, path);
  return true;
}

void DeleteExistingOutput(std::wstring_view path, bool overwrite) {
  if (!RequireReplaceableOutput(path, overwrite)) return;
  try {
    OpenDataset(path)->Delete();
  } catch (const HrException& failure) {
    // Overwriting was allowed, so the reason is the store's, as a database that is read-only or held by another writer.
    throw gp::ToolError(
        {Severity::kError, gp::msg::kOutputExists,
         Format(L"The output \"{}\" exists already and cannot be replaced. {}", path, failure.GetErrorDescription())},
        failure.Code());
  }
}

bool CheckOutputName(gp::Parameter& parameter) {
  // The parameter must have a value, as it is dereferenced without a test.
  if (HasValidName(gp::CatalogPathOf(*parameter.value))) return true;
  parameter.SetError(gp::msg::kValueInvalid, parameter.DisplayName(), kOutputNameRules);
  return false;
}

}  // namespace kovu
