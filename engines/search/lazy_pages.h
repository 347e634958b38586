#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>

// Memory that only comes into being where it is touched, so that a short search pays nothing for the size of the
// network. The pages are huge where the system allows, because a long search would else spend half its time on faults.

namespace kovu::rz {

template <class T>
struct Lazy_page_allocator {
  using value_type = T;

  /// All zeros.
  static T* allocate(size_t count) {
    void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    madvise(pages, count * sizeof(T), MADV_HUGEPAGE);
    return static_cast<T*>(pages);
  }
  static void deallocate(T* items, size_t count) { munmap(items, count * sizeof(T)); }

  bool operator==(const Lazy_page_allocator&) const = default;
};

template <class T>
class Zeroed_array {
  static_assert(std::is_trivial_v<T>);

 public:
  explicit Zeroed_array(size_t size) : size_(size + 1), items_(Lazy_page_allocator<T>::allocate(size_)) {}
  Zeroed_array(const Zeroed_array&) = delete;
  ~Zeroed_array() { Lazy_page_allocator<T>::deallocate(items_, size_); }

  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }

 private:
  size_t size_;  // never 0, which cannot be mapped
  T* items_;
};

}  // namespace kovu::rz
