#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/route_index/index_fixture.h"

// The route index as the solves read it: all of its files in one input, opened and then searched every way.
namespace kovu::fuzz {

/// The index that a small town's network build wrote, and the hand-written one with every kind of element.
std::vector<std::string> RouteIndexSeeds();
/// Writes the input's files as an index, opens it, and runs every search over it from places of the town.
void ReadRouteIndex(const std::string& input);

/// One input from a set of files: each file, in the order of the extensions, as its length in four bytes and then its
/// bytes.
std::string PackIndexFiles(const test::IndexFileSet& files);
/// The files of an input. Where the input ends before a file's length that file and those after it are missing; a
/// length past the end takes what is left.
test::IndexFileSet UnpackIndexFiles(std::string_view input);

}  // namespace kovu::fuzz
