#pragma once

#include <string>
#include <vector>

// A stored service-area index as a project's file holds it: the metadata that places its grids, and each feature's row
// with its shape and its chains of cells on the two grids.
namespace kovu::fuzz {

/// The grids and rows that a rebuild of a small town's index wrote.
std::vector<std::string> ServiceAreaIndexSeeds();
/// Keeps the input's grid sizes and area as the town's metadata and puts its rows in the town's index table, in place
/// of those that the rebuild wrote, and reads the chains of every street from them each way that a service area does:
/// by row and by area, on both grids, feature by feature and all at once.
void ReadServiceAreaIndex(const std::string& input);

}  // namespace kovu::fuzz
