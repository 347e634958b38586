#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>

namespace kovu::rz {

/// An array of zeros whose pages only come into being when they are touched, so that a short search pays nothing for
/// the size of the network.
template <class T>
class Zeroed_array {
  static_assert(std::is_trivial_v<T>);

 public:
  explicit Zeroed_array(size_t size) : bytes_((size + 1) * sizeof(T)) {
    void* pages = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    items_ = static_cast<T*>(pages);
  }
  Zeroed_array(const Zeroed_array&) = delete;
  ~Zeroed_array() { munmap(items_, bytes_); }

  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }

 private:
  size_t bytes_;
  T* items_;
};

}  // namespace kovu::rz
