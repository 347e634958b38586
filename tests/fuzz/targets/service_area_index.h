#pragma once

#include <string>
#include <vector>

// The rows of a stored service-area index, as a project's file holds them: each feature's row with its shape and its
// chains of cells on the two grids.
namespace kovu::fuzz {

/// The rows that a rebuild of a small town's index wrote.
std::vector<std::string> ServiceAreaIndexSeeds();
/// Puts the input's rows in the town's index table, in place of those that the rebuild wrote, and reads the chains of
/// every street from them each way that a service area does: by row and by area, on both grids, feature by feature
/// and all at once.
void ReadServiceAreaIndex(const std::string& input);

}  // namespace kovu::fuzz
