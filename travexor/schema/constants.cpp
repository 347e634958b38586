/*
 * Defines the shared variants; the numeric defaults are doubles, while the marker is a 32-bit
 * integer.
 */
#include "travexor/schema/constants.h"

namespace kovu {

const Variant NullVariant = Variant::Null();
const Variant EmptyVariant;
const Variant ZeroVariant = 0.0;
const Variant OneVariant = 1.0;
const Variant ThirtyVariant = 30.0;
const Variant TempFieldValueMarker = int32_t{-9132753};

}  // namespace kovu
