#include "travexor/solvers/service_area/network_service_area_index.h"

#include <sstream>
#include <stdexcept>

#include "engines/polygons/cell_grid.h"
#include "platform/store/cursor.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu::sa {
namespace {

constexpr double kCoarseMeters = 25.0;
constexpr double kFineMeters = 5.0;
constexpr double kDegreesPerMeter = 8.98311174991017e-06;
// Rows keep their features' object IDs, so that a feature's row is found by its ID.
constexpr bool kExplicitRowIds = true;

bool IsEdgeSource(const NetworkSource& source) { return source.type == NetworkSourceType::kEdgeFeature; }

}  // namespace

double MetersToNative(const SpatialReference& reference, double meters) {
  if (reference.IsGeographic()) return meters * kDegreesPerMeter;
  if (reference.IsProjected() && reference.MetersPerUnit() > 0) return meters / reference.MetersPerUnit();
  return -1.0;
}

NetworkServiceAreaIndex::NetworkServiceAreaIndex(NetworkDataset& network) : network_(&network) {
  const std::optional<std::wstring> text = network_->GetWorkspace()->FindDocument(GridDocumentName());
  if (!text) return;
  std::wistringstream values(*text);
  IndexGrids grids;
  if (values >> grids.origin_x >> grids.origin_y >> grids.coarse >> grids.fine) grids_ = grids;
}

std::wstring NetworkServiceAreaIndex::GridDocumentName() const {
  return L"ND_" + std::to_wstring(network_->Id()) + L"_SAI";
}

std::vector<std::wstring> NetworkServiceAreaIndex::TableNames() const {
  std::vector<std::wstring> names;
  for (const NetworkSource& source : network_->schema().sources) {
    if (IsEdgeSource(source)) names.push_back(ServiceAreaIndexTableName(source.name, network_->Id()));
  }
  return names;
}

std::vector<IndexedFeature> NetworkServiceAreaIndex::Features(int32_t source_id) const {
  std::vector<IndexedFeature> features;
  const Ref<Cursor> rows = network_->SourceTable(source_id)->Search();
  for (Row& row : *rows) {
    const Ref<Geometry> shape = row.Shape();
    if (!shape) continue;
    const auto points = shape->Vertices();
    features.push_back({row.Id32(), {points.begin(), points.end()}});
  }
  return features;
}

Ref<Table> NetworkServiceAreaIndex::SourceIndexTable(const NetworkSource& source) const {
  return CreateServiceAreaIndexTable(*network_->GetWorkspace(), ServiceAreaIndexTableName(source.name, network_->Id()),
                                     network_->GetSpatialReference());
}

void NetworkServiceAreaIndex::SaveGrids() const {
  std::wostringstream text;
  text.precision(17);
  text << grids_->origin_x << L" " << grids_->origin_y << L" " << grids_->coarse << L" " << grids_->fine;
  network_->GetWorkspace()->PutDocument(GridDocumentName(), text.str());
}

void NetworkServiceAreaIndex::Rebuild() {
  const Ref<SpatialReference> reference = network_->GetSpatialReference();
  const double coarse = MetersToNative(*reference, kCoarseMeters), fine = MetersToNative(*reference, kFineMeters);
  if (!(fine > 0))
    throw std::runtime_error("The network's coordinate system has no unit that a cell size can be given in.");
  const CellGrid origin = CellGrid::Around(network_->Extent(), fine);
  grids_ = IndexGrids{origin.origin_x, origin.origin_y, coarse, fine};
  SaveGrids();
  for (const NetworkSource& source : network_->schema().sources) {
    if (!IsEdgeSource(source)) continue;
    IndexTable rows(kExplicitRowIds);
    RebuildIndexTable(Features(source.id), *grids_, rows);
    SaveServiceAreaIndex(rows, *SourceIndexTable(source));
  }
}

void NetworkServiceAreaIndex::Update(const Envelope& area) {
  if (area.IsEmpty()) return;
  const Envelope extent = network_->Extent();
  if (!grids_ || area.Width() * area.Height() >= extent.Width() * extent.Height() / 10) return Rebuild();
  // Envelopes that moved by less than two storage units are the same envelope.
  const double tolerance = 2 * network_->GetSpatialReference()->XYResolution();
  for (const NetworkSource& source : network_->schema().sources) {
    if (!IsEdgeSource(source)) continue;
    const Ref<Table> table = SourceIndexTable(source);
    IndexTable rows = LoadServiceAreaIndex(*table, kExplicitRowIds);
    const IndexChanges changes = UpdateIndexTableArea(Features(source.id), area, *grids_, tolerance, rows);
    ApplyServiceAreaIndexChanges(rows, changes, *table);
  }
}

IndexTable NetworkServiceAreaIndex::Rows(int32_t source_id) const {
  for (const NetworkSource& source : network_->schema().sources) {
    if (source.id != source_id || !IsEdgeSource(source)) continue;
    // Reading creates nothing: a source without a table has no rows.
    const Ref<Table> table =
        network_->GetWorkspace()->FindTable(ServiceAreaIndexTableName(source.name, network_->Id()));
    if (table) return LoadServiceAreaIndex(*table, kExplicitRowIds);
  }
  return IndexTable(kExplicitRowIds);
}

}  // namespace kovu::sa
