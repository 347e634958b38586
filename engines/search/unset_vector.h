#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kovu::rz {

/// Large arrays in pages of 2 MB where the system allows: searches that jump about in them then miss the processor's
/// page tables far less often.
void* allocate_large(size_t bytes);
void free_large(void* memory, size_t bytes);

/// Leaves the values of a vector unset when it grows, for arrays that are written in full right after, by several
/// threads: each of them then also touches its own pages first. Large ones lie in large pages.
template <class T>
struct Unset_allocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = Unset_allocator<U>;
  };
  Unset_allocator() = default;
  template <class U>
  Unset_allocator(const Unset_allocator<U>&) {}
  T* allocate(size_t count) { return static_cast<T*>(allocate_large(count * sizeof(T))); }
  void deallocate(T* memory, size_t count) { free_large(memory, count * sizeof(T)); }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  }
};
template <class T>
using Unset_vector = std::vector<T, Unset_allocator<T>>;

}  // namespace kovu::rz
