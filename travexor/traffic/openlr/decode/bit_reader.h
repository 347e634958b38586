#pragma once

#include <cstdint>

namespace kovu::openlr {

/// A cursor over bytes that reads fields most significant bit first, multi-byte fields big-endian. A read that would
/// pass the end fails and leaves the cursor where it was.
class BitReader {
 public:
  BitReader(const uint8_t* bytes, uint32_t length) : bytes_(bytes), length_(length) {}

  /// The next `count` bits (0 to 32) as an unsigned number. `count` outside 0-32 fails.
  bool Read(int count, uint32_t& value) {
    value = 0;
    if (count < 0 || count > 32) return false;
    if (uint64_t{length_} * 8 - position_ < static_cast<uint64_t>(count)) return false;
    for (int i = 0; i < count; ++i, ++position_) {
      const uint32_t bit = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
      value = value << 1 | bit;
    }
    return true;
  }

  /// The next `count` bits as a two's-complement number, sign-extended to 32 bits.
  bool ReadSigned(int count, int32_t& value) {
    uint32_t bits = 0;
    if (!Read(count, bits)) return false;
    if (count > 1 && count < 32 && (bits >> (count - 1) & 1)) bits |= ~uint32_t{0} << count;
    value = static_cast<int32_t>(bits);
    return true;
  }

 private:
  const uint8_t* bytes_;
  uint32_t length_;
  uint64_t position_ = 0;  ///< In bits.
};

}  // namespace kovu::openlr
