#pragma once

#include <string>
#include <vector>

// The rows of a solved route's traversal result, which directions read back as the route's elements.
namespace kovu::fuzz {

/// The traversals that a route solve wrote for routes over a corner and along a street.
std::vector<std::string> TraversalSeeds();
/// Puts the input's rows in the traversal result of a solved route, in place of those that the solve wrote, and
/// describes the route.
void ReadTraversal(const std::string& input);

}  // namespace kovu::fuzz
