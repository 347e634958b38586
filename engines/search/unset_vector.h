#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kovu::rz {

/// Leaves the values of a vector unset when it grows, for arrays that are written in full right after, by several
/// threads: each of them then also touches its own pages first.
template <class T>
struct Unset_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unset_allocator<U>;
  };
  Unset_allocator() = default;
  template <class U>
  Unset_allocator(const Unset_allocator<U>&) {}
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
