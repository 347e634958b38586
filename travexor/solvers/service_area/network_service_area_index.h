#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engines/polygons/service_area_index.h"
#include "platform/network/network_dataset.h"
#include "travexor/solvers/service_area/service_area_index_record.h"

namespace kovu::sa {

/// The stored service-area index of a network dataset, as solves read it and as a network's owner makes it: for each
/// edge source a table of its features' cell chains on a 25 m and a 5 m grid, and the metadata that places the grid.
class NetworkServiceAreaIndex {
 public:
  explicit NetworkServiceAreaIndex(NetworkDataset& network);

  /// One index table name per edge source, in source order.
  std::vector<std::wstring> TableNames() const;
  /// The grids, where the network has an index.
  const std::optional<IndexGrids>& Grids() const { return grids_; }

  /// Creates the tables and the metadata that are missing and writes every feature's row anew. Throws for a network
  /// whose workspace cannot hold an index.
  void Rebuild();
  /// Brings the rows near the edited area up to date; an area of a tenth of the network's extent or more, or an index
  /// not built yet, rebuilds all.
  void Update(const Envelope& area);

  /// The stored rows of an edge source; none without an index.
  IndexTable Rows(int32_t source_id) const;

 private:
  void Open();

  Ref<NetworkDataset> network_;
  SAIndexRecord record_;
  std::optional<IndexGrids> grids_;
};

}  // namespace kovu::sa
