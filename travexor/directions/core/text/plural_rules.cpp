#include "travexor/directions/core/text/plural_rules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ranges>
#include <stdexcept>

namespace kovu::travexor::directions {

/// The CLDR operands of a number as it is written.
struct PluralRules::Operands {
  bool In(int64_t low, int64_t high) const { return f == 0 && i >= low && i <= high; }
  bool Is(int64_t value) const { return In(value, value); }
  bool IsWhole(int64_t value) const { return v == 0 && i == value; }

  int64_t i;  ///< The integer digits.
  int64_t f;  ///< The fraction digit.
  int v;      ///< The number of fraction digits: 0 or 1.
};

namespace {

using enum PluralForm;
using Number = const PluralRules::Operands&;

bool Between(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }
bool IsAnyOf(int64_t value, std::initializer_list<int> values) { return std::ranges::count(values, value) != 0; }
bool EndsInOne(int64_t value) { return value % 10 == 1 && value % 100 != 11; }
bool EndsInTwoToFour(int64_t value) { return Between(value % 10, 2, 4) && !Between(value % 100, 12, 14); }

PluralForm EastSlavicForm(int64_t value) {
  if (EndsInOne(value)) return one;
  return EndsInTwoToFour(value) ? few : many;
}

struct LanguageGroup {
  std::wstring_view codes;
  PluralRules::Rule rule;
};

constexpr LanguageGroup kGroups[] = {
    {L"bm bo dz id ig ii in ja jbo jv jw kde kea km ko lkt lo ms my nqo root sah ses sg th to vi wo yo yue zh",
     [](Number) { return other; }},
    {L"ast ca de en et fi fy gl it ji nl sv sw ur yi", [](Number n) { return n.IsWhole(1) ? one : other; }},
    {L"am as bn fa gu hi kn mr zu", [](Number n) { return n.i == 0 || n.Is(1) ? one : other; }},
    {L"si", [](Number n) { return n.In(0, 1) || (n.i == 0 && n.f == 1) ? one : other; }},
    {L"ak bh guw ln mg nso pa ti wa", [](Number n) { return n.In(0, 1) ? one : other; }},
    {L"tzm", [](Number n) { return n.In(0, 1) || n.In(11, 99) ? one : other; }},
    {L"is", [](Number n) { return n.f != 0 || EndsInOne(n.i) ? one : other; }},
    {L"mk", [](Number n) { return (n.v == 0 && n.i % 10 == 1) || n.f == 1 ? one : other; }},
    {L"fil tl",
     [](Number n) {
       return !IsAnyOf((n.v == 0 ? n.i : n.f) % 10, {4, 6, 9}) ? one : other;
     }},
    {L"af asa az bem bez bg brx ce cgg chr ckb dv ee el eo es eu fo fur gsw ha haw hu jgo jmc ka kaj kcg kk kkj "
     L"kl ks ksb ku ky lb lg mas mgo ml mn nah nb nd ne nn nnh no nr ny nyn om or os pap ps rm rof rwk saq sdh "
     L"seh sn so sq ss ssy st syr ta te teo tig tk tn tr ts ug uz ve vo vun wae xh xog",
     [](Number n) { return n.Is(1) ? one : other; }},
    {L"ff fr hy kab pt", [](Number n) { return n.i <= 1 ? one : other; }},
    {L"da", [](Number n) { return n.Is(1) || (n.f != 0 && n.i <= 1) ? one : other; }},
    {L"lag",
     [](Number n) {
       if (n.Is(0)) return zero;
       return n.i <= 1 ? one : other;
     }},
    {L"ksh",
     [](Number n) {
       if (n.Is(0)) return zero;
       return n.Is(1) ? one : other;
     }},
    {L"iu kw naq se sma smi smj smn sms",
     [](Number n) {
       if (n.Is(1)) return one;
       return n.Is(2) ? two : other;
     }},
    {L"shi",
     [](Number n) {
       if (n.i == 0 || n.Is(1)) return one;
       return n.In(2, 10) ? few : other;
     }},
    {L"bs hr sh sr",
     [](Number n) {
       if (EndsInOne(n.v == 0 ? n.i : n.f)) return one;
       return EndsInTwoToFour(n.v == 0 ? n.i : n.f) ? few : other;
     }},
    {L"gd",
     [](Number n) {
       if (n.Is(1) || n.Is(11)) return one;
       if (n.Is(2) || n.Is(12)) return two;
       return n.In(3, 19) ? few : other;
     }},
    {L"sl",
     [](Number n) {
       if (n.v != 0 || Between(n.i % 100, 3, 4)) return few;
       if (n.i % 100 == 1) return one;
       return n.i % 100 == 2 ? two : other;
     }},
    {L"dsb hsb",
     [](Number n) {
       if ((n.v == 0 ? n.i : n.f) % 100 == 1) return one;
       if ((n.v == 0 ? n.i : n.f) % 100 == 2) return two;
       return Between((n.v == 0 ? n.i : n.f) % 100, 3, 4) ? few : other;
     }},
    {L"he iw",
     [](Number n) {
       if (n.IsWhole(1)) return one;
       if (n.IsWhole(2)) return two;
       return n.v == 0 && n.i > 10 && n.i % 10 == 0 ? many : other;
     }},
    {L"mo ro",
     [](Number n) {
       if (n.IsWhole(1)) return one;
       return n.v != 0 || n.i == 0 || Between(n.i % 100, 1, 19) ? few : other;
     }},
    {L"pl",
     [](Number n) {
       if (n.IsWhole(1)) return one;
       if (n.v == 0 && EndsInTwoToFour(n.i)) return few;
       return n.v == 0 ? many : other;
     }},
    {L"cs sk",
     [](Number n) {
       if (n.IsWhole(1)) return one;
       if (n.v != 0) return many;
       return n.In(2, 4) ? few : other;
     }},
    {L"lt",
     [](Number n) {
       if (n.f != 0) return many;
       if (EndsInOne(n.i)) return one;
       return n.i % 10 >= 2 && !Between(n.i % 100, 11, 19) ? few : other;
     }},
    {L"lv prg",
     [](Number n) {
       if (n.f == 0 && (n.i % 10 == 0 || Between(n.i % 100, 11, 19))) return zero;
       return (n.f == 0 ? EndsInOne(n.i) : n.f % 10 == 1) ? one : other;
     }},
    {L"ru uk", [](Number n) { return n.v == 0 ? EastSlavicForm(n.i) : other; }},
    {L"be", [](Number n) { return n.f == 0 ? EastSlavicForm(n.i) : other; }},
    {L"mt",
     [](Number n) {
       if (n.f != 0) return other;
       if (n.i == 1) return one;
       if (n.i == 0 || Between(n.i % 100, 2, 10)) return few;
       return Between(n.i % 100, 11, 19) ? many : other;
     }},
    {L"br",
     [](Number n) {
       if (n.f != 0 || IsAnyOf(n.i % 100 / 10, {1, 7, 9})) return other;
       if (n.i % 10 == 1) return one;
       if (n.i % 10 == 2) return two;
       if (IsAnyOf(n.i % 10, {3, 4, 9})) return few;
       return n.i != 0 && n.i % 1000000 == 0 ? many : other;
     }},
    {L"ga",
     [](Number n) {
       if (n.Is(1)) return one;
       if (n.Is(2)) return two;
       if (n.In(3, 6)) return few;
       return n.In(7, 10) ? many : other;
     }},
    {L"gv",
     [](Number n) {
       if (n.v != 0) return many;
       if (n.i % 10 == 1) return one;
       if (n.i % 10 == 2) return two;
       return n.i % 20 == 0 ? few : other;
     }},
    {L"ar ars",
     [](Number n) {
       if (n.f != 0) return other;
       if (n.i == 0) return zero;
       if (n.i == 1) return one;
       if (n.i == 2) return two;
       if (Between(n.i % 100, 3, 10)) return few;
       return n.i % 100 >= 11 ? many : other;
     }},
    {L"cy",
     [](Number n) {
       if (n.Is(0)) return zero;
       if (n.Is(1)) return one;
       if (n.Is(2)) return two;
       if (n.Is(3)) return few;
       return n.Is(6) ? many : other;
     }},
};

PluralRules::Rule SelectPluralRule(std::wstring_view language) {
  for (const LanguageGroup& group : kGroups) {
    for (const auto code : std::views::split(group.codes, L' ')) {
      if (std::ranges::equal(code, language)) return group.rule;
    }
  }
  return nullptr;
}

}  // namespace

PluralRules::PluralRules(std::wstring_view language)
    : rule_(SelectPluralRule(language.empty() ? L"en" : language.substr(0, language.find(L'-')))) {}

PluralForm PluralRules::PluralCategory(double value, bool one_decimal) const {
  if (!rule_) throw std::runtime_error("Plural form not supported");
  const double x = std::abs(value);
  if (!one_decimal) return rule_({std::llround(x), 0, 0});
  const double whole = std::trunc(x);
  return rule_({std::llround(whole), std::llround((x - whole) * 10), 1});
}

}  // namespace kovu::travexor::directions
