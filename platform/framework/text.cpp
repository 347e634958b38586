/*
 * Changes case, compares, splits, replaces and formats wide strings. Case is changed one character
 * at a time, so a text keeps its length. CompareNoCase and NoCaseHash both fold through ToUpper
 * and must go on doing so: names that compare equal have to hash alike to work as keys of a hash
 * table.
 */
#include "platform/framework/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <stdexcept>

namespace kovu {

wchar_t ToUpper(wchar_t character) {
  if (character >= 0x80) return u_toupper(character);
  return character >= L'a' && character <= L'z' ? character - L'a' + L'A' : character;
}

wchar_t ToLower(wchar_t character) { return u_tolower(character); }

std::wstring ToUpper(std::wstring_view text) {
  std::wstring upper(text);
  for (wchar_t& character : upper) character = ToUpper(character);
  return upper;
}

std::wstring ToLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& character : lower) character = ToLower(character);
  return lower;
}

// The order is that of the upper-case characters, so "ab" comes before "a_": B is 0x42 and the
// underscore 0x5F. When one text begins the other, the shorter comes first.
int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    const wchar_t left = ToUpper(a[i]);
    const wchar_t right = ToUpper(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

size_t NoCaseHash::operator()(std::wstring_view text) const {
  uint64_t hash = 0xcbf29ce484222325;
  for (const wchar_t character : text) hash = (hash ^ static_cast<uint32_t>(ToUpper(character))) * 0x100000001b3;
  return hash;
}

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && u_isWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && u_isWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  if (text.empty()) return pieces;
  // Each separator ends a piece, so "a,,b" gives three pieces and "a," gives two, the last one
  // empty.
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.emplace_back(text.substr(0, end));
  }
  pieces.emplace_back(text);
  return pieces;
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
  std::wstring replaced;
  // An empty `from` would match at the front for ever. Text put in is not searched again:
  // replacing "aa" by "a" in "aaa" gives "aa".
  for (size_t at; !from.empty() && (at = text.find(from)) != text.npos; text.remove_prefix(at + from.size())) {
    replaced.append(text.substr(0, at)).append(to);
  }
  return replaced.append(text);
}

std::wstring FormatArguments(fmt::wstring_view pattern, fmt::wformat_args arguments) {
  return fmt::vformat(pattern, arguments);
}

std::wstring FormatPositionalMessage(std::wstring_view pattern, std::initializer_list<MessageArgument> arguments) {
  std::wstring message;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t code = pattern[i] == L'%' && i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
    // One digit is read, so "%10" is argument 1 followed by "0".
    if (code >= L'1' && code <= L'9') {
      const auto index = static_cast<size_t>(code - L'1');
      if (index >= arguments.size()) throw std::out_of_range("The format argument is too big!");
      message += arguments.begin()[index].text;
      ++i;
    } else if (arguments.size() == 1 && (code == L's' || code == L'd')) {
      message += arguments.begin()->text;
      ++i;
    } else {
      // Of "%%" one sign is written and the second skipped; any other sign that names no argument
      // stays as it is.
      message += pattern[i];
      if (code == L'%') ++i;
    }
  }
  return message;
}

}  // namespace kovu
