#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "travexor/routeindex/barrier_table.h"
#include "travexor/routeindex/network_helper.h"
#include "travexor/routeindex/route_index_files.h"

namespace kovu::RouteIndex {

/// Works out again the index costs that a solve's barriers change: from the barred edges and junctions up the
/// hierarchy in rank order, every shortcut whose stored cost ran through a changed element is recomputed from the
/// elements below it. Its only product is the costs in the barrier table that Run is given. One customizer serves one
/// Run of one solve.
class RouteIndexCustomizer {
 public:
  RouteIndexCustomizer(const RouteIndexFiles& index, const Memory_mapped_id_map& id_map,
                       const RI_network_helper& helper);
  ~RouteIndexCustomizer();

  /// Side 1 files an edge barrier, any other a junction barrier.
  void AddBarrier(uint32_t side, const RouteIndexBarrier& barrier);

  /// Clears the table's costs and fills them for the barriers added, for at most the first three weight ids, the
  /// impedance first. Returns early, with the costs stored so far, when the solve is cancelled.
  void Run(std::span<const uint32_t> weightIds, RouteIndexBarrierTable& table);

  /// Elements whose costs were worked out again in the last Run.
  uint64_t RecomputedCount() const;

 private:
  struct State;
  const RouteIndexFiles& index_;
  const Memory_mapped_id_map& id_map_;
  const RI_network_helper& helper_;
  std::vector<RouteIndexBarrier> junction_barriers_;
  std::vector<RouteIndexBarrier> edge_barriers_;
  uint64_t recomputed_ = 0;
};

}  // namespace kovu::RouteIndex
