#pragma once

#include <fmt/xchar.h>

#include <concepts>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/com/utf8.h"

// Names and keywords match without regard to case everywhere. Nothing here depends on the process's locale.

namespace kovu {

/// Character by character, so the length stays the same.
wchar_t ToUpper(wchar_t character);
wchar_t ToLower(wchar_t character);
std::wstring ToUpper(std::wstring_view text);
std::wstring ToLower(std::wstring_view text);

/// -1, 0 or 1, by the upper-case forms.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
inline bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}
inline bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

/// FNV-1a over the upper-case characters.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::wstring_view text) const;
};
struct NoCaseKeyEqual {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const { return EqualsNoCase(a, b); }
};
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const { return CompareNoCase(a, b) < 0; }
};

template <class Value>
using NoCaseMap = std::unordered_map<std::wstring, Value, NoCaseHash, NoCaseKeyEqual>;
using NoCaseSet = std::unordered_set<std::wstring, NoCaseHash, NoCaseKeyEqual>;

/// Without white space at either end.
std::wstring_view Trim(std::wstring_view text);
/// Keeps empty pieces; an empty text has none.
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator);
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);

template <class Texts>
std::wstring Join(const Texts& texts, std::wstring_view separator) {
  std::wstring joined;
  std::wstring_view before;
  for (const auto& text : texts) {
    joined.append(before).append(text);
    before = separator;
  }
  return joined;
}

std::wstring FormatArguments(fmt::wstring_view pattern, fmt::wformat_args arguments);

/// fmt::format for wide text, without compiling the formatter into every caller.
template <class... Arguments>
std::wstring Format(fmt::wformat_string<Arguments...> pattern, const Arguments&... arguments) {
  return FormatArguments(pattern, fmt::make_wformat_args(arguments...));
}

/// A text or a number on its way into a message.
struct MessageArgument {
  template <std::convertible_to<std::wstring_view> Text>
  MessageArgument(const Text& value) : text(ViewOf(value)) {}
  template <class Number>
  requires std::is_arithmetic_v<Number> MessageArgument(Number value) : text(Format(L"{}", value)) {}

  std::wstring text;

 private:
  /// A null text pointer stands for no text.
  template <class Text>
  static std::wstring_view ViewOf(const Text& value) {
    if constexpr (std::is_pointer_v<Text>) {
      if (!value) return {};
    }
    return value;
  }
};

/// Fills the placeholders %1 to %9; "%%" gives "%". A lone argument also fills "%s" and "%d".
/// Throws std::out_of_range for a placeholder that has no argument.
std::wstring FormatPositionalMessage(std::wstring_view pattern, std::initializer_list<MessageArgument> arguments);

}  // namespace kovu
