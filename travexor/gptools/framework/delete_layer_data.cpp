#include "travexor/gptools/framework/delete_layer_data.h"

#include "platform/store/workspace.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/helpers/tool_steps.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

struct LayerData {
  Ref<FeatureDataset> feature_dataset;
  std::vector<Ref<Table>> tables;
  /// Of the tables without shapes, which lie outside the feature dataset.
  std::vector<std::wstring> standalone_paths;
};

LayerData OpenLayerData(AnalysisMapLayer& layer) {
  LayerData data{layer.GetDirectionsTableNames().feature_dataset};
  // Through the layer's own workspace, so that one edit session covers them all.
  const auto open = [&](const carto::DefinitionPtr& member) {
    return data.tables.emplace_back(layer.GetWorkspace().OpenTable(member->data.dataset));
  };
  for (const carto::DefinitionPtr& sublayer : layer.Definition().layers) open(sublayer);
  for (const carto::DefinitionPtr& table : layer.Definition().tables) {
    data.standalone_paths.push_back(open(table)->CatalogPath());
  }
  for (const Ref<Table>& directions : {layer.DirectionPoints(), layer.DirectionLines()}) {
    if (directions) data.tables.push_back(directions);
  }
  return data;
}

}  // namespace

std::wstring GetLayerDataKey(const AnalysisMapLayer& layer) {
  const auto& sublayers = layer.Definition().layers;
  return sublayers.empty() ? L"" : sublayers.front()->data.workspace + L"/" + sublayers.front()->data.feature_dataset;
}

void DeleteLayerData(AnalysisMapLayer& layer, const carto::Map& map, Messages& messages) {
  LayerData data;
  RunStep(gp::Error(msg::kCannotOpenLayerData, layer.Name()), [&] { data = OpenLayerData(layer); });
  Workspace& workspace = layer.GetWorkspace();
  if (workspace.IsBeingEdited() && !map.IsChanging(workspace))
    throw gp::ToolError(msg::kLayerIsBeingEdited, layer.Name());

  const std::wstring path = data.feature_dataset->CatalogPath();
  EditScope edit(&layer.GetWorkspace());
  for (const Ref<Table>& table : data.tables)
    RunStep(gp::Error(msg::kCannotDelete, table->Name()), [&] { table->Delete(); });
  // Its last solve's traversal result is kept under the name of its first table, which a later layer may take.
  RunStep(gp::Error(msg::kCannotDelete, layer.Name()), [&] { DeleteKeptResult(layer); });
  RunStep(gp::Error(msg::kCannotDelete, data.feature_dataset->Name()), [&] {
    data.feature_dataset->Delete();
    edit.Commit();
  });

  messages.Add(gp::Info(msg::kFeatureDatasetDeleted, path));
  for (const std::wstring& table : data.standalone_paths) messages.Add(gp::Info(msg::kTableDeleted, table));
}

void DeleteReplacedLayerData(carto::Map& map, std::wstring_view name, Messages& messages) {
  const auto replaced = As<AnalysisMapLayer>(map.FindLayer(name));
  if (!replaced) return;
  const std::wstring data = GetLayerDataKey(*replaced);
  for (const std::wstring& other : map.LayerNames()) {
    const auto shown = other == replaced->Name() ? nullptr : As<AnalysisMapLayer>(map.FindLayer(other));
    if (shown && GetLayerDataKey(*shown) == data) return;
  }
  try {
    DeleteLayerData(*replaced, map, messages);
  } catch (const HrException& failure) {
    messages.Add(
        Severity::kWarning, 0,
        Format(L"The rows of the replaced layer \"{}\" stay in its database. {}", name, failure.GetErrorDescription()));
  }
}

void RequireNoSublayerNamed(carto::Map& map, std::wstring_view name) {
  if (map.Contains(name) || !map.FindLayer(name)) return;
  throw gp::ToolError(
      {Severity::kError, 0,
       Format(L"\"{}\" is the name of a sublayer, which a layer of that name would hide. Give the layer another name.",
              name)},
      E_INVALIDARG);
}

std::wstring LayerHidingASublayerOf(const carto::Map& map, AnalysisMapLayer& layer) {
  for (const std::wstring& member : layer.MemberNames()) {
    for (const wchar_t* separator : {L"/", L"\\"}) {
      std::wstring path = Format(L"{}{}{}", layer.Name(), separator, member);
      if (map.Contains(path)) return path;
    }
  }
  return {};
}

}  // namespace kovu
