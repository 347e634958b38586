/*
 * Small requests go to malloc; from 4 MB up, memory is aligned to 2 MB so that the kernel can back
 * it with huge pages.
 */
#include "engines/search/unset_vector.h"

#include <sys/mman.h>

#include <cstdlib>

namespace kovu::rz {
namespace {

constexpr size_t large_page = size_t{2} << 20;

}  // namespace

void* allocate_large(size_t bytes) {
  if (bytes < 2 * large_page) {
    void* memory = std::malloc(bytes);
    if (!memory && bytes > 0) throw std::bad_alloc();
    return memory;
  }
  // Rounded up to whole large pages: 5 MB takes 6.
  const size_t rounded = (bytes + large_page - 1) / large_page * large_page;
  void* memory = std::aligned_alloc(large_page, rounded);
  if (!memory) throw std::bad_alloc();
  madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; without it the pages are small
  return memory;
}

void free_large(void* memory, size_t) { std::free(memory); }

}  // namespace kovu::rz
