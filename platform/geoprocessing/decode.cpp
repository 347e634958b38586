/*
 * Turns a tool's value into the data behind it: a table view, a network, a feature dataset or a
 * layer of the map. For tables and networks a layer named by the value's text is tried first, and
 * the catalog path is opened only when no layer of the fitting kind turns up. Both look-ups go
 * through the Environment, which holds the map and the open workspaces. MakeLayerValue goes the
 * other way, from a layer to a value.
 */
#include "platform/geoprocessing/decode.h"

#include "platform/cartography/network_dataset_layer.h"
#include "platform/cartography/table_view.h"
#include "platform/com/class_registry.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/factories.h"
#include "platform/network/network_dataset.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::gp {
namespace {

/// The dataset at the value's path, if it is of one of these types.
template <class T>
Ref<T> OpenPath(const Value& value, Environment& environment, std::initializer_list<DatasetType> types) {
  const std::optional<CatalogItem> item = environment.FindData(CatalogPathOf(value));
  // A path that names a workspace itself gives an item without a dataset, so that is ruled out
  // before the type is read.
  if (!item || !item->dataset || std::ranges::count(types, item->dataset->type) == 0) return nullptr;
  // By the name as it was given, which for a text file holds its options.
  if (item->dataset->IsTable()) return As<T>(item->workspace->OpenTable(item->dataset->name));
  return As<T>(item->workspace->OpenDataset(item->dataset->name, item->dataset->type));
}

}  // namespace

std::wstring CatalogPathOf(const Value& value) {
  const Ref<DataValue> data = As<DataValue>(&value);
  return data ? data->CatalogPath() : value.GetAsText();
}

Ref<carto::Layer> DecodeLayer(const Value& value, Environment& environment) {
  // A DataElement is a path and nothing else, so a layer that happens to bear the same name does
  // not take its place.
  return Is<DataElement>(&value) ? nullptr : environment.FindLayer(value.GetAsText());
}

TableView DecodeTableView(const Value& value, Environment& environment) {
  // A record set that carries its own table is answered before any look-up, and with an empty
  // filter.
  if (const Ref<RecordSetValue> rows = As<RecordSetValue>(&value); rows && rows->GetTable()) return {rows->GetTable()};
  if (const auto view = As<carto::TableView>(DecodeLayer(value, environment))) {
    return {&view->GetTable(), view->Filter()};
  }
  return {OpenPath<Table>(value, environment, {DatasetType::kTable, DatasetType::kFeatureClass})};
}

TableView DecodeFeatureLayer(const Value& value, Environment& environment) {
  const TableView view = DecodeTableView(value, environment);
  // A table without features becomes an empty TableView, which tests false; otherwise the layer's
  // filter is passed on with the table.
  return view && view.table->IsFeatureClass() ? view : TableView();
}

Ref<NetworkDataset> DecodeNetworkDataset(const Value& value, Environment& environment) {
  if (const auto layer = As<carto::NetworkDatasetLayer>(DecodeLayer(value, environment))) {
    return &layer->GetNetworkDataset();
  }
  return OpenPath<NetworkDataset>(value, environment, {DatasetType::kNetworkDataset});
}

Ref<FeatureDataset> DecodeFeatureDataset(const Value& value, Environment& environment) {
  return OpenPath<FeatureDataset>(value, environment, {DatasetType::kFeatureDataset});
}

bool IsModuleLayer(const carto::Layer& layer) {
  constexpr Guid kPlatformKinds[] = {carto::CLSID_FeatureLayer, carto::CLSID_StandaloneTable, carto::CLSID_GroupLayer,
                                     carto::CLSID_NetworkDatasetLayer};
  // Any class that is not listed counts as a module's, so a further layer class of the platform
  // must be added to the list.
  return std::ranges::count(kPlatformKinds, layer.Definition().layer_class) == 0;
}

Ref<Value> MakeLayerValue(carto::Layer& layer) {
  if (const auto view = As<carto::TableView>(&layer)) return DescribeTable(view->GetTable(), layer.Name());
  if (Is<carto::NetworkDatasetLayer>(&layer)) {
    const Ref<DataValue> value = Make<NetworkDatasetLayerValue>();
    value->SetName(layer.Name());
    value->SetCatalogPath(layer.Definition().data.CatalogPath());
    return value;
  }
  for (const Guid& factory : ClassesInCategory(kDataTypeFactoryCategory)) {
    const auto support = As<IGPLayerSupport>(ZfCreateInstance(factory));
    // A factory that does not answer to IGPLayerSupport is passed over, and the first one that
    // returns a value ends the search.
    if (Ref<Value> value = support ? support->MakeGPLayer(layer) : nullptr) return value;
  }
  return nullptr;
}

}  // namespace kovu::gp
