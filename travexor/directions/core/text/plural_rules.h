#pragma once

#include <cstdint>
#include <string_view>

namespace kovu::travexor::directions {

enum class PluralForm : uint8_t { none, zero, one, two, few, many, other };

/// Which form of a noun a language uses with a count: the cardinal rules of the Unicode CLDR.
class PluralRules {
 public:
  struct Operands;
  using Rule = PluralForm (*)(const Operands&);

  /// `language` is a lower-case code; what follows a hyphen does not count. An empty one follows English.
  explicit PluralRules(std::wstring_view language = {});

  /// The form for `value` as it is written: with exactly one decimal, or rounded to a whole number. Throws
  /// `std::runtime_error` for a language without a rule.
  PluralForm PluralCategory(double value, bool one_decimal) const;

 private:
  Rule rule_;
};

}  // namespace kovu::travexor::directions
