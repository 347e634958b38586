#include "platform/framework/base64.h"

namespace kovu {
namespace {

constexpr std::wstring_view kDigits = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Kept results run to many megabytes, so the text is sized once and filled three bytes at a time.
std::wstring ToBase64(const Bytes& bytes) {
  std::wstring text((bytes.size() + 2) / 3 * 4, L'=');
  wchar_t* digit = text.data();
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const uint32_t bits = uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
    *digit++ = kDigits[bits >> 18];
    *digit++ = kDigits[bits >> 12 & 63];
    *digit++ = kDigits[bits >> 6 & 63];
    *digit++ = kDigits[bits & 63];
  }
  if (const size_t left = bytes.size() - at; left > 0) {
    const uint32_t bits = uint32_t{bytes[at]} << 16 | (left == 2 ? uint32_t{bytes[at + 1]} << 8 : 0);
    *digit++ = kDigits[bits >> 18];
    *digit++ = kDigits[bits >> 12 & 63];
    if (left == 2) *digit = kDigits[bits >> 6 & 63];
  }
  return text;
}

Bytes FromBase64(std::wstring_view text) {
  Bytes bytes;
  uint32_t bits = 0;
  int pending = 0;
  for (const wchar_t digit : text.substr(0, text.find_last_not_of(L'=') + 1)) {
    const size_t value = kDigits.find(digit);
    if (value == kDigits.npos) throw HrException(E_INVALIDARG, L"The text is not Base64.");
    bits = bits << 6 | static_cast<uint32_t>(value);
    pending += 6;
    if (pending >= 8) bytes.push_back(static_cast<uint8_t>(bits >> (pending -= 8)));
  }
  return bytes;
}

}  // namespace kovu
