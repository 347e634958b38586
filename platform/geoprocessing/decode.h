#pragma once

#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/value.h"
#include "platform/store/query_filter.h"

// From a value to the data that it names. Each gives null for a value that is empty, or names something else or
// nothing.
namespace kovu {
class FeatureDataset;
class NetworkDataset;
}  // namespace kovu

namespace kovu::gp {

/// A table, and those of its rows that a tool is to work on.
struct TableView {
  Ref<Table> table;
  /// A layer's definition query and selection.
  QueryFilter filter;

  explicit operator bool() const { return table != nullptr; }
};

TableView DecodeTableView(const Value& value, Environment& environment);
/// The same, for features only.
TableView DecodeFeatureLayer(const Value& value, Environment& environment);
Ref<carto::Layer> DecodeLayer(const Value& value, Environment& environment);
/// Of a network dataset layer or a path. Each call of a path opens the network anew.
Ref<NetworkDataset> DecodeNetworkDataset(const Value& value, Environment& environment);
Ref<FeatureDataset> DecodeFeatureDataset(const Value& value, Environment& environment);

/// The path of a DataValue, and the text of any other.
std::wstring CatalogPathOf(const Value& value);

/// Whether it is of a kind that a module supplies.
bool IsModuleLayer(const carto::Layer& layer);

/// The value that stands for a layer of the map. That of a module's own kind of layer comes from its IGPLayerSupport;
/// null when nobody knows the kind.
Ref<Value> MakeLayerValue(carto::Layer& layer);

}  // namespace kovu::gp
