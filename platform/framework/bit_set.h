#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

namespace kovu {

/// A fixed number of bits, all clear at first.
class BitSet {
 public:
  BitSet() = default;
  explicit BitSet(size_t size) { SetSize(size); }
  /// From what words() gave. Missing words are clear and surplus bits are dropped.
  BitSet(size_t size, std::vector<uint32_t> words) : words_(std::move(words)) { SetSize(size); }

  size_t GetSize() const { return size_; }
  /// Keeps the bits below the new size; new bits are clear.
  void SetSize(size_t size) {
    size_ = size;
    words_.resize((size + kWordBits - 1) / kWordBits);
    if (size % kWordBits != 0) words_.back() &= Mask(size) - 1;
  }

  /// False past the end.
  bool IsSet(size_t bit) const { return bit < size_ && (words_[bit / kWordBits] & Mask(bit)) != 0; }
  void Set(size_t bit) { Word(bit) |= Mask(bit); }
  void Clear(size_t bit) { Word(bit) &= ~Mask(bit); }

  void SetAll() {
    std::ranges::fill(words_, ~0u);
    SetSize(size_);
  }

  size_t Count() const {
    size_t count = 0;
    for (uint32_t word : words_) count += std::popcount(word);
    return count;
  }

  /// Bit i is bit i % 32 of word i / 32.
  const std::vector<uint32_t>& words() const { return words_; }

  bool operator==(const BitSet&) const = default;

 private:
  static constexpr size_t kWordBits = 32;

  static uint32_t Mask(size_t bit) { return 1u << (bit % kWordBits); }
  uint32_t& Word(size_t bit) {
    assert(bit < size_);
    return words_[bit / kWordBits];
  }

  size_t size_ = 0;
  std::vector<uint32_t> words_;
};

}  // namespace kovu
