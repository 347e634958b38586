#pragma once

// The kernel's own header names MADV_COLLAPSE where the C library's does not yet.
#include <linux/mman.h>
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>

// Memory that only comes into being where it is touched, so that a short search pays nothing for the size of the
// network. Its pages are made huge where the system allows (`take_huge_pages`), because a long search would else spend
// half its time on faults.

namespace kovu::rz {

template <class T>
struct Lazy_page_allocator {
  using value_type = T;

  /// All zeros.
  static T* allocate(size_t count) {
    void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }
  static void deallocate(T* items, size_t count) { munmap(items, count * sizeof(T)); }

  bool operator==(const Lazy_page_allocator&) const = default;
};

/// When the memory of a search takes huge pages.
enum class Huge_pages {
  /// From the start: for a search object kept for many runs, which comes to touch most of its memory.
  at_once,
  /// Once a search grows long: for one made for a single run. A huge page that the system has not handed out for a
  /// while can take milliseconds to come, as long as such a search takes in all; small pages come at once.
  once_long,
};

/// What becomes of the pages that memory has already touched when it takes huge pages.
enum class Touched_pages {
  /// They stay as they are: for memory that nothing has touched yet.
  stay,
  /// They are made huge as well where the system can, which costs a copy.
  collapse,
};

/// Has memory that `Lazy_page_allocator` gave come in huge pages where it is first touched from now on, and what it
/// touched already as `touched` says. Both are only advice: memory stays as it is where the system does not take it,
/// and a system too old to collapse pages, or headers too old to name it, leaves the touched pages small.
inline void take_huge_pages(void* pages, size_t bytes, Touched_pages touched) {
  madvise(pages, bytes, MADV_HUGEPAGE);
#ifdef MADV_COLLAPSE
  if (touched == Touched_pages::collapse) madvise(pages, bytes, MADV_COLLAPSE);
#endif
}

template <class T>
class Zeroed_array {
  static_assert(std::is_trivial_v<T>);

 public:
  explicit Zeroed_array(size_t size) : size_(size + 1), items_(Lazy_page_allocator<T>::allocate(size_)) {}
  Zeroed_array(const Zeroed_array&) = delete;
  ~Zeroed_array() { Lazy_page_allocator<T>::deallocate(items_, size_); }

  void take_huge_pages(Touched_pages touched) { rz::take_huge_pages(items_, size_ * sizeof(T), touched); }

  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }

 private:
  size_t size_;  // never 0, which cannot be mapped
  T* items_;
};

}  // namespace kovu::rz
