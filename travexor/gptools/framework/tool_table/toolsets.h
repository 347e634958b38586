#pragma once

#include <span>

#include "platform/geoprocessing/factories.h"

// The rows of the tool table, one file for each toolset: the name, title, summary, toolset, class and help number of
// each tool.

namespace kovu {

std::span<const gp::GPName> AnalysisTools();
std::span<const gp::GPName> TurnFeatureClassTools();
std::span<const gp::GPName> NetworkDatasetTools();
std::span<const gp::GPName> ServerTools();

}  // namespace kovu
