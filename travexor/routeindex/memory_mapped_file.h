#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "travexor/routeindex/index_error.h"

namespace kovu::RouteIndex {

/// One byte range of one file, mapped read-only. Every index file is read through it. The range is checked against
/// the file's size before it is mapped, since a view past the end maps and then faults on the first read.
class Memory_mapped_file {
 public:
  Memory_mapped_file() = default;
  Memory_mapped_file(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
    open(path, offset, length);
  }
  Memory_mapped_file(const Memory_mapped_file&) = delete;
  Memory_mapped_file& operator=(const Memory_mapped_file&) = delete;
  Memory_mapped_file(Memory_mapped_file&& other) noexcept { *this = std::move(other); }
  Memory_mapped_file& operator=(Memory_mapped_file&& other) noexcept {
    if (this != &other) {
      close();
      std::swap(descriptor_, other.descriptor_);
      std::swap(view_, other.view_);
      std::swap(view_size_, other.view_size_);
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
    }
    return *this;
  }
  ~Memory_mapped_file() { close(); }

  /// Bytes [offset, offset + length) of the file; a length of 0 runs to the end of the file and may start there.
  const std::byte* open(const std::filesystem::path& path, uint64_t offset, uint64_t length);
  const std::byte* reopen(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
    close();
    return open(path, offset, length);
  }
  void close();

  bool is_open() const { return data_ != nullptr; }
  const std::byte* data() const { return data_; }
  /// The length of the range, the end of the file worked out for a length of 0.
  uint64_t size() const { return size_; }

  /// What a view's file offset must be a multiple of.
  static uint64_t Granularity();

 private:
  /// Leaves the file open.
  void Map(const std::filesystem::path& path, uint64_t offset, uint64_t length);

  int descriptor_ = -1;
  void* view_ = nullptr;
  size_t view_size_ = 0;
  const std::byte* data_ = nullptr;
  uint64_t size_ = 0;
};

/// A little-endian value at any address; index files are not aligned.
template <typename T>
T ReadUnaligned(const std::byte* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

/// An array of an index file, used in place. Reads copy the element out, so any number of threads may read at once.
template <typename T>
class MappedArray {
 public:
  void Map(const std::filesystem::path& path, uint64_t offset, uint64_t count) {
    file_.close();
    count_ = count;
    if (count > 0) file_.open(path, offset, count * sizeof(T));
  }
  void close() {
    file_.close();
    count_ = 0;
  }

  uint64_t size() const { return count_; }
  /// The caller keeps the index below size().
  T operator[](uint64_t index) const { return ReadUnaligned<T>(file_.data() + index * sizeof(T)); }
  /// The element, or a fault with the text.
  T At(uint64_t index, const char* text) const {
    Require(index < count_, text);
    return (*this)[index];
  }
  const std::byte* bytes() const { return file_.data(); }

 private:
  Memory_mapped_file file_;
  uint64_t count_ = 0;
};

}  // namespace kovu::RouteIndex
