#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovu::carto {

/// Hands out the words and signs of a feature expression. Each Take consumes what it finds, and nothing otherwise.
class ExpressionScanner {
 public:
  explicit ExpressionScanner(std::wstring_view text) : text_(text), rest_(text) {}

  bool AtEnd();
  bool Take(std::wstring_view sign);
  void Expect(std::wstring_view sign);
  bool TakeKeyword(std::wstring_view keyword);
  /// Empty when no name comes next.
  std::wstring_view TakeName();
  std::wstring_view ExpectName();
  std::optional<double> TakeNumber();
  std::optional<std::wstring> TakeText();

  /// Throws E_INVALIDARG with the problem and its place.
  [[noreturn]] void Fail(std::wstring_view problem) const;

 private:
  void SkipBlanks();
  std::wstring_view NextName();

  std::wstring_view text_;
  std::wstring_view rest_;
};

}  // namespace kovu::carto
