#pragma once

#include "travexor/search/engine/destination_set.h"
#include "travexor/search/engine/found_origins.h"
#include "travexor/search/engine/pair_table.h"

namespace kovu::astar {

/// The last stage, and all there is to an exact run: searches from the origins and delivers their rows. Origins at one
/// place share a search, and those spread over one edge share one for each side.
///
/// `found_origins` is null unless the run has them, and `pairs` unless it keeps paths.
void SearchFromOrigins(SearchRun& run, const DestinationSet& destinations, const FoundOrigins* found_origins,
                       PairTable* pairs);

}  // namespace kovu::astar
