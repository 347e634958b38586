#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engines/polygons/service_area_index.h"
#include "platform/network/network_dataset.h"

namespace kovu::sa {

/// The stored service-area index of a network dataset: for each edge source a table of its features' cell chains on a
/// 25 m and a 5 m grid, and the grid itself, kept as a document of the workspace so that edits do not move it.
class NetworkServiceAreaIndex {
 public:
  explicit NetworkServiceAreaIndex(NetworkDataset& network);

  /// One index table name per edge source, in source order.
  std::vector<std::wstring> TableNames() const;
  /// The grid, once the index has been built.
  const std::optional<IndexGrids>& Grids() const { return grids_; }

  /// Lays the grid over the network's extent and writes every feature's row anew.
  void Rebuild();
  /// Brings the rows near the edited area up to date; an area of a tenth of the network's extent or more, or an index
  /// not built yet, rebuilds all.
  void Update(const Envelope& area);

  /// The stored rows of an edge source.
  IndexTable Rows(int32_t source_id) const;

 private:
  std::vector<IndexedFeature> Features(int32_t source_id) const;
  Ref<Table> SourceIndexTable(const NetworkSource& source) const;
  void SaveGrids() const;
  std::wstring GridDocumentName() const;

  Ref<NetworkDataset> network_;
  std::optional<IndexGrids> grids_;
};

/// A length in metres in the map units of the spatial reference: degrees on a geographic one; -1 where neither.
double MetersToNative(const SpatialReference& reference, double meters);

}  // namespace kovu::sa
