#pragma once

#include <filesystem>
#include <string_view>

namespace kovu::bench {

/// New York's GeoPackage, unpacked into the build folder on first use. Not to be changed.
std::filesystem::path NewYorkFile();
/// A fresh database `name`.lms in the build folder that holds a copy of it.
std::filesystem::path NewYorkCopy(std::string_view name);
std::filesystem::path NewYorkTemplate();

}  // namespace kovu::bench
