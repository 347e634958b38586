#pragma once

#include "platform/com/variant.h"

namespace kovu {

/// Negative, 0 or positive. Nulls come first, then 16- and 32-bit integers by value, then texts without regard to case,
/// then all other values, which count as equal.
int CompareVariantValues(const Variant& a, const Variant& b);

}  // namespace kovu
