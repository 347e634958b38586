#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/network/graph.h"

namespace kovu {

class TrackCancel;

/// The states of a search on the graph, as the hierarchy is built over them: each lies on one arc, and steps join them.
struct StateSteps {
  std::span<const Arc> arc;              ///< By state.
  std::span<const uint32_t> first_step;  ///< Into step_to; one more entry than there are states.
  std::span<const uint32_t> step_to;
};

/// How many threads order parts side by side. The order is the same whatever these say.
struct DissectionThreads {
  int most = 8;
  /// Parts of at least this many junctions are ordered on threads of their own, while there are threads left.
  size_t junctions_of_a_thread = 20000;
  /// Parts of at least this many junctions try their directions of cut side by side.
  size_t junctions_of_side_by_side_cuts = 60000;
};

/// A nested-dissection order of the states, lowest first: the rank of each state.
///
/// Parts of the street network are cut by the fewest states of whole streets, found as the least cut between the first
/// and the last fifth of the part's junctions along one of several directions (inertial flow). The states of the cut
/// streets, both directions and the turns pending on them together, rank above both sides, which are ordered alike;
/// parts of a few streets are ordered by METIS. The order depends on the graph alone. Throws E_ABORT once
/// `track_cancel` asks it to stop.
std::vector<uint32_t> StreetDissectionRanks(const Graph& graph, const StateSteps& states,
                                            const DissectionThreads& threads = {}, TrackCancel* track_cancel = nullptr);

}  // namespace kovu
