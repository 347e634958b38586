/*
 * Finds where a composite layer's data is stored and opens edit scopes for its output. The first
 * feature layer speaks for the whole layer: its table leads to the feature dataset, whose name
 * gives those of the directions tables. The Begin functions add scopes to the caller's list, and
 * EndEditScopes ends them and empties it.
 */
#include "travexor/gptools/framework/layer_data.h"

#include "platform/cartography/feature_layer.h"
#include "platform/store/workspace.h"
#include "travexor/context/class_helper.h"
#include "travexor/interfaces/named_set.h"

namespace kovu {
namespace {

constexpr std::wstring_view kShapeField = L"Shape";

Table& FirstFeatureClass(carto::CompositeLayer& layer) {
  for (const Ref<carto::Layer>& member : layer.Layers()) {
    if (const auto features = As<carto::FeatureLayer>(member)) return features->GetTable();
  }
  throw HrException(E_UNEXPECTED);
}

Ref<FeatureDataset> FeatureDatasetOf(const Table& table) {
  const std::wstring name = table.Entry().feature_dataset;
  return name.empty() ? nullptr : table.GetWorkspace()->OpenFeatureDataset(name);
}

}  // namespace

DirectionsTableNames GetDirectionsTableNames(carto::CompositeLayer& layer) {
  const Ref<FeatureDataset> dataset = FeatureDatasetOf(FirstFeatureClass(layer));
  if (!dataset) throw HrException(E_UNEXPECTED);
  // A dataset named Route gives Route_DirectionPoints and Route_DirectionLines.
  return {dataset, dataset->Name() + L"_DirectionPoints", dataset->Name() + L"_DirectionLines"};
}

std::wstring GetLayerDataCatalogPath(carto::CompositeLayer& layer) {
  const Table& features = FirstFeatureClass(layer);
  const Ref<FeatureDataset> dataset = FeatureDatasetOf(features);
  return dataset ? dataset->CatalogPath() : features.CatalogPath();
}

void CopyShapeGeometryDef(std::vector<Field>& fields, Table& analysis_class) {
  const Ref<Fields> source = ClassDefinitionOf(analysis_class)->GetFields();
  // The vector is wrapped in Fields only to look up the index. Both sides need a field named
  // Shape.
  fields[Make<Fields>(fields)->IndexOf(kShapeField)].geometry = (*source)[source->IndexOf(kShapeField)].geometry;
}

void BeginClassEditScopes(IRZContext& context, EditScopes& scopes) {
  const Ref<INamedSet> classes = Get(context, &IRZContext::get_Classes);
  for (int32_t i = 0, count = Get(classes, &INamedSet::get_Count); i < count; ++i) {
    const Ref<Table> table = Require<Table>(Get(classes, &INamedSet::get_Item, i));
    if (ClassDefinitionOf(*table)->IsOutput()) scopes.emplace_back(*table);
  }
}

void BeginOutputEditScopes(carto::CompositeLayer& layer, EditScopes& scopes) {
  // Tested first because GetDirectionsTableNames throws for a layer outside a feature dataset,
  // which here simply has nothing to edit.
  if (!FeatureDatasetOf(FirstFeatureClass(layer))) return;
  const DirectionsTableNames names = GetDirectionsTableNames(layer);
  for (const std::wstring& name : {names.points, names.lines}) {
    // Directions tables that do not exist are passed over.
    if (const Ref<Table> table = names.feature_dataset->GetWorkspace()->FindTable(name)) scopes.emplace_back(*table);
  }
}

void EndEditScopes(EditScopes& scopes) {
  // If an End throws, the list is not cleared and the scopes after it have not been ended.
  for (WorkspaceEditScope& scope : scopes) scope.End();
  scopes.clear();
}

}  // namespace kovu
