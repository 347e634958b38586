#include "platform/com/guid.h"

#include <fmt/format.h>

#include "platform/com/utf8.h"

namespace kovu {
namespace {

// Where each byte of the reading order lies in the stored form.
constexpr int kStoredPosition[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

std::wstring Guid::ToString() const {
  return FromUtf8(fmt::format("{{{:08X}-{:04X}-{:04X}-{:04X}-{:012X}}}", high_ >> 32, high_ >> 16 & 0xFFFF,
                              high_ & 0xFFFF, low_ >> 48, low_ & 0xFFFFFFFFFFFF));
}

Guid Guid::FromBytes(const Bytes& bytes) {
  Guid guid;
  for (int i = 0; i < 16; ++i) {
    uint64_t& half = i < 8 ? guid.high_ : guid.low_;
    half = half << 8 | bytes[kStoredPosition[i]];
  }
  return guid;
}

Guid::Bytes Guid::ToBytes() const {
  Bytes bytes;
  for (int i = 0; i < 16; ++i)
    bytes[kStoredPosition[i]] = static_cast<uint8_t>((i < 8 ? high_ : low_) >> (56 - i % 8 * 8));
  return bytes;
}

}  // namespace kovu
