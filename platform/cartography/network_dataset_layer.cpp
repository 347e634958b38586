/*
 * Draws a network dataset as a map layer by stroking the street features of its edge sources. The
 * extent, the spatial reference and the drawing all go through GetNetworkDataset, which opens the
 * dataset from the definition's data connection and keeps it in `network_`. That cached reference
 * and the definition have to name the same dataset, so SetNetworkDataset changes both and Bind
 * drops the cache.
 */
#include "platform/cartography/network_dataset_layer.h"

#include "platform/cartography/display.h"
#include "platform/network/network_dataset.h"

namespace kovu::carto {
namespace {

constexpr Color kStreetGray{196, 196, 196};
constexpr double kStreetWidth = 0.7;
/// Streets are drawn many at a time, which is quicker and makes a smaller SVG file.
constexpr size_t kStreetsPerStroke = 500;

// Parts pile up in one polyline that is stroked and emptied once it holds 500 or more. With 1,200
// streets of one part each, that makes two strokes of 500 and a last one of 200.
void DrawStreets(Table& features, Display& display) {
  const Symbol street{SymbolKind::kLine, {{SolidStroke{kStreetGray, kStreetWidth}}}};
  const auto batch = Make<Geometry>(GeometryType::kPolyline, features.GetSpatialReference());
  // The window is asked for in the features' own spatial reference, as the search compares it with
  // their shapes.
  const Envelope window = display.VisibleBounds(batch->GetSpatialReference());
  for (const Row& row : features.Search({.fields = features.ShapeFieldName(), .envelope = window})) {
    if (const Ref<Geometry> shape = row.Shape()) batch->AddParts(*shape);
    if (batch->PartCount() < kStreetsPerStroke) continue;
    display.DrawShape(*batch, street);
    batch->SetEmpty();
  }
  // Draws what is left after the last full batch.
  display.DrawShape(*batch, street);
}

}  // namespace

NetworkDataset& NetworkDatasetLayer::GetNetworkDataset() {
  if (!network_) network_ = OpenNetworkDataset(Definition().data.CatalogPath());
  return *network_;
}

void NetworkDatasetLayer::SetNetworkDataset(NetworkDataset& network) {
  Definition().data = GetDataConnectionFromDataset(network);
  network_ = &network;
}

void NetworkDatasetLayer::Bind(DefinitionPtr definition) {
  Layer::Bind(std::move(definition));
  // The next use opens the network that the new definition names.
  network_.reset();
}

Ref<SpatialReference> NetworkDatasetLayer::GetSpatialReference() { return GetNetworkDataset().GetSpatialReference(); }

Envelope NetworkDatasetLayer::Extent() { return GetNetworkDataset().Extent(); }

void NetworkDatasetLayer::DrawContent(Display& display) {
  const NetworkDataset& network = GetNetworkDataset();
  for (const NetworkSource& source : network.schema().sources) {
    if (source.type == NetworkSourceType::kEdgeFeature) DrawStreets(*network.SourceTable(source.id), display);
  }
}

Ref<NetworkDatasetLayer> MakeNetworkDatasetLayer(NetworkDataset& network, std::wstring_view name) {
  auto layer = Make<NetworkDatasetLayer>();
  layer->SetNetworkDataset(network);
  layer->Definition().name = name.empty() ? network.Name() : std::wstring(name);
  return layer;
}

}  // namespace kovu::carto
