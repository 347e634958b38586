#pragma once

#include "travexor/search/engine/search_run.h"

namespace kovu::astar {

/// The first stage of a hierarchical run. It opens the minor roads around each barrier to the later stages, which would
/// otherwise miss the detour. It takes the restrictions off the forward star while it runs.
void BarrierSearch(SearchRun& run);

}  // namespace kovu::astar
