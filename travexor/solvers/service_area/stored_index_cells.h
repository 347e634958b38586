#pragma once

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <span>
#include <vector>

#include "engines/polygons/service_area_index.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "travexor/solvers/service_area/service_area_index_record.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// The cells of a network's features as its stored service-area index holds them on one of its grids, read through
/// the index's record: row by row where the store fetches single rows, else by the area that polygons need. The index
/// keeps its cells square in the network's own units; read for a ground frame that scales them, each chain is drawn
/// again through the middles of its cells on a grid of the same size that is square in the frame.
class StoredIndexCells {
 public:
  /// Null where the network has no index. Throws E_FAIL where it has the index's tables but not metadata that can be
  /// read, E_UNEXPECTED where the metadata lacks a value.
  static std::unique_ptr<StoredIndexCells> Open(NetworkDataset& network, TrackCancel* cancel);

  /// The size of a coarse cell in metres.
  double CoarseCellMeters() const { return meters_sizes_[0]; }
  /// Native sizes of the cells of the two grids, 25 m and 5 m.
  double CoarseCellSize() const { return native_sizes_[0]; }
  double FineCellSize() const { return native_sizes_[1]; }
  /// Reads the chains of the fine grid, or of the coarse one.
  void SelectGrid(bool fine);
  /// The selected grid.
  CellGrid Grid() const { return record_.Grid(record_.cell_size); }
  /// The selected grid as the chains are read for `frame`.
  CellGrid Grid(const GroundFrame& frame) const;

  /// Makes ready the chains of the features near `area`, which holds the edges that the next polygons are drawn from.
  void Prepare(const Envelope& area);
  /// Loads the chains of every feature, so that `LoadedReader` may read them from any thread.
  void LoadAll();
  /// Loads the chains of the features near `area` beside those loaded, unless all are. Readers of loaded chains may
  /// read on other threads meanwhile.
  void LoadNear(const Envelope& area);
  /// Loads the chains of the features beside those loaded, unless all are, each from its own row where it can be
  /// found so, else with those near `area`, which holds the features. Readers of loaded chains may read on other
  /// threads meanwhile. Many rows are read on up to `threads` threads.
  void LoadFeatures(std::span<const SourceFeature> features, const Envelope& area, size_t threads = 1);
  /// Whether every chain is loaded; any thread may ask.
  bool AllLoaded() const { return all_loaded_; }
  /// While the hold lives, no chains are loaded, and `HeldReader`'s reader may read those loaded on any thread.
  std::shared_lock<std::shared_mutex> HoldLoaded() const { return std::shared_lock(loading_); }
  /// Under a hold: those of the features whose chains are loaded, to be read ahead of the parts that ask for them. A
  /// feature that is not may be loaded later, for another ask.
  std::vector<IndexedEdgeCells::FeatureKey> Loaded(std::span<const SourceFeature> features) const;

  /// Reads the chains through the record, on the thread that prepares it.
  IndexedEdgeCells::ChainReader Reader(const GroundFrame& frame = {});
  /// Reads only the chains loaded so far; several threads may read at once.
  IndexedEdgeCells::ChainReader LoadedReader(const GroundFrame& frame = {}) const;
  /// The same under a hold, which it does not take itself: many chains are read ahead on several threads at once.
  IndexedEdgeCells::ChainReader HeldReader(const GroundFrame& frame = {}) const;

 private:
  IndexedEdgeCells::ChainReader LoadedChains() const;
  /// The loaded chain of a feature, under a hold.
  std::vector<ChainCell> LoadedChain(uint32_t source_id, uint32_t oid) const;
  /// The chains of `read` as they are read for `frame`.
  IndexedEdgeCells::ChainReader InFrame(IndexedEdgeCells::ChainReader read, const GroundFrame& frame) const;

  SAIndexRecord record_;
  /// Held shared by the readers of loaded chains, and alone while chains are loaded.
  mutable std::shared_mutex loading_;
  std::atomic<bool> all_loaded_ = false;
  /// Coarse first, as the grids of the record.
  std::vector<double> meters_sizes_, native_sizes_;
};

/// Chooses the grid that polygons are drawn on: the fine one for detailed polygons and for those trimmed closer than a
/// coarse cell, else the coarse one. `trim_meters` is negative where polygons are not trimmed.
void SelectIndexCellSize(const ServiceAreaSettings& settings, double trim_meters, StoredIndexCells& stored);

/// Whether the index draws a trim of `trim_meters`: one of more than a thousand of its coarse cells (25 km), on
/// either grid, would grow a polygon cell by cell for minutes, or beyond the raster's numbers, so it is drawn without
/// the index, on the cells of the solve's own raster, which grow with the trim, as on a network that has none.
bool IndexDrawsTrim(double trim_meters, const StoredIndexCells& stored);

}  // namespace kovu::sa
