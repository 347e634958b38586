/*
 * Draws the features of a table, finds them by shape and keeps the layer in a stream. A draw pass
 * is split into phases: a custom renderer takes those it supports, except labels, and the layer
 * definition draws the rest through a Classifier that picks a symbol for each row. Selected
 * features are drawn in a second round over the first. Drawing and Identify both apply the
 * definition query, so a feature that it leaves out can be neither seen nor hit.
 */
#include "platform/cartography/feature_layer.h"

#include "platform/cartography/classifier.h"
#include "platform/cartography/display.h"
#include "platform/cartography/feature_expression.h"
#include "platform/framework/object_stream.h"

namespace kovu::carto {
namespace {

// The symbol is a reference into the layer definition, so a labeller must not outlive it; here it
// lasts for one draw.
struct Labeller {
  FeatureExpression expression;
  const TextSymbol& symbol;
};

std::vector<Labeller> LabellersOf(const LayerDefinition& layer, const Fields& fields, double scale) {
  std::vector<Labeller> labellers;
  if (!layer.labels_visible) return labellers;
  for (const LabelClass& labels : layer.label_classes) {
    if (!labels.visible || !labels.scale_range.Contains(scale)) continue;
    // Parsing happens once per draw instead of once per row. A label class that is hidden or out
    // of scale is skipped before this, so a bad expression in it raises no error.
    labellers.push_back({FeatureExpression(labels.expression, fields), labels.text_symbol});
  }
  return labellers;
}

/// The legend names only the classes that are in the picture.
std::vector<LegendEntry> LegendOf(const LayerDefinition& layer, const Classifier& classifier,
                                  const std::vector<bool>& is_drawn) {
  std::vector<LegendEntry> entries;
  // Positions in is_drawn are those of the classifier's classes, so both must come from the same
  // classifier.
  for (size_t i = 0; i < is_drawn.size(); ++i) {
    if (!is_drawn[i]) continue;
    const auto& [symbol, label] = classifier.Classes()[i];
    entries.push_back({*symbol, label.empty() ? layer.name : layer.name + L": " + label, layer.transparency});
  }
  return entries;
}

// Takes a copy, so the classifier's own symbol keeps its colour.
Symbol AsSelected(Symbol symbol) {
  ApplySymbolColor(symbol, kSelectionCyan);
  return symbol;
}

}  // namespace

void FeatureLayer::DrawInPass(Display& display, const DrawPass& pass) {
  if (!Definition().visible || !Definition().scale_range.Contains(display.Scale())) return;
  display.DrawLayer(Definition().transparency, [&] { DrawFeatures(display, pass); });
}

void FeatureLayer::DrawFeatures(Display& display, const DrawPass& pass) {
  QueryFilter filter{.where = Definition().definition_query, .envelope = display.VisibleBounds(GetSpatialReference())};
  const auto draw = [&](int32_t phases) {
    // Labels are held back from the custom renderer, because they come from the definition's label
    // classes. If it draws the geography of a pass with geography and annotation, only annotation
    // is left for DrawByDefinition. If it declines, the definition draws all the phases.
    if (custom_renderer_ && custom_renderer_->RendersPhase(phases & ~DrawPhase::kAnnotation)) {
      DrawByCustomRenderer(display, filter, {phases & ~DrawPhase::kAnnotation, pass.level, pass.cancel});
      phases &= DrawPhase::kAnnotation;
    }
    if (phases != 0) DrawByDefinition(display, filter, phases);
  };
  // The selection comes second so that it lies on top. The lambda holds the filter by reference,
  // so the IDs set in between narrow only the second round.
  draw(pass.phases & ~DrawPhase::kSelection);
  filter.ids = Selection();
  if (!Selection().empty()) draw(pass.phases & DrawPhase::kSelection);
}

// The filter is a copy because PrepareFilter may change it, and the caller uses its own again for
// the labels and the selection.
void FeatureLayer::DrawByCustomRenderer(Display& display, QueryFilter filter, const DrawPass& pass) {
  if (const auto levels = As<ILevelRenderer>(custom_renderer_)) levels->SetCurrentDrawLevel(pass.level);
  custom_renderer_->PrepareFilter(GetTable(), &filter);
  custom_renderer_->Draw(*GetTable().Search(filter), pass.phases, display, pass.cancel);
}

void FeatureLayer::DrawByDefinition(Display& display, const QueryFilter& filter, int32_t phases) {
  Table& table = GetTable();
  const LayerDefinition& layer = Definition();
  // A layer without a renderer still shows, with the default symbol for its type of shape.
  const Renderer plain = SimpleRenderer{CreateDefaultSymbol(table.ShapeType())};
  const Classifier classifier(HasRenderer(layer.renderer) ? layer.renderer : plain, *table.GetFields());
  const std::vector<Labeller> labellers = LabellersOf(layer, *table.GetFields(), display.Scale());

  std::vector<bool> is_drawn(classifier.Classes().size());
  for (const Row& row : table.Search(filter)) {
    const Ref<Geometry> shape = row.Shape();
    const std::optional<size_t> index = classifier.Classify(row);
    // A row that fits no class is left out altogether: no shape, no selection and no label.
    if (!shape || shape->IsEmpty() || !index) continue;
    const Symbol& symbol = *classifier.Classes()[*index].symbol;
    if (phases & DrawPhase::kGeography) {
      display.DrawShape(*shape, symbol);
      is_drawn[*index] = true;
    }
    // Does not mark the class as drawn, so the selection round adds no second legend entry.
    if (phases & DrawPhase::kSelection) display.DrawShape(*shape, AsSelected(symbol));
    if (!(phases & DrawPhase::kAnnotation)) continue;
    for (const Labeller& labeller : labellers) {
      display.AddLabel(LabelText(labeller.expression.Evaluate(row)), labeller.symbol, *shape,
                       GetSymbolSize(symbol) / 2);
    }
  }
  // When a custom renderer drew the geography, no class is marked here and the definition's
  // classes stay out of the legend.
  display.AddToLegend(LegendOf(layer, classifier, is_drawn));
}

// Takes the largest symbol of the custom renderer's legend and of the definition together, since
// either may draw part of the layer. It looks at all classes, whether or not they are in view.
double FeatureLayer::SymbolSize() {
  double size = 0;
  if (const auto legend = As<ILegendInfo>(custom_renderer_)) {
    for (const Ref<LegendGroup>& group : legend->LegendGroups()) {
      for (const Ref<LegendClass>& entry : group->classes) size = std::max(size, GetSymbolSize(entry->symbol));
    }
  }
  if (!HasRenderer(Definition().renderer))
    return std::max(size, GetSymbolSize(CreateDefaultSymbol(GetTable().ShapeType())));
  const Classifier classifier(Definition().renderer, *GetTable().GetFields());
  for (const Classifier::Class& entry : classifier.Classes()) size = std::max(size, GetSymbolSize(*entry.symbol));
  return size;
}

std::vector<Ref<Row>> FeatureLayer::Identify(const Geometry& shape) {
  std::vector<Ref<Row>> features;
  for (Row& row : GetTable().Search({.where = Definition().definition_query, .shape = &shape}))
    features.push_back(&row);
  return features;
}

std::wstring FeatureLayer::TipText(const Vertex& place, double tolerance) {
  const int name = GetTable().FindField(L"Name");
  if (name < 0) return {};
  for (const Ref<Row>& row : Identify(*MakeEnvelope(Envelope::Around(place, tolerance), GetSpatialReference()))) {
    // The first feature with a name wins, in the order of the search and not by distance; features
    // with an empty name are passed over.
    if (std::wstring text = row->Text(name); !text.empty()) return text;
  }
  return {};
}

void FeatureLayer::Save(ObjectStream& stream) const {
  TableView::Save(stream);
  // Load reads in this same order, the table view first and then the renderer, so the two must
  // change together.
  stream.Write(custom_renderer_);
}

void FeatureLayer::Load(ObjectStream& stream) {
  TableView::Load(stream);
  const Ref<IUnknown> renderer = stream.ReadObject();
  custom_renderer_ = As<IFeatureRenderer>(renderer);
  // A StoredRenderer carries a renderer for the definition, so it is unpacked there. This follows
  // TableView::Load, which must read its part of the stream first.
  if (const auto stand_in = As<StoredRenderer>(renderer)) Definition().renderer = stand_in->renderer;
}

Ref<FeatureLayer> MakeFeatureLayer(Table& features, std::wstring_view name) {
  if (!features.IsFeatureClass())
    throw HrException(E_INVALIDARG, L"The table \"" + features.Name() + L"\" has no shapes.");
  auto layer = Make<FeatureLayer>();
  layer->SetTable(features);
  // An empty name falls back to the alias of the table.
  layer->Definition().name = name.empty() ? features.AliasName() : name;
  return layer;
}

bool FeatureLayerUtil::HasZ(const Table& features) {
  // A table without a geometry definition answers false, so callers may ask about plain tables
  // too.
  return features.GetGeometryDef() && features.GetGeometryDef()->has_z;
}

}  // namespace kovu::carto
