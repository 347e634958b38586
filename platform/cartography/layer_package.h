#pragma once

// A layer package is one file with layers and a copy of the tables that they show. The networks that they work on are
// not copied; they stay where they are, and are kept by their paths from the package's folder and by their full paths.
//
// The file is a gzip stream of a signature line, the layers' definitions as one line of JSON, and a GeoPackage.

#include <filesystem>
#include <vector>

#include "platform/cartography/layer.h"

namespace kovu::carto {

/// Replaces the file in one step, or throws and leaves it alone.
void WriteLayerPackage(const std::vector<Ref<Layer>>& layers, const std::filesystem::path& file);

/// Unpacks the data into a folder, which is created if need be and must not hold another package's, and gives the
/// layers that show it. Throws, naming the file and leaving no data behind, when that is damaged.
std::vector<Ref<Layer>> OpenLayerPackage(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace kovu::carto
