#pragma once

#include <algorithm>
#include <optional>
#include <ranges>
#include <string_view>

#include "platform/framework/text.h"

namespace kovu {

/// A row of a table that gives words to values.
template <class Value>
struct Keyword {
  std::wstring_view word;
  Value value;
};

/// The value of the first row with this word, without regard to case.
template <class Table>
auto FindKeywordValue(const Table& table, std::wstring_view word) {
  using Value = decltype(std::ranges::range_value_t<Table>::value);
  const auto row = std::ranges::find_if(table, [&](const auto& keyword) { return EqualsNoCase(keyword.word, word); });
  return row == std::ranges::end(table) ? std::optional<Value>() : row->value;
}

/// The word of the first row with this value; empty when there is none.
template <class Table, class Value>
constexpr std::wstring_view KeywordOf(const Table& table, Value value) {
  const auto row = std::ranges::find(table, value, &Keyword<Value>::value);
  return row == std::ranges::end(table) ? std::wstring_view() : row->word;
}

}  // namespace kovu
