#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "engines/polygons/edge_cells.h"
#include "engines/polygons/ground_frame.h"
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
  /// Reads the streets that may not run straight between their junctions, before any thread asks `BentOf`: those of
  /// the edges that, at either end, do not set out toward the other junction. `radians_per_unit` is the network's, 0
  /// where it is projected; the edges are looked at on up to `threads` threads. A street whose both ends point at each
  /// other, however it runs between them, is taken as straight.
  void ReadBent(double radians_per_unit, int threads);

  /// The shape of the edge's street, once read; null where the feature is gone or has no shape.
  const Geometry* Of(EdgeIndex edge) const { return of_edge_[edge].get(); }
  bool IsRead(EdgeIndex edge) const { return read_[edge] != 0; }
  /// The shape of a source's feature where `ReadBent` read it; null for the others. Any number of threads may ask
  /// while the streets are read further.
  const Geometry* BentOf(int32_t source, int64_t oid) const;

 private:
  /// The edges of one feature lie side by side, sorted by source, object ID and position.
  void Keep(EdgeIndex edge, const Ref<Geometry>& shape);
  Ref<Table> SourceTable(int32_t source) const;
  RandomAccessCursor& Features(int32_t source);

  const NetworkDataset& network_;
  const Graph& graph_;
  std::vector<Ref<Geometry>> of_edge_;
  std::vector<uint8_t> read_;
  /// 1 where `ReadBent` read the edge's street, which is kept from then on.
  std::vector<uint8_t> bent_;
  /// Whether `bent_` marks any edge: where none is bent, no part need look its street up.
  bool any_bent_ = false;
  /// The sources that streets were looked up in, by ID.
  std::map<int32_t, RandomAccessCursor> sources_;
  bool all_read_ = false;
};

/// The cells of reached parts where their streets run, on a grid laid for a solve on a network without a stored
/// index: those of the stretch of the street between the part's positions, as an index on that grid would give them.
/// Where `ReadBent` took a street as straight, the cells run straight between the part's ends. The grid and the
/// records lie in a ground frame, into which the streets are taken. One thread at a time.
class StreetCells : public EdgeCells {
 public:
  StreetCells(const StreetShapes& streets, const CellGrid& grid, GroundFrame frame = {})
      : streets_(streets), grid_(grid), frame_(frame) {}

  void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                 std::vector<int64_t>& cells) const override;
  Envelope PartExtent(const ServiceAreaLineRecord& record) const override;
  const CellGrid& Grid() const { return grid_; }
  bool ReadableAtOnce() const override { return false; }

 private:
  /// The stretch of the part's street, in the frame; false where it is taken as straight.
  bool Stretch(const ServiceAreaLineRecord& record) const;

  const StreetShapes& streets_;
  CellGrid grid_;
  GroundFrame frame_;
  mutable std::vector<Vertex> stretch_;
};

}  // namespace kovu::sa
