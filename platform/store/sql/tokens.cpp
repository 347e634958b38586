/*
 * Cuts a where clause into tokens from the front. Tokenize trims white space and TakeToken picks a
 * rule by the first character. The rules share one view of the remaining text and remove what they
 * take from it. A rule takes at least one character or throws, so the loop comes to an end.
 */
#include "platform/store/sql/tokens.h"

#include <algorithm>

#include "platform/framework/text.h"
#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

// The first match wins, so the symbols of two characters must stand before those of one. Otherwise
// <= would be read as < and =.
constexpr std::wstring_view kSymbols[] = {L"<=", L">=", L"<>", L"!=", L"==", L"||", L"<", L">", L"=",
                                          L"+",  L"-",  L"*",  L"/",  L"%",  L"(",  L")", L","};

constexpr std::wstring_view kReservedWords[] = {
    L"ADD", L"ALTER", L"AND",    L"BETWEEN", L"BY",     L"COLUMN", L"CREATE", L"DELETE", L"DROP",  L"EXISTS",
    L"FOR", L"FROM",  L"GROUP",  L"IN",      L"INSERT", L"INTO",   L"IS",     L"LIKE",   L"NOT",   L"NULL",
    L"OR",  L"ORDER", L"SELECT", L"SET",     L"TABLE",  L"UNION",  L"UPDATE", L"VALUES", L"WHERE",
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Setting bit 32 turns an ASCII capital into its small letter, so one range covers both.
// Characters above 127 count as letters, which admits names in other scripts.
bool IsWordCharacter(wchar_t c) { return IsDigit(c) || c == L'_' || c > 127 || ((c | 32) >= L'a' && (c | 32) <= L'z'); }

/// Takes a quoted run off the front of `rest`. The closing quote written twice stands for itself.
std::wstring TakeQuoted(std::wstring_view& rest, wchar_t closing) {
  std::wstring text;
  // Starts after the opening quote. A null character ends the search, so the quotation counts as
  // not closed.
  for (size_t i = 1; i < rest.size() && rest[i] != 0; ++i) {
    // Looks one character past a closing quote. In 'it''s' that is a second quote, so one is added
    // and the text goes on. Otherwise i already stands behind the quotation and is the length to
    // remove.
    if (rest[i] == closing && (++i == rest.size() || rest[i] != closing)) {
      rest.remove_prefix(i);
      return text;
    }
    text += rest[i];
  }
  ThrowInvalid(L"A quotation is not closed.");
}

std::wstring Take(std::wstring_view& rest, size_t count) {
  std::wstring text(rest.substr(0, count));
  rest.remove_prefix(text.size());
  return text;
}

// Takes letters as well, so 12abc stays one token that the parser can refuse as a whole. A sign
// belongs to the number just after an e: 1e-5 is one token, 1-5 is three.
size_t NumberLength(std::wstring_view rest) {
  size_t length = 1;
  const auto is_exponent_sign = [&] {
    return (rest[length] == L'+' || rest[length] == L'-') && (rest[length - 1] | 32) == L'e';
  };
  while (length < rest.size() && (IsWordCharacter(rest[length]) || rest[length] == L'.' || is_exponent_sign()))
    ++length;
  return length;
}

Token TakeToken(std::wstring_view& rest) {
  using enum Token::Kind;
  const wchar_t first = rest.front();
  if (first == L'\'') return {kText, TakeQuoted(rest, L'\'')};
  if (first == L'"') return {kQuotedName, TakeQuoted(rest, L'"')};
  if (first == L'[') return {kQuotedName, TakeQuoted(rest, L']')};
  // Digits are word characters too, so this test must come before the one for words.
  if (IsDigit(first) || first == L'.') return {kNumber, Take(rest, NumberLength(rest))};
  if (IsWordCharacter(first))
    return {kWord, Take(rest, std::ranges::find_if_not(rest, IsWordCharacter) - rest.begin())};
  // Must come before the symbols, which would read -- as two minus signs. So 1--1 is refused,
  // while 1 - -1 is fine.
  if (rest.starts_with(L"--") || rest.starts_with(L"/*")) ThrowInvalid(L"Comments are not allowed.");
  for (const std::wstring_view symbol : kSymbols) {
    if (rest.starts_with(symbol)) return {kSymbol, Take(rest, symbol.size())};
  }
  ThrowInvalid(L"\"" + std::wstring(1, first) + L"\" is not allowed.");
}

}  // namespace

std::vector<Token> Tokenize(std::wstring_view clause) {
  std::vector<Token> tokens;
  while (!(clause = Trim(clause)).empty()) tokens.push_back(TakeToken(clause));
  // The default token is a kEnd, which lets the parser look ahead without checking for the end of
  // the list.
  tokens.emplace_back();
  return tokens;
}

bool IsReservedWord(std::wstring_view word) {
  return std::ranges::any_of(kReservedWords, [&](std::wstring_view reserved) { return EqualsNoCase(word, reserved); });
}

}  // namespace kovu::sql
