#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/framework/copy_safe_variant.h"

/// The values of expressions and the rules that convert and compare them. The conversions are SQLite's, so that a
/// where clause selects the same rows whether it runs there or here; the other dialects bring rules of their own.
namespace kovu::expr {

using Null = std::monostate;
/// A where clause has no booleans (its truth is 1 or 0), a field expression neither integers nor booleans.
using Value = CopySafeVariant<Null, bool, int64_t, double, std::wstring>;

/// What a column makes of the value it is compared with.
enum class Affinity { kNone, kNumeric, kText };

inline bool IsNull(const Value& value) { return std::holds_alternative<Null>(value); }
inline bool IsText(const Value& value) { return std::holds_alternative<std::wstring>(value); }

std::wstring ToText(const Value& value);
/// A text gives the number it starts with, or 0. Null stays null, and a boolean is 1 or 0.
Value ToNumber(const Value& value);
double ToDouble(const Value& value);
int64_t ToInteger(const Value& value);
Value WithAffinity(Value value, Affinity affinity);

/// Negative, zero or positive. Null sorts before numbers, and numbers before texts.
int Compare(const Value& a, const Value& b);

/// `%` matches any run of characters and `_` one; ASCII letters match in either case. `escape` is 0 for none.
bool IsLike(std::wstring_view text, std::wstring_view pattern, wchar_t escape);

}  // namespace kovu::expr
