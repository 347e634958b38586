#include "travexor/routeindex/memory_mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kovu::RouteIndex {

uint64_t Memory_mapped_file::Granularity() {
  static const uint64_t granularity = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return granularity;
}

const std::byte* Memory_mapped_file::open(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
  Require(!is_open(), "Memory_mapped_file::open(): is already mapped to another file");
  // A refused range leaves the file closed: a constructor that throws runs no destructor, and a process that runs on
  // tries a damaged index again on each solve.
  try {
    Map(path, offset, length);
  } catch (...) {
    close();
    throw;
  }
  // The view stays without the file. A process keeps every index that it opened, with a view of each of its arrays,
  // and would otherwise run out of descriptors.
  ::close(std::exchange(descriptor_, -1));
  return data_;
}

void Memory_mapped_file::Map(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
  const uint64_t remainder = offset % Granularity();
  // Without O_NONBLOCK a named pipe in the index's place would hold the open, and the solve, until something wrote
  // to it; what is not a plain file is refused below.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  Require(descriptor_ >= 0, "Memory_mapped_file::open(): cannot open file");
  struct stat status {};
  Require(fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode),
          "Memory_mapped_file::open(): cannot create file mapping");
  const auto file_size = static_cast<uint64_t>(status.st_size);
  const char* const cannot_map = "Memory_mapped_file::open(): cannot map view of file";
  Require(offset <= file_size, cannot_map);
  if (length == 0) length = file_size - offset;
  Require(length <= file_size - offset, cannot_map);
  size_ = length;
  if (length == 0) {
    // Nothing to map; the range is empty and is never read.
    static const std::byte kEmpty{};
    data_ = &kEmpty;
    return;
  }
  view_size_ = static_cast<size_t>(remainder + length);
  void* view = mmap(nullptr, view_size_, PROT_READ, MAP_SHARED, descriptor_, static_cast<off_t>(offset - remainder));
  Require(view != MAP_FAILED, cannot_map);
  view_ = view;
  data_ = static_cast<const std::byte*>(view_) + remainder;
}

void Memory_mapped_file::close() {
  if (view_ != nullptr) munmap(view_, view_size_);
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  view_ = nullptr;
  view_size_ = 0;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kovu::RouteIndex
