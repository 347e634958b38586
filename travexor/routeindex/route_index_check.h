#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "travexor/routeindex/travel_mode_match.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::RouteIndex {

/// Whether a classic solve may search a network's route index, and why not.
struct RouteIndexUse {
  int32_t slot = -1;                    ///< Of the opened index, or -1.
  std::vector<uint32_t> weight_ids;     ///< Of the matching travel mode; empty when the index cannot be used.
  std::vector<uint32_t> attribute_ids;  ///< The network attribute of each weight.
  std::vector<std::wstring> messages;   ///< Why not, when asked to say so.

  bool usable() const { return !weight_ids.empty(); }
};

/// The index fits when its folder exists, the network is built, the index opens, it was written by the network's
/// current build and one of its travel modes matches the solve's settings. With `explain`, the reasons it does not
/// fit are given as messages.
RouteIndexUse CheckRouteIndexUsable(const NetworkDataset& network, const SolverTravelSettings& settings, bool explain);

}  // namespace kovu::RouteIndex
