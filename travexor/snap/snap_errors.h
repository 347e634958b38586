#pragma once

#include "platform/com/hresult.h"
#include "platform/store/errors.h"

namespace kovu::snap {

/// The input holds more rows than the caller allows.
inline constexpr HRESULT kTooManyRows = MakeHResult(0x80045123);
/// A code that the scripting side reports as its own kind of failure; nothing here raises it.
inline constexpr HRESULT kSnapServiceFault = MakeHResult(0x8004513C);
/// The travel mode's distance attribute is not in the network.
inline constexpr HRESULT kAttributeMissing = MakeHResult(0x80045003);
/// An object ID does not fit 32 bits.
inline constexpr HRESULT kObjectIdTooLarge = store_error::kIdTooLarge;

}  // namespace kovu::snap
