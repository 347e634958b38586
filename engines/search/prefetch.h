#pragma once

#include <algorithm>
#include <cstddef>

// The arrays of the hierarchy are read in runs of a few cache lines each, scattered over hundreds of megabytes: too
// short for the processor to foresee, so the searches ask for the lines of the runs ahead of them.

namespace kovu::rz {

inline constexpr size_t cache_line = 64;

/// Asks for the cache line that holds `at`, to be read soon. The compiler takes a function or a loop that does nothing
/// but prefetch for one that does nothing, and drops the calls to it and the loop; the empty asm keeps them.
inline void prefetch(const void* at) {
  __builtin_prefetch(at);
  asm volatile("" : : "r"(at));
}

/// Asks for every cache line of `count` values from `first` on, to be read soon.
template <class Value>
inline void prefetch_lines(const Value* first, size_t count) {
  if (count == 0) return;
  constexpr size_t per_line = cache_line / sizeof(Value);
  // One more than the count fills, since the first need not start a line.
  for (size_t at = 0; at < count + per_line; at += per_line) prefetch(first + std::min(at, count - 1));
}

}  // namespace kovu::rz
