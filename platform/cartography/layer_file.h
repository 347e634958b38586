#pragma once

// A layer file holds one layer as its stream, with the paths of its data relative to the file.
//
// The file is a gzip stream of a signature line, the 32-bit document version and the layer's record.

#include <filesystem>

#include "platform/cartography/layer.h"
#include "platform/framework/document_version.h"

namespace kovu::carto {

/// Replaces the file in one step, or throws and leaves it alone, as when that version cannot hold the layer or is
/// newer than this release.
void WriteLayerFile(Layer& layer, const std::filesystem::path& file, DocumentVersion version = kCurrentDocumentVersion);

/// Throws, naming the file, when that is damaged or was written by a newer release. A layer whose data is gone opens,
/// but is not valid.
Ref<Layer> OpenLayerFile(const std::filesystem::path& file);

}  // namespace kovu::carto
