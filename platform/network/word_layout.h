#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/network/errors.h"

// The layout of the files that a network maps: numbers and arrays, each array behind its count, every piece padded to
// whole 64-bit words so that the next one starts aligned, and a checksum over the words. The graph file and the
// hierarchy file are both written so.
namespace kovu {

inline constexpr size_t kFileWord = sizeof(uint64_t);

inline size_t PaddedToWords(size_t size) { return (size + kFileWord - 1) / kFileWord * kFileWord; }

/// Over the whole words of `bytes`. Independent lanes keep it at the speed of memory, and each step is one-to-one, so
/// a changed word always shows.
uint64_t WordChecksum(std::span<const std::byte> bytes);

class WordWriter {
 public:
  explicit WordWriter(std::vector<std::byte>& bytes) : bytes_(bytes) {}

  template <typename T>
  void Number(T value) {
    Append(&value, sizeof value);
  }

  template <typename T>
  void Array(std::span<const T> values) {
    Number(uint64_t{values.size()});
    Append(values.data(), values.size_bytes());
  }
  template <typename T>
  void Array(const std::vector<T>& values) {
    Array(std::span<const T>(values));
  }

 private:
  void Append(const void* data, size_t size) {
    const size_t offset = bytes_.size();
    bytes_.resize(offset + PaddedToWords(size));
    if (size > 0) std::memcpy(bytes_.data() + offset, data, size);
  }

  std::vector<std::byte>& bytes_;
};

/// Reads what a WordWriter wrote, in the same order. Whatever would leave the bytes throws kGraphFileDamaged with
/// `damaged` as its sentence; arrays are not copied.
class WordReader {
 public:
  WordReader(std::span<const std::byte> bytes, std::wstring_view damaged) : rest_(bytes), damaged_(damaged) {}

  template <typename T>
  void Number(T& value) {
    std::memcpy(&value, Take(sizeof value), sizeof value);
  }

  template <typename T>
  void Array(std::span<const T>& values) {
    const size_t count = ReadCount(sizeof(T));
    values = {reinterpret_cast<const T*>(Take(count * sizeof(T))), count};
  }

  /// A count of things that take at least `least_size_of_one` bytes each of what is left.
  size_t ReadCount(size_t least_size_of_one) {
    uint64_t count = 0;
    Number(count);
    // Every index must stay below the one that stands for none.
    Expect(count < std::numeric_limits<uint32_t>::max() && count <= rest_.size() / least_size_of_one);
    return count;
  }

  bool AtEnd() const { return rest_.empty(); }

  void Expect(bool condition) const {
    if (!condition) throw HrException(kGraphFileDamaged, damaged_);
  }

 private:
  const std::byte* Take(size_t size) {
    Expect(PaddedToWords(size) <= rest_.size());
    const std::byte* start = rest_.data();
    rest_ = rest_.subspan(PaddedToWords(size));
    return start;
  }

  std::span<const std::byte> rest_;
  std::wstring_view damaged_;
};

}  // namespace kovu
