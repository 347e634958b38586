#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/store/expression/dialect.h"

namespace kovu::expr {

/// A word, name, literal or symbol of an expression. Quotes and delimiters are already taken off.
struct Token {
  enum class Kind { kWord, kQuotedName, kField, kText, kNumber, kSymbol, kEnd };
  Kind kind = Kind::kEnd;
  std::wstring text = {};
  size_t offset = 0;
};

/// The tokens of an expression, ending with a kEnd. What the lexicon does not know is refused.
std::vector<Token> Tokenize(std::wstring_view text, const Dialect& dialect);

/// Throws the dialect's error for a problem at `offset` of `text`.
[[noreturn]] void Fail(const Dialect& dialect, std::wstring_view text, size_t offset, std::wstring_view problem);

}  // namespace kovu::expr
