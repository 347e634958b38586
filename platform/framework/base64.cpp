#include "platform/framework/base64.h"

namespace kovu {
namespace {

constexpr std::wstring_view kDigits = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::wstring ToBase64(const Bytes& bytes) {
  std::wstring text;
  uint32_t bits = 0;
  int pending = 0;
  for (const uint8_t byte : bytes) {
    bits = bits << 8 | byte;
    for (pending += 8; pending >= 6; pending -= 6) text += kDigits[bits >> (pending - 6) & 63];
  }
  if (pending > 0) text += kDigits[bits << (6 - pending) & 63];
  return text.append((4 - text.size() % 4) % 4, L'=');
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
