#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovu {

/// A set of element numbers whose pages exist only where a bit is set, so that it costs in proportion to its use.
/// Bits are not checked against the count.
class PagedBitSet {
 public:
  explicit PagedBitSet(size_t bit_count) : pages_((bit_count + kPageBits - 1) / kPageBits) {}

  bool Test(size_t bit) const {
    const Page* page = pages_[bit / kPageBits].get();
    return page && ((*page)[bit % kPageBits / kWordBits] >> bit % kWordBits & 1) != 0;
  }

  void Set(size_t bit) {
    std::unique_ptr<Page>& page = pages_[bit / kPageBits];
    if (!page) page = std::make_unique<Page>();
    uint64_t& word = (*page)[bit % kPageBits / kWordBits];
    count_ += ~word >> bit % kWordBits & 1;
    word |= uint64_t{1} << bit % kWordBits;
  }

  void Clear() {
    for (std::unique_ptr<Page>& page : pages_) page.reset();
    count_ = 0;
  }

  /// The number of bits that are set.
  int64_t count() const { return count_; }

 private:
  static constexpr size_t kWordBits = 64;
  static constexpr size_t kPageBits = 32768;
  using Page = std::array<uint64_t, kPageBits / kWordBits>;

  std::vector<std::unique_ptr<Page>> pages_;
  int64_t count_ = 0;
};

}  // namespace kovu
