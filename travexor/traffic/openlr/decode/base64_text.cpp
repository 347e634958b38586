/*
 * Converts between bytes and Base64 text in groups of 24 bits: three bytes against four digits of
 * six bits. Both directions rest on one alphabet, which decoding reads through an inverse table
 * built at compile time.
 */
#include "travexor/traffic/openlr/decode/base64_text.h"

#include <algorithm>
#include <array>

namespace kovu::openlr {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t kNotInAlphabet = 255;

constexpr std::array<uint8_t, 256> kDigitValues = [] {
  std::array<uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return values;
}();

}  // namespace

std::string EncodeBase64(const uint8_t* bytes, size_t length) {
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  for (size_t i = 0; i < length; i += 3) {
    const size_t taken = std::min<size_t>(3, length - i);
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (taken > 1) group |= uint32_t{bytes[i + 1]} << 8;
    if (taken > 2) group |= bytes[i + 2];
    for (size_t digit = 0; digit < 4; ++digit) {
      // A group of n bytes fills n + 1 digits and pads the rest: the single byte 77 gives the
      // digits 19 and 16, so "TQ==".
      text += digit <= taken ? kAlphabet[group >> (18 - 6 * digit) & 63] : '=';
    }
  }
  return text;
}

std::string DecodeBase64(std::string_view text) {
  // Only the low 32 bits of the length count.
  text = text.substr(0, static_cast<uint32_t>(text.size()));
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t group = 0;
  int digits = 0;
  for (const char c : text) {
    // The cast keeps the index within 0 to 255 where char is signed.
    const uint8_t value = kDigitValues[static_cast<uint8_t>(c)];
    if (value == kNotInAlphabet) break;
    group = group << 6 | value;
    if (++digits == 4) {
      bytes += static_cast<char>(group >> 16 & 0xFF);
      bytes += static_cast<char>(group >> 8 & 0xFF);
      bytes += static_cast<char>(group & 0xFF);
      group = 0;
      digits = 0;
    }
  }
  // A final group of k digits holds k - 1 whole bytes.
  group <<= 6 * (4 - digits);
  // "TQ" leaves 19 << 6 | 16 = 1232; the shift by 12 aligns it to 24 bits, and the top byte is 77
  // again. With no digit or one left over, the loop adds nothing.
  for (int byte = 0; byte + 1 < digits; ++byte) bytes += static_cast<char>(group >> (16 - 8 * byte) & 0xFF);
  return bytes;
}

}  // namespace kovu::openlr
