/*
 * Computes the checksum by spreading the words over eight lanes, then folding the leftover words
 * and the lanes into one sum.
 */
#include "platform/network/word_layout.h"

#include <array>
#include <bit>

namespace kovu {

static_assert(std::endian::native == std::endian::little);

uint64_t WordChecksum(std::span<const std::byte> bytes) {
  constexpr size_t kLanes = 8;
  const auto mix = [](uint64_t state, uint64_t word) { return std::rotl(state ^ word, 29) * 0x9E3779B97F4A7C15; };
  const std::span words(reinterpret_cast<const uint64_t*>(bytes.data()), bytes.size() / kFileWord);
  std::array<uint64_t, kLanes> lanes{};
  size_t i = 0;
  for (; i + kLanes <= words.size(); i += kLanes) {
#pragma GCC unroll 8
    for (size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = mix(lanes[lane], words[i + lane]);
  }
  // For 80 bytes the sum starts at 80, takes in words 8 and 9, and then the lanes, which hold
  // words 0 to 7.
  uint64_t sum = bytes.size();
  for (; i < words.size(); ++i) sum = mix(sum, words[i]);
  for (const uint64_t lane : lanes) sum = mix(sum, lane);
  return sum;
}

}  // namespace kovu
