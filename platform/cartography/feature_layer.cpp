#include "platform/cartography/feature_layer.h"

#include "platform/cartography/classifier.h"
#include "platform/cartography/display.h"
#include "platform/cartography/feature_expression.h"

namespace kovu::carto {
namespace {

struct Labeller {
  FeatureExpression expression;
  const TextSymbol& symbol;
};

std::vector<Labeller> LabellersOf(const LayerDefinition& layer, const Fields& fields, double scale) {
  std::vector<Labeller> labellers;
  if (!layer.labels_visible) return labellers;
  for (const LabelClass& labels : layer.label_classes) {
    if (!labels.visible || !labels.scale_range.Contains(scale)) continue;
    labellers.push_back({FeatureExpression(labels.expression, fields), labels.text_symbol});
  }
  return labellers;
}

/// The legend names only the classes that are in the picture.
std::vector<LegendEntry> LegendOf(const LayerDefinition& layer, const Classifier& classifier,
                                  const std::vector<bool>& is_drawn) {
  std::vector<LegendEntry> entries;
  for (size_t i = 0; i < is_drawn.size(); ++i) {
    if (!is_drawn[i]) continue;
    const auto& [symbol, label] = classifier.Classes()[i];
    entries.push_back({*symbol, label.empty() ? layer.name : layer.name + L": " + label, layer.transparency});
  }
  return entries;
}

}  // namespace

void FeatureLayer::DrawContent(Display& display) {
  Table& table = GetTable();
  const LayerDefinition& layer = Definition();
  const Renderer plain = SimpleRenderer{CreateDefaultSymbol(table.ShapeType())};
  const Classifier classifier(HasRenderer(layer.renderer) ? layer.renderer : plain, *table.GetFields());
  const std::vector<Labeller> labellers = LabellersOf(layer, *table.GetFields(), display.Scale());

  std::vector<bool> is_drawn(classifier.Classes().size());
  const Envelope window = display.VisibleBounds(table.GetSpatialReference());
  for (const Row& row : table.Search({.where = layer.definition_query, .envelope = window})) {
    const Ref<Geometry> shape = row.Shape();
    const std::optional<size_t> index = classifier.Classify(row);
    if (!shape || shape->IsEmpty() || !index) continue;
    const Symbol& symbol = *classifier.Classes()[*index].symbol;
    display.DrawShape(*shape, symbol);
    is_drawn[*index] = true;
    for (const Labeller& labeller : labellers) {
      display.AddLabel(LabelText(labeller.expression.Evaluate(row)), labeller.symbol, *shape,
                       GetSymbolSize(symbol) / 2);
    }
  }
  display.AddToLegend(LegendOf(layer, classifier, is_drawn));
}

Ref<FeatureLayer> MakeFeatureLayer(Table& features, std::wstring_view name) {
  if (!features.IsFeatureClass())
    throw HrException(E_INVALIDARG, L"The table \"" + features.Name() + L"\" has no shapes.");
  auto layer = Make<FeatureLayer>();
  layer->SetTable(features);
  layer->Definition().name = name.empty() ? features.AliasName() : name;
  return layer;
}

bool FeatureLayerUtil::HasZ(const Table& features) {
  return features.GetGeometryDef() && features.GetGeometryDef()->has_z;
}

}  // namespace kovu::carto
