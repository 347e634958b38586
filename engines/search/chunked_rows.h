#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

#include "engines/search/unset_vector.h"

namespace kovu::rz {

/// Rows of values, the same number in each, kept in chunks of a fixed number of rows. A copy shares every chunk with
/// its source, and copies a chunk only when it takes it for its own to write: a metric customized again under a few
/// barriers then copies the few chunks that it changes instead of the whole array.
///
/// A chunk that is not its own is never written. Once copied, neither the source nor the copy owns a chunk that they
/// share, so whichever writes it first copies it. An array made with its size lies in one block of its own, which
/// writers that go over all of it can take whole. Copies of one array may be made on several threads at once.
template <class T>
class Chunked_rows {
 public:
  static constexpr unsigned chunk_bits = 14;
  static constexpr size_t rows_per_chunk = size_t{1} << chunk_bits;

  Chunked_rows() = default;
  /// Shares every chunk, which neither then owns.
  Chunked_rows(const Chunked_rows& other)
      : rows_(other.rows_),
        width_(other.width_),
        chunks_(other.chunks_),
        owned_(flags(chunks_.size(), false)),
        blocks_(other.blocks_) {
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) other.owned_[chunk].store(false, std::memory_order_relaxed);
  }
  Chunked_rows& operator=(const Chunked_rows& other) {
    if (this != &other) *this = Chunked_rows(other);
    return *this;
  }
  Chunked_rows(Chunked_rows&&) noexcept = default;
  Chunked_rows& operator=(Chunked_rows&&) noexcept = default;
  /// `rows` rows of `width` values each, unset.
  Chunked_rows(size_t rows, size_t width) : rows_(rows), width_(width) {
    if (rows == 0 || width == 0) return;
    auto block = std::make_shared<Unset_vector<T>>(rows * width);
    for (size_t first = 0; first < rows; first += rows_per_chunk) chunks_.push_back(block->data() + first * width);
    owned_ = flags(chunks_.size(), true);
    blocks_.push_back(std::move(block));
  }

  bool empty() const { return chunks_.empty(); }
  size_t width() const { return width_; }

  const T* row(size_t index) const { return chunks_[index >> chunk_bits] + (index & (rows_per_chunk - 1)) * width_; }
  const T& operator[](size_t index) const { return *row(index); }
  /// A row of a chunk of its own.
  T* row_to_write(size_t index) {
    assert(owns(index >> chunk_bits));
    return chunks_[index >> chunk_bits] + (index & (rows_per_chunk - 1)) * width_;
  }
  T& at(size_t index) { return *row_to_write(index); }
  /// Sets the rows from `first` to `end`, of chunks of its own.
  void fill(size_t first, size_t end, T value) {
    for (size_t index = first; index < end;) {
      const size_t stop = std::min(end, (index | (rows_per_chunk - 1)) + 1);
      std::fill(row_to_write(index), row_to_write(stop - 1) + width_, value);
      index = stop;
    }
  }

  /// The whole array, while it lies in one block of its own; else null.
  T* whole() {
    if (blocks_.size() != 1) return nullptr;
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      if (!owns(chunk)) return nullptr;
    }
    return chunks_.front();
  }
  /// The chunks themselves, for loops that read and write rows of chunks of their own by index.
  T* const* chunks() { return chunks_.data(); }

  /// Takes the chunks of the given ranges of rows, pairs of a first row and an end, for its own: each chunk that it
  /// shared is copied once, into one new block.
  template <class Ranges>
  void own(const Ranges& row_ranges) {
    if (empty()) return;
    std::vector<size_t> taken;
    for (const auto& [first, end] : row_ranges) {
      if (first == end) continue;
      for (size_t chunk = first >> chunk_bits; chunk <= (end - 1) >> chunk_bits; ++chunk) {
        if (!owns(chunk)) {
          owned_[chunk].store(true, std::memory_order_relaxed);
          taken.push_back(chunk);
        }
      }
    }
    if (taken.empty()) return;
    const size_t chunk_size = rows_per_chunk * width_;
    auto block = std::make_shared<Unset_vector<T>>(taken.size() * chunk_size);
    for (size_t i = 0; i < taken.size(); ++i) {
      T* const copy = block->data() + i * chunk_size;
      std::copy_n(chunks_[taken[i]], rows_in(taken[i]) * width_, copy);
      chunks_[taken[i]] = copy;
    }
    blocks_.push_back(std::move(block));
  }

 private:
  using Flags = std::unique_ptr<std::atomic<bool>[]>;
  static Flags flags(size_t count, bool value) {
    Flags made = std::make_unique<std::atomic<bool>[]>(count);
    for (size_t i = 0; i < count; ++i) made[i].store(value, std::memory_order_relaxed);
    return made;
  }
  bool owns(size_t chunk) const { return owned_[chunk].load(std::memory_order_relaxed); }

  size_t rows_in(size_t chunk) const { return std::min(rows_per_chunk, rows_ - chunk * rows_per_chunk); }

  size_t rows_ = 0;
  size_t width_ = 0;
  std::vector<T*> chunks_;
  /// By chunk.
  Flags owned_;
  /// What the chunks lie in, shared with the copies.
  std::vector<std::shared_ptr<Unset_vector<T>>> blocks_;
};

}  // namespace kovu::rz
