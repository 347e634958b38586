#include "tests/fuzz/fuzzer/coverage.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kovu::fuzz {
namespace {

// Steps from one block of code to the next, by a hash of both addresses.
std::array<uint8_t, 1 << 16> counts;
std::array<uint8_t, counts.size()> magnitudes_seen;
uint16_t previous_block;

}  // namespace

// g++ calls this in every block under -fsanitize-coverage=trace-pc.
extern "C" void __sanitizer_cov_trace_pc() {
  const uint16_t block = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) * 0x9E3779B97F4A7C15 >> 48;
  uint8_t& count = counts[block ^ previous_block];
  count += count < UINT8_MAX;
  previous_block = block >> 1;
}

bool FoundNewCoverage() {
  uint8_t news = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    const uint8_t magnitude = std::bit_floor(counts[i]);
    news |= magnitude & ~magnitudes_seen[i];
    magnitudes_seen[i] |= magnitude;
    counts[i] = 0;
  }
  return news != 0;
}

}  // namespace kovu::fuzz
