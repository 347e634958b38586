#pragma once

// Replaces the global operator new of the test program whose one file includes this, so that a test can make a single
// allocation fail. Programs built with a sanitizer keep the sanitizer's own, and there KOVU_FAILS_ALLOCATIONS is not
// defined.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KOVU_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KOVU_SANITIZED 1
#endif
#endif

#ifndef KOVU_SANITIZED
#define KOVU_FAILS_ALLOCATIONS 1

namespace kovu::test {
/// An allocation of exactly this many bytes fails, once; 0 for none.
inline std::atomic<size_t> fail_allocation_of{0};
/// How many allocations of that size succeed before the one that fails.
inline std::atomic<int> allocations_before_failure{0};
/// The only thread whose allocations count; where it is not set, every thread's do.
inline std::atomic<std::thread::id> failing_thread{};

inline bool FailsNow(size_t size) {
  if (size == 0 || size != fail_allocation_of.load()) return false;
  const std::thread::id thread = failing_thread.load();
  if (thread != std::thread::id() && thread != std::this_thread::get_id()) return false;
  if (allocations_before_failure.fetch_sub(1) > 0) return false;
  size_t armed = size;
  return fail_allocation_of.compare_exchange_strong(armed, 0);
}
}  // namespace kovu::test

void* operator new(size_t size) {
  if (kovu::test::FailsNow(size)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#endif
