/*
 * Resolves what a tool was given into objects that it can work with: a network dataset, a cursor
 * with its row count, or a class of an analysis layer. Failures to open a network leave as
 * gp::ToolError with the name or path that was tried, while the class lookup throws HrException.
 */
#include "travexor/gptools/framework/tool_inputs.h"

#include "platform/cartography/network_dataset_layer.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/base/conversions.h"
#include "travexor/gptools/framework/agent_tables.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// "city.lms/FD=main/ND=Streets_ND" as "city.lms\main\Streets_ND".
std::wstring WithPlainSeparators(std::wstring path) {
  // Replaces the first occurrence of each marker; a path without them comes back unchanged.
  for (const std::wstring_view marker : {L"/FD=", L"/ND="}) {
    if (const size_t at = path.find(marker); at != path.npos) path.replace(at, marker.size(), L"\\");
  }
  return path;
}

/// Runs a step that opens something, and gives its failure as that of the network.
template <class Step>
auto Opening(std::wstring_view name, Step step) {
  try {
    return step();
  } catch (const HrException& failure) {
    // The original code is kept beside the new message. Exceptions of other types pass through as
    // they are.
    throw gp::ToolError(gp::Error(msg::kCannotOpenNetwork, name), failure.Code());
  }
}

}  // namespace

// Tries the value as a network layer first, which needs no path. Otherwise an analysis layer gives
// the path of its network, and a value that is no such layer, or whose layer has no network, gives
// its own catalog path.
Ref<NetworkDataset> OpenNetworkDataSourceFromPath(const gp::Value& value, gp::Environment& environment) {
  if (const auto layer = As<carto::NetworkDatasetLayer>(gp::DecodeLayer(value, environment))) {
    return Opening(layer->Name(), [&] { return &layer->GetNetworkDataset(); });
  }
  const Ref<GPRZLayer> analysis = As<GPRZLayer>(&value);
  const std::wstring path =
      analysis && analysis->Network() ? analysis->Network()->catalog_path : gp::CatalogPathOf(value);
  // Messages show the path as it was found, not the rewritten and resolved form that is opened.
  const auto opened =
      Opening(path, [&] { return OpenCatalogPath(environment.ResolvePath(WithPlainSeparators(path))); });
  if (Ref<NetworkDataset> network = As<NetworkDataset>(opened)) return network;
  throw gp::ToolError(msg::kPathIsNoNetwork, path);
}

void FillMissingCatalogPath(NetworkDescription& network, const GPRZLayer& layer) {
  if (network.catalog_path.empty()) network.catalog_path = layer.LayerDefinition().network_path;
}

InputCursor OpenInputCursor(Table& table, const QueryFilter& filter, bool update) {
  // Counted before the cursor is opened, so a table with too many rows fails before an update
  // begins.
  const int32_t count = GetOIDAsLong(table.RowCount(filter));
  return {update ? table.Update(filter) : table.Search(filter), count};
}

LayerClass FindClassBySourceName(std::wstring_view source_name, const GPRZLayer& layer) {
  if (source_name.empty()) throw HrException(E_INVALIDARG);
  const std::vector<GPRZLayer::Member> members = layer.Members();
  for (const auto& [value, definition] : members) {
    // Compares just the last part of the table's path, so tables of the same name in different
    // places are not told apart and the first one wins. Members without a definition are skipped.
    if (!definition || !EqualsNoCase(LastPathComponent(value->CatalogPath()), source_name)) continue;
    const Ref<Fields> fields = Get(definition, &IRZClassDefinition::get_Fields);
    if (!fields || fields->ShapeIndex() < 0) return {definition};
    const Field& shape = (*fields)[fields->ShapeIndex()];
    // The usage is a set of bits, so the output bit is tested by itself and may be combined with
    // others.
    const int32_t usage = Get(definition, &IRZClassDefinition::get_FieldType, shape.name);
    return {definition, shape.geometry.type == GeometryType::kPoint, shape.geometry.has_z,
            (usage & FieldUsage::kOutput) != 0};
  }
  throw HrException(members.empty() ? E_UNEXPECTED : E_FAIL, Format(L"The layer has no class \"{}\".", source_name));
}

}  // namespace kovu
