#pragma once

// The two blocks of the summary log, without their headings.

#include <string>

#include "travexor/search/engine/search_network.h"
#include "travexor/search/search_statistics.h"

namespace kovu::astar {

std::string SettingsText(const SearchNetwork& network, const MultiAStarSettings& settings,
                         const MultiAStarEnvironment& environment);
std::string StatisticsText(const SearchStatistics& statistics);

}  // namespace kovu::astar
