#pragma once

#include <string>
#include <vector>

// Where the network's locations come from outside: the ranges that a table's row holds, and the server's locate
// requests.
namespace kovu::fuzz {

/// Ranges of junctions, whole edges and parts of edges, and ranges that are located and cover nothing, each as
/// Base64 text and as bytes.
std::vector<std::string> LocationRangesSeeds();
/// Reads the input as a row's value of location ranges: as bytes after a first zero byte, else as text, which is
/// Base64. What it loads must hold through being saved and loaded again.
void ReadLocationRanges(const std::string& input);

/// Requests that give points as coordinates and as features with fields, barriers of each kind, a travel mode,
/// locate settings, source fields and an output coordinate system.
std::vector<std::string> RestLocateSeeds();
/// Answers the input as the body of a locate request on a service whose one network dataset layer is a small town.
void ReadRestLocate(const std::string& input);

}  // namespace kovu::fuzz
