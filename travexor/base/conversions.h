#pragma once

#include <cstdint>
#include <string>

#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "platform/store/errors.h"

// Conversions of single values that folders all over the module share.
namespace kovu {

/// Rewrites a number with any of the usual decimal and group separators into the English form: "1.234,56" and
/// "1 234,56" become "1,234.56". A lone comma is the decimal sign.
void NormalizeNumberSeparators(std::wstring& text);

/// Variant::TryChangeType into `destination`, with the separators normalised when a text becomes a real number.
/// The destination may be the source, and keeps its value on failure.
HRESULT ChangeVariantTypeInvariant(Variant& destination, const Variant& source, VarType type);

/// Turns the value itself into a text, and gives that out too. False when it does not convert.
bool VariantToString(Variant& value, std::wstring& text);

/// The days in one unit; -1 for anything but a unit of time.
double TimeUnitsToDaysFactor(Units units);

/// Seconds since 1970 as a date, with no shift of time zone.
inline double UnixTimeToVariantDate(int64_t seconds) { return OleDate::FromUnixMilliseconds(seconds * 1000).days; }

inline constexpr HRESULT kOIDOutOfRange = store_error::kIdTooLarge;

/// An object ID for the places that hold 32 bits. Throws kOIDOutOfRange when it does not fit.
int32_t GetOIDAsLong(int64_t object_id);

}  // namespace kovu
