#include "platform/store/expression/value.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"

namespace kovu::expr {
namespace {

struct LeadingNumber {
  Value value = int64_t{0};
  bool is_whole_text = false;
};

LeadingNumber ReadLeadingNumber(std::wstring_view wide) {
  const std::string text = ToUtf8(Trim(wide));
  const char* const end = text.data() + text.size();
  const char* const digits = text.data() + (text.starts_with('+') || text.starts_with('-'));
  // A digit or dot must follow the sign. This keeps out "inf" and "nan", which from_chars would
  // accept, and an empty text, where the terminating NUL is read.
  if (*digits != '.' && (*digits < '0' || *digits > '9')) return {};

  // from_chars takes a minus sign but no plus sign, so a plus is stepped over.
  const char* const begin = text.data() + text.starts_with('+');
  double real = 0;
  int64_t integer = 0;
  const auto as_real = std::from_chars(begin, end, real);
  const auto as_integer = std::from_chars(begin, end, integer);
  // from_chars leaves real unchanged when the number is out of range, so its characters are
  // converted separately.
  if (as_real.ec == std::errc::result_out_of_range)
    real = LeadingDoubleToLimits(std::string_view(begin, as_real.ptr));
  else if (as_real.ec != std::errc())
    return {};
  // The integer counts only if it ends where the real does: "12" gives the integer 12, but "12.5"
  // and "1e3" give reals. Digits too many for 64 bits also fall through to the real.
  if (as_integer.ec == std::errc() && as_integer.ptr == as_real.ptr) return {integer, as_integer.ptr == end};
  return {real, as_real.ptr == end};
}

long double Exact(const Value& number) {
  if (const auto* integer = std::get_if<int64_t>(&number)) return static_cast<long double>(*integer);
  if (const auto* truth = std::get_if<bool>(&number)) return *truth;
  // Null and text have no double to get, so callers must deal with both first.
  return std::get<double>(number);
}

wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

}  // namespace

std::wstring ToText(const Value& value) {
  if (const auto* text = std::get_if<std::wstring>(&value)) return *text;
  if (const auto* integer = std::get_if<int64_t>(&value)) return std::to_wstring(*integer);
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? L"1" : L"0";
  if (IsNull(value)) return {};
  char buffer[32];
  // The "!" keeps a decimal point, so the real 2 becomes "2.0" and stays distinct from the
  // integer's "2".
  return FromUtf8(sqlite3_snprintf(sizeof buffer, buffer, "%!.15g", std::get<double>(value)));
}

Value ToNumber(const Value& value) {
  return IsText(value) ? ReadLeadingNumber(std::get<std::wstring>(value)).value : value;
}

double ToDouble(const Value& value) { return IsNull(value) ? 0 : static_cast<double>(Exact(ToNumber(value))); }

int64_t ToInteger(const Value& value) {
  using Limits = std::numeric_limits<int64_t>;
  if (IsNull(value)) return 0;
  return static_cast<int64_t>(std::clamp<long double>(Exact(ToNumber(value)), Limits::min(), Limits::max()));
}

Value WithAffinity(Value value, Affinity affinity) {
  if (affinity == Affinity::kText && !IsNull(value) && !IsText(value)) return ToText(value);
  if (affinity == Affinity::kNumeric && IsText(value)) {
    LeadingNumber number = ReadLeadingNumber(std::get<std::wstring>(value));
    // "12" becomes a number, but "12abc" stays a text and then sorts after all numbers.
    if (number.is_whole_text) return std::move(number.value);
  }
  return value;
}

int Compare(const Value& a, const Value& b) {
  // Two nulls give 0; a null against anything else gives -1 when it is a and 1 when it is b.
  if (IsNull(a) || IsNull(b)) return IsNull(b) - IsNull(a);
  if (IsText(a) && IsText(b)) return std::get<std::wstring>(a).compare(std::get<std::wstring>(b));
  if (IsText(a) || IsText(b)) return IsText(a) - IsText(b);
  return (Exact(a) > Exact(b)) - (Exact(a) < Exact(b));
}

// On a mismatch the last % takes one more character and matching resumes behind it. For "aab" and
// "%ab", the a at 0 matches but the next a is not b, so the pattern goes back to its a and the
// text to 1, where "ab" fits.
bool IsLike(std::wstring_view text, std::wstring_view pattern, wchar_t escape) {
  // Only the last % ever has to take more characters, so one place to come back to is enough.
  size_t after_wildcard = std::wstring_view::npos;
  size_t retry_from = 0;
  size_t p = 0;
  for (size_t t = 0; t < text.size();) {
    const bool escaped = p < pattern.size() && escape != 0 && pattern[p] == escape;
    // Steps over the escape to the character it protects, which then matches only itself. An
    // escape that ends the pattern leaves nothing to match.
    const size_t at = p + escaped;
    if (at < pattern.size() && !escaped && pattern[at] == L'%') {
      after_wildcard = ++p;
      retry_from = t;
    } else if (at < pattern.size() &&
               ((!escaped && pattern[at] == L'_') || FoldAscii(pattern[at]) == FoldAscii(text[t]))) {
      p = at + 1;
      ++t;
    } else if (after_wildcard != std::wstring_view::npos) {
      p = after_wildcard;
      t = ++retry_from;
    } else {
      return false;
    }
  }
  // The text is used up, so whatever remains of the pattern must be able to match nothing.
  return p == pattern.size() || (escape != L'%' && pattern.find_first_not_of(L'%', p) == std::wstring_view::npos);
}

}  // namespace kovu::expr
