#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovu::sql {

/// A word, literal or symbol of a where clause. Quotes are already taken off.
struct Token {
  enum class Kind { kWord, kQuotedName, kText, kNumber, kSymbol, kEnd };
  Kind kind = Kind::kEnd;
  std::wstring text;
};

/// The tokens of a clause, ending with a kEnd. Comments and statement separators are refused.
std::vector<Token> Tokenize(std::wstring_view clause);

/// Whether the word has a meaning in SQL, and so cannot name a table or, unquoted, a field.
bool IsReservedWord(std::wstring_view word);

}  // namespace kovu::sql
