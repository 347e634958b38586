#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kovu {

/// A cell of the index's raster: column, row.
using ChainCell = std::pair<uint32_t, uint32_t>;

/// The cells that a feature's line passes through, as a service-area index stores them: the first cell as two
/// variable-length integers, then a byte for each step, or for a step and a straight run after it (with a count byte
/// when the run is long). A step of more than one cell keeps only its direction: the decoder moves one cell per step.
std::vector<uint8_t> EncodeCellChain(std::span<const ChainCell> cells);

/// The chain that `EncodeCellChain` wrote. Throws `std::invalid_argument` for bytes that end inside a cell or a group,
/// that hold a lead byte no encoder writes, or that step off the raster.
std::vector<ChainCell> DecodeCellChain(std::span<const uint8_t> bytes);

/// The first and last column and row that a chain's cells reach.
struct ChainBounds {
  uint32_t min_column = 0, max_column = 0, min_row = 0, max_row = 0;
};
/// Those of the chain that `DecodeCellChain` would give, without keeping its cells; none for no bytes. Throws as it
/// does.
std::optional<ChainBounds> DecodeCellChainBounds(std::span<const uint8_t> bytes);

/// Seven bits a byte, lowest first; the top bit says that more follow.
void AppendVarUInt(uint32_t value, std::vector<uint8_t>& bytes);
/// Advances `at` past the integer.
uint32_t ReadVarUInt(std::span<const uint8_t> bytes, size_t& at);

}  // namespace kovu
