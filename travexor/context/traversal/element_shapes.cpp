// Giving the rows of a traversal result the shapes of their source features.

#include <map>

#include "platform/network/network_dataset.h"
#include "travexor/context/traversal/edge_shapes.h"
#include "travexor/context/traversal/source_shape_lookup.h"
#include "travexor/context/traversal/traversal_result.h"

namespace kovu {
namespace {

constexpr size_t kRowsPerPoll = 1024;

/// The rows of one source that have no shape, and the feature of each.
struct ShapelessRows {
  // Both lists grow together, one entry per row. Feature IDs repeat where several rows come from
  // the same feature.
  std::vector<int64_t> rows;
  std::vector<int64_t> features;
};

// Sorts the shapeless rows by source in one pass, so that the features of a source can then be
// read together instead of row by row.
std::map<int32_t, ShapelessRows> ShapelessRowsBySource(Table& elements) {
  const int source_id = elements.FieldIndex(kSourceIDField);
  const int source_oid = elements.FieldIndex(kSourceOIDField);
  const int shape = elements.GetFields()->ShapeIndex();
  std::map<int32_t, ShapelessRows> by_source;
  for (const Row& row :
       elements.Search({.fields = Format(L"{},{},{}", kShapeField, kSourceIDField, kSourceOIDField)})) {
    if (!row.IsNull(shape)) continue;
    ShapelessRows& shapeless = by_source[row.Int(source_id, -1)];
    shapeless.rows.push_back(row.Id());
    shapeless.features.push_back(row.Int(source_oid, -1));
  }
  return by_source;
}

/// The element class fits each shape's Z and M to its own.
void CopyShapes(Table& features, Table& elements, ShapelessRows shapeless, const std::optional<EdgeCutter>& cutter,
                TrackCancel* cancel) {
  // The lookup takes the feature IDs and the update below takes the row IDs; each row finds its
  // feature again through its own source OID.
  SourceShapeLookup shapes(features, std::move(shapeless.features), cancel);
  const int source_oid = elements.FieldIndex(kSourceOIDField);
  // Only what the cut needs is read; storing a row keeps the fields that it did not read.
  std::wstring fields = Format(L"{},{}", kShapeField, kSourceOIDField);
  // Without a cutter the row gets the whole shape and needs no positions.
  if (cutter) fields += Format(L",{},{}", kFromPositionField, kToPositionField);
  size_t done = 0;
  for (Row& row : elements.Update({.fields = std::move(fields), .ids = std::move(shapeless.rows)})) {
    // Polls before the first row and then before rows 1025, 2049 and so on. Rows stored before a
    // cancel have already been given their shapes.
    if (done++ % kRowsPerPoll == 0) ThrowIfCancelled(cancel);
    const Ref<const Geometry> feature = shapes.GetShape(row.Int(source_oid, -1));
    if (!feature) continue;
    // The geometry that Cut returns lives until the end of this statement, so the raw pointer
    // holds for the whole call.
    row.SetShape(cutter ? cutter->Cut(row, *feature).get() : feature.get());
    row.Store();
  }
}

}  // namespace

// An empty source name stands for all sources. The edges must have their shapes before the
// junctions are completed, because a junction without a feature takes its point from the end of an
// edge. The flag is set only when no step has thrown.
HRESULT RZTraversalResult::PopulateElementShapes(std::wstring_view source_name, TrackCancel* cancel) {
  if (!HasClasses()) return E_FAIL;
  return Guard([&] {
    PopulateFromSources(ElementType::kJunction, source_name, cancel);
    PopulateFromSources(ElementType::kEdge, source_name, cancel);
    // When one source is named, junctions of other sources may still get the shapes of their own
    // features, so none are completed here.
    if (source_name.empty()) CompleteJunctionShapes();
    shapes_populated_ = true;
  });
}

void RZTraversalResult::PopulateFromSources(ElementType type, std::wstring_view source_name, TrackCancel* cancel) {
  // Rows written with their shapes are not read again.
  if (Of(type).table->ShapelessRowCount() == 0) return;
  Table& elements = *ElementClass(type);
  std::optional<EdgeCutter> cutter;
  if (type == ElementType::kEdge) cutter.emplace(elements, GeneralizationTolerance(Context()));

  for (auto& [source_id, shapeless] : ShapelessRowsBySource(elements)) {
    const RZTraversalResultSource* source = FindSource(source_id);
    if (!source || (!source_name.empty() && !EqualsNoCase(source->Describe().name, source_name))) continue;
    if (const Ref<Table> features = FeaturesGivingShapes(type, source_id)) {
      CopyShapes(*features, elements, std::move(shapeless), cutter, cancel);
    }
  }
}

// Null means that the rows of this source stay without shapes: the source is unknown, cannot be
// opened or is no feature class, or the element class has heights that the features lack.
// EdgeRowShapes asks here too, so both ways of giving shapes leave out the same sources.
Ref<Table> RZTraversalResult::FeaturesGivingShapes(ElementType type, int32_t source_id) const {
  RZTraversalResultSource* source = FindSource(source_id);
  const Ref<Table> features = source ? OpenFeatures(*source) : nullptr;
  if (!features || !features->IsFeatureClass()) return nullptr;
  if (ElementClass(type)->GetGeometryDef()->has_z && !features->GetGeometryDef()->has_z) return nullptr;
  return features;
}

Ref<Table> RZTraversalResult::OpenFeatures(RZTraversalResultSource& source) const {
  // The network's own connection sees the state that the solve saw.
  const Ref<IRZContext> context = Context();
  const Ref<NetworkDataset> network = context ? Get(context, &IRZContext::get_NetworkDataset) : nullptr;
  const Ref<DatasetName>& name = source.Describe().dataset;
  // Sources of the network are found by name in the network's workspace; the others, and all of
  // them when there is no network, open their own dataset. A dataset that fails to open gives null
  // instead of an error.
  if (network && name && source.Describe().is_network_source) return network->GetWorkspace()->FindTable(name->Name());

  Ref<Table> features;
  return Succeeded(source.get_Dataset(&features)) ? features : nullptr;
}

// Gives each junction whose shape is null or empty the end of an adjacent edge, or an empty point
// where no edge has a line. During an edit the edges are not consulted, and the junction gets the
// empty point.
void RZTraversalResult::CompleteJunctionShapes() {
  if (Of(ElementType::kJunction).table->ShapelessRowCount() == 0) return;
  Table& junctions = *ElementClass(ElementType::kJunction);
  for (Row& junction : junctions.Update({.fields = std::wstring(kShapeField)})) {
    if (const Ref<Geometry> shape = junction.Shape(); shape && !shape->IsEmpty()) continue;
    const Ref<Geometry> end = editing_ ? nullptr : EndOfAdjacentEdge(junction.Id32());
    junction.SetShape(end ? end : Make<Geometry>(GeometryType::kPoint, junctions.GetSpatialReference()));
    junction.Store();
  }
}

Ref<Geometry> RZTraversalResult::EndOfAdjacentEdge(int32_t junction) {
  const Elements& edges = Of(ElementType::kEdge);
  for (const Row& edge :
       edges.table->GetRows(RelatedToJunction(junction, ElementType::kEdge, RelatedDirection::kBoth))) {
    const Ref<Geometry> line = edge.Shape();
    // An edge without a line says nothing about the place, so the next one is tried.
    if (!line || line->IsEmpty()) continue;
    // Relies on lines running from their from junction to their to junction. For junction 5, an
    // edge from 3 to 5 gives its last point and an edge from 5 to 8 its first.
    return MakePoint(edge.Int(edges.to_row, -1) == junction ? line->ToPoint() : line->FromPoint(),
                     line->GetSpatialReference());
  }
  return nullptr;
}

}  // namespace kovu
