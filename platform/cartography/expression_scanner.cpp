/*
 * Reads an expression from left to right by cutting what has been read off the front of one view,
 * while a second view keeps the whole text for error messages. The reading methods skip blanks
 * first, so callers need not. Neither view owns its characters, so the text must outlive the
 * scanner.
 */
#include "platform/cartography/expression_scanner.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsNameCharacter(wchar_t c) {
  return IsDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'$' || c > 0x7F;
}

}  // namespace

void ExpressionScanner::SkipBlanks() {
  // When only blanks are left the search returns npos, which the minimum turns into the whole
  // length.
  rest_.remove_prefix(std::min(rest_.find_first_not_of(L" \t\r\n"), rest_.size()));
}

bool ExpressionScanner::AtEnd() {
  SkipBlanks();
  return rest_.empty();
}

bool ExpressionScanner::Take(std::wstring_view sign) {
  SkipBlanks();
  // This compares a prefix only: "<" also matches the start of "<=", so a caller must try the
  // longer sign first.
  if (!rest_.starts_with(sign)) return false;
  rest_.remove_prefix(sign.size());
  return true;
}

void ExpressionScanner::Expect(std::wstring_view sign) {
  if (!Take(sign)) Fail(Format(L"\"{}\" is expected", sign));
}

std::wstring_view ExpressionScanner::NextName() {
  if (AtEnd() || IsDigit(rest_.front())) return {};
  return {rest_.begin(), std::ranges::find_if_not(rest_, IsNameCharacter)};
}

bool ExpressionScanner::TakeKeyword(std::wstring_view keyword) {
  // The whole next name is compared, so "variable" is not taken for "var". A mismatch consumes
  // nothing but blanks.
  return EqualsNoCase(NextName(), keyword) && !TakeName().empty();
}

std::wstring_view ExpressionScanner::TakeName() {
  const std::wstring_view name = NextName();
  rest_.remove_prefix(name.size());
  return name;
}

std::wstring_view ExpressionScanner::ExpectName() {
  if (NextName().empty()) Fail(L"a name or a value is expected");
  return TakeName();
}

std::optional<double> ExpressionScanner::TakeNumber() {
  if (AtEnd() || !IsDigit(rest_.front())) return std::nullopt;
  const std::wstring_view digits = rest_.substr(0, rest_.find_first_not_of(L"0123456789."));
  const std::optional<double> number = ParseDouble(digits);
  if (!number) Fail(L"the number is malformed");
  rest_.remove_prefix(digits.size());
  return number;
}

std::optional<std::wstring> ExpressionScanner::TakeText() {
  if (AtEnd() || (rest_.front() != L'\'' && rest_.front() != L'"')) return std::nullopt;
  std::wstring text;
  for (size_t i = 1; i < rest_.size(); ++i) {
    if (rest_[i] == rest_.front()) {
      rest_.remove_prefix(i + 1);
      return text;
    }
    // The backslash is dropped and the next character kept as it stands: \' gives a quote, \n
    // gives n.
    if (rest_[i] == L'\\' && i + 1 < rest_.size()) ++i;
    text += rest_[i];
  }
  Fail(L"the text has no closing quote");
}

void ExpressionScanner::Fail(std::wstring_view problem) const {
  // Places count from 1: with 10 characters and 4 left, the place is 7.
  throw HrException(E_INVALIDARG, Format(L"The expression \"{}\" is not valid: {} at character {}.", text_, problem,
                                         text_.size() - rest_.size() + 1));
}

}  // namespace kovu::carto
