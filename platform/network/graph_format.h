#pragma once

// The format of the graph file: a header, then the arrays in a fixed order, each with its length and padded to eight
// bytes. Numbers are little-endian, as in memory.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/network/graph.h"

namespace kovu {

std::vector<std::byte> EncodeGraph(const GraphArrays& arrays);
/// Writes the header that fits what follows it. Bytes too few for a header stay as they are.
void SealGraph(std::span<std::byte> bytes);

/// The result points into `bytes`, which must be aligned to eight. Throws kGraphFileDamaged unless the checksum fits
/// and every index is in range.
GraphArrays DecodeGraph(std::span<const std::byte> bytes);

}  // namespace kovu
