#pragma once

#include <cstdint>

#include "platform/com/variant.h"
#include "platform/framework/units.h"

// Field values and settings, converted between units.

namespace kovu {

/// The value in minutes; as it is when `units` do not measure time, and 0 when it is no number.
double ConvertMinutesFromUnits(const Variant& value, Units units);

/// Converts a number, or each number of a blank-separated text; an item that is no number leaves only its blank. A time
/// that is converted to units of another kind comes out in minutes.
/// E_UNEXPECTED for equal units; E_FAIL for a value that is neither a number nor a text.
HRESULT ConvertVariantUnits(const Variant& value, Units from, Units to, Variant* converted);

/// The units in which the platform's tool parameters give a time span.
enum class TimeSpanUnits : int32_t { kUnknown = 0, kSeconds = 2, kMinutes = 3, kHours = 4, kDays = 5 };

/// The value as it is when either side is not one of the four units of time.
double ConvertTimeValue(double value, TimeSpanUnits from, Units to);

}  // namespace kovu
