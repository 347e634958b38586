#pragma once

#include <string>

#include "travexor/search/search_statistics.h"

namespace kovu::astar {

/// A run's statistics as one record of a solver's performance metrics.
std::wstring MetricsText(const SearchStatistics& statistics, bool can_skip_implicit_turns);

}  // namespace kovu::astar
