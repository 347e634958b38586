/*
 * Turns bytes into Base64 text and back. Encoding, one template for wide and single-byte texts,
 * writes each whole group of three bytes as two table entries and finishes one or two leftover
 * bytes digit by digit. Decoding shifts in six bits per digit and gives out a byte whenever eight
 * have gathered.
 */
#include "platform/framework/base64.h"

#include <array>
#include <cstring>

namespace kovu {
namespace {

constexpr std::wstring_view kDigits = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The two digits of every 12 bits, so that three bytes take two look-ups.
template <class Char>
const std::array<std::array<Char, 2>, 4096>& DigitPairs() {
  // Built once for each character type, on first use; the language makes that safe across threads.
  static const auto pairs = [] {
    std::array<std::array<Char, 2>, 4096> made{};
    for (uint32_t bits = 0; bits < made.size(); ++bits)
      made[bits] = {static_cast<Char>(kDigits[bits >> 6]), static_cast<Char>(kDigits[bits & 63])};
    return made;
  }();
  return pairs;
}

// Kept results run to many megabytes, so the text is sized once and filled three bytes at a time.
template <class Text>
Text Encode(const Bytes& bytes) {
  using Char = typename Text::value_type;
  const auto& pairs = DigitPairs<Char>();
  const auto digit_of = [](uint32_t bits) { return static_cast<Char>(kDigits[bits & 63]); };
  // Sized for whole groups of four, so 4 bytes give 8 digits. Filling with "=" first means the
  // tail below only overwrites its digits and leaves the padding standing.
  Text text((bytes.size() + 2) / 3 * 4, Char{'='});
  Char* digit = text.data();
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3, digit += 4) {
    const uint32_t bits = uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
    std::memcpy(digit, pairs[bits >> 12].data(), 2 * sizeof(Char));
    std::memcpy(digit + 2, pairs[bits & 4095].data(), 2 * sizeof(Char));
  }
  if (const size_t left = bytes.size() - at; left > 0) {
    const uint32_t bits = uint32_t{bytes[at]} << 16 | (left == 2 ? uint32_t{bytes[at + 1]} << 8 : 0);
    *digit++ = digit_of(bits >> 18);
    *digit++ = digit_of(bits >> 12);
    // A single leftover byte 0x4D gives digits 19 and 16, so "TQ" and the two "=" already there.
    if (left == 2) *digit = digit_of(bits >> 6);
  }
  return text;
}

}  // namespace

std::wstring ToBase64(const Bytes& bytes) { return Encode<std::wstring>(bytes); }
std::string ToBase64Utf8(const Bytes& bytes) { return Encode<std::string>(bytes); }

Bytes FromBase64(std::wstring_view text) {
  Bytes bytes;
  uint32_t bits = 0;
  int pending = 0;
  // For an empty text or one of "=" alone the search gives npos, and npos + 1 wraps to 0, so
  // nothing is read.
  for (const wchar_t digit : text.substr(0, text.find_last_not_of(L'=') + 1)) {
    const size_t value = kDigits.find(digit);
    if (value == kDigits.npos) throw HrException(E_INVALIDARG, L"The text is not Base64.");
    bits = bits << 6 | static_cast<uint32_t>(value);
    pending += 6;
    // Older bits stay above the byte and the cast drops them. Bits left over at the end are
    // dropped too: "TQ" holds 12 and gives one byte.
    if (pending >= 8) bytes.push_back(static_cast<uint8_t>(bits >> (pending -= 8)));
  }
  return bytes;
}

}  // namespace kovu
