/*
 * Converts between wide text and UTF-8 or UTF-16, one code point at a time. A wide character holds
 * a whole code point, so surrogate pairs exist only in UTF-16 and are joined or split here. Bad
 * input yields replacement characters and no error.
 */
#include "platform/com/utf8.h"

#include <algorithm>

namespace kovu {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }
char32_t Sanitized(char32_t c) { return c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacement : c; }

// Decodes the sequence at `position` and moves past it.
char32_t DecodeUtf8(std::string_view text, size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position++]);
  if (lead < 0x80) return lead;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past 0x10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return kReplacement;
  const int trailing = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  // The shift binds first, leaving the masks 0x1F, 0x0F and 0x07. For E2 82 AC, `c` goes 0x2,
  // 0x82, 0x20AC.
  char32_t c = lead & 0x3F >> trailing;
  for (int i = 0; i < trailing; ++i) {
    // Leaves the offending byte unread, so that it can begin the next character.
    if (position == text.size() || (text[position] & 0xC0) != 0x80) return kReplacement;
    c = c << 6 | (text[position++] & 0x3F);
  }
  // Refuses a form longer than needed, such as E0 80 80 for 0.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, kFirstSupplementary};
  return c < kSmallest[trailing] ? kReplacement : Sanitized(c);
}

}  // namespace

std::wstring FromUtf8(std::string_view text) {
  // Decoding takes at least one byte for each wide character, so this size suffices.
  std::wstring wide(text.size(), L'\0');
  size_t length = 0;
  for (size_t position = 0; position < text.size();) wide[length++] = static_cast<wchar_t>(DecodeUtf8(text, position));
  wide.resize(length);
  return wide;
}

std::string ToUtf8(std::wstring_view text) {
  // Most text is ASCII, which takes a byte a character.
  const auto ascii = std::ranges::find_if(text, [](wchar_t c) { return c < 0 || c >= 0x80; });
  std::string bytes(text.begin(), ascii);
  if (ascii == text.end()) return bytes;
  bytes.reserve(text.size() + 8);
  for (const wchar_t character : text.substr(static_cast<size_t>(ascii - text.begin()))) {
    const char32_t c = Sanitized(character);
    const int trailing = c < 0x80 ? 0 : c < 0x800 ? 1 : c < kFirstSupplementary ? 2 : 3;
    constexpr unsigned char kLeadMark[] = {0, 0xC0, 0xE0, 0xF0};
    bytes += static_cast<char>(kLeadMark[trailing] | c >> 6 * trailing);
    for (int i = trailing - 1; i >= 0; --i) bytes += static_cast<char>(0x80 | (c >> 6 * i & 0x3F));
  }
  return bytes;
}

std::wstring FromUtf16(std::u16string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = kFirstSupplementary + ((c & 0x3FF) << 10 | (text[++i] & 0x3FF));
    }
    wide += static_cast<wchar_t>(Sanitized(c));
  }
  return wide;
}

std::u16string ToUtf16(std::wstring_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (const wchar_t character : text) {
    const char32_t c = Sanitized(character);
    if (c < kFirstSupplementary) {
      units += static_cast<char16_t>(c);
    } else {
      // U+1F600 gives 0xF600 >> 10 = 0x3D, so D83D; its low ten bits, 0x200, give DE00.
      units += static_cast<char16_t>(0xD800 | (c - kFirstSupplementary) >> 10);
      units += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
  }
  return units;
}

}  // namespace kovu
