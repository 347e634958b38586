#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framework/amount.h"
#include "travexor/routeindex/barrier_view.h"

namespace kovu::RouteIndex {

/// The least cost from one location to another over the index, and on request its path in index edges: a forward
/// search from the origin and a backward one from the destination both climb the hierarchy, and the best place where
/// they meet is the answer. One object answers any number of queries, each from a clean state, on one thread.
class RouteIndexSearchSpace {
 public:
  RouteIndexSearchSpace(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map);
  ~RouteIndexSearchSpace();

  /// kImpassable when the destination cannot be reached or the search was cancelled. With `path`, the index edges of
  /// the route in travel order, unpacked into edges of the network.
  ImpedanceUnits Query(const IndexLocation& origin, const IndexLocation& destination, uint32_t weight,
                       std::vector<uint32_t>* path = nullptr);

  /// Entries settled by both searches of all queries so far.
  uint64_t SettledCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kovu::RouteIndex
