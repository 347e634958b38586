#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "platform/network/graph.h"
#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"

namespace kovu::sa {

/// The shapes of a network's streets by edge, for cutting lines out of them. They are read on the thread that serves
/// the network, each street once: one by one as their edges are first reached, or all in one pass over each source
/// when most of them will be. Once read, any number of threads may cut lines out of them.
class StreetShapes {
 public:
  StreetShapes(const NetworkDataset& network, const Graph& graph);

  /// Reads the streets of these edges that have not been read yet. Throws E_UNEXPECTED for a source that the network
  /// does not have.
  void Read(std::span<const EdgeIndex> edges);
  /// Reads every street of the network, unless `go_on` answers false on being asked now and then; the streets read
  /// until then stay read.
  void ReadAll(const std::function<bool()>& go_on = {});
  bool AllRead() const { return all_read_; }

  /// The shape of the edge's street, once read; null where the feature is gone or has no shape.
  const Geometry* Of(EdgeIndex edge) const { return of_edge_[edge].get(); }
  bool IsRead(EdgeIndex edge) const { return read_[edge] != 0; }

 private:
  /// The edges of one feature lie side by side, sorted by source, object ID and position.
  void Keep(EdgeIndex edge, const Ref<Geometry>& shape);
  Ref<Table> SourceTable(int32_t source) const;
  RandomAccessCursor& Features(int32_t source);

  const NetworkDataset& network_;
  const Graph& graph_;
  std::vector<Ref<Geometry>> of_edge_;
  std::vector<uint8_t> read_;
  /// The sources that streets were looked up in, by ID.
  std::map<int32_t, RandomAccessCursor> sources_;
  bool all_read_ = false;
};

}  // namespace kovu::sa
