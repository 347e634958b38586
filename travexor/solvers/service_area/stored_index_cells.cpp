/*
 * Hands out the cell chains of network features from one index record, by two routes. On a single
 * thread, a grid is selected, an area prepared, and the chains are then read through the record
 * without a lock. For several threads, chains are loaded first, under the exclusive lock, and the
 * readers of loaded chains share that lock, taking it per chain or relying on a hold that the
 * caller keeps. Each reader points back to this object and must not outlive it.
 */
#include "travexor/solvers/service_area/stored_index_cells.h"

#include <algorithm>

namespace kovu::sa {

std::unique_ptr<StoredIndexCells> StoredIndexCells::Open(NetworkDataset& network, TrackCancel* cancel) {
  auto cells = std::make_unique<StoredIndexCells>();
  if (!OpenSAIndex(cells->record_, network, cancel, -1.0)) return nullptr;
  GetGridCellSizes(cells->record_, cells->meters_sizes_, cells->native_sizes_);
  // Both grids must be there: the size getters and the grid choice index entries 0 and 1
  // unchecked.
  if (cells->meters_sizes_.size() < 2 || cells->native_sizes_.size() < 2) return nullptr;
  return cells;
}

void StoredIndexCells::SelectGrid(bool fine) { sa::SelectGrid(record_, meters_sizes_[fine ? 1 : 0]); }

void StoredIndexCells::Prepare(const Envelope& area) {
  record_.extent_envelope = area;
  // Loaded by area once, a record finds no other feature until it is loaded again.
  const bool loaded = std::ranges::any_of(record_.sources, &IndexedSource::loaded_by_area);
  if (loaded || UsesAreaLoading(record_)) LoadAreaCells(record_, area, HeldCells::kReplaced);
}

void StoredIndexCells::LoadAll() {
  const std::unique_lock lock(loading_);
  // Asked under the lock, so a thread that waited out another's full load does not repeat it.
  if (all_loaded_) return;
  LoadAreaCells(record_, record_.area, HeldCells::kReplaced);
  // Set only after the load, as AllLoaded reads the flag without the lock.
  all_loaded_ = true;
}

void StoredIndexCells::LoadNear(const Envelope& area) {
  const std::unique_lock lock(loading_);
  if (!all_loaded_) LoadAreaRows(record_, area);
}

void StoredIndexCells::LoadFeatures(std::span<const SourceFeature> features, const Envelope& area, size_t threads) {
  const std::unique_lock lock(loading_);
  if (!all_loaded_) LoadFeatureRows(record_, features, area, threads);
}

// Takes no lock itself: the caller's hold already has it shared, and a thread may not lock a
// shared mutex twice.
std::vector<IndexedEdgeCells::FeatureKey> StoredIndexCells::Loaded(std::span<const SourceFeature> features) const {
  std::vector<IndexedEdgeCells::FeatureKey> loaded;
  loaded.reserve(features.size());
  for (const SourceFeature& feature : features) {
    const IndexedSource* source = record_.FindSource(feature.source_id);
    if (source && source->cells.contains(feature.oid)) {
      loaded.emplace_back(static_cast<uint32_t>(feature.source_id), static_cast<uint32_t>(feature.oid));
    }
  }
  return loaded;
}

CellGrid StoredIndexCells::Grid(const GroundFrame& frame) const {
  CellGrid grid = Grid();
  grid.origin_x = frame.X(grid.origin_x);
  return grid;
}

// The grids are copied when the reader is made, so a later SelectGrid does not reach them; select
// the grid first.
IndexedEdgeCells::ChainReader StoredIndexCells::InFrame(IndexedEdgeCells::ChainReader read,
                                                        const GroundFrame& frame) const {
  if (frame.IsMap()) return read;
  return [read = std::move(read), frame, grid = Grid(), frame_grid = Grid(frame)](uint32_t source_id, uint32_t oid) {
    return ChainInFrame(read(source_id, oid), grid, frame, frame_grid);
  };
}

IndexedEdgeCells::ChainReader StoredIndexCells::Reader(const GroundFrame& frame) {
  return InFrame(
      [this](uint32_t source_id, uint32_t oid) {
        std::vector<ChainCell> chain;
        GetFeatureCells(record_, static_cast<int32_t>(source_id), static_cast<int32_t>(oid), chain,
                        HeldCells::kReplaced);
        return chain;
      },
      frame);
}

IndexedEdgeCells::ChainReader StoredIndexCells::LoadedReader(const GroundFrame& frame) const {
  return InFrame(LoadedChains(), frame);
}

IndexedEdgeCells::ChainReader StoredIndexCells::HeldReader(const GroundFrame& frame) const {
  return InFrame([this](uint32_t source_id, uint32_t oid) { return LoadedChain(source_id, oid); }, frame);
}

// The lock is taken anew for each chain, so a load can come in between two reads.
IndexedEdgeCells::ChainReader StoredIndexCells::LoadedChains() const {
  return [this](uint32_t source_id, uint32_t oid) {
    const std::shared_lock lock(loading_);
    return LoadedChain(source_id, oid);
  };
}

// An unknown source, a feature not loaded and an unreadable chain all give the same empty result.
std::vector<ChainCell> StoredIndexCells::LoadedChain(uint32_t source_id, uint32_t oid) const {
  const IndexedSource* source = record_.FindSource(static_cast<int32_t>(source_id));
  const auto bytes = source ? source->cells.Find(static_cast<int32_t>(oid)) : std::nullopt;
  if (!bytes) return std::vector<ChainCell>();
  try {
    return DecodeCellChain(*bytes);
  } catch (const std::exception&) {
    return std::vector<ChainCell>();  // as the record reads it, a chain that cannot be read gives no cells
  }
}

// With coarse cells of 25 m, a trim of 10 m takes the fine grid, while 25 m, 0 or a negative trim
// stays on the coarse one unless the polygons are detailed.
void SelectIndexCellSize(const ServiceAreaSettings& settings, double trim_meters, StoredIndexCells& stored) {
  stored.SelectGrid(settings.output_polygons == OutputPolygonType::kDetailed ||
                    (trim_meters > 0 && trim_meters < stored.CoarseCellMeters()));
}

bool IndexDrawsTrim(double trim_meters, const StoredIndexCells& stored) {
  // The same reach on both grids, so that detailed polygons, on the fine one, keep the index as far as simplified
  // ones do; there it is five thousand cells, which the raster's numbers still hold.
  constexpr double kMostCoarseTrimCells = 1000;
  // The limit itself is still drawn: at 25 m cells, 25000 m passes and 25001 m does not. A
  // negative trim passes too.
  return !(trim_meters > kMostCoarseTrimCells * stored.CoarseCellMeters());
}

}  // namespace kovu::sa
