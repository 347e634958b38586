/*
 * Defines the network's own HRESULT codes, each with the top bit set, so that FAILED is true for
 * them.
 */
#pragma once

#include "platform/com/error.h"

namespace kovu {

inline constexpr HRESULT kInvalidElementId = static_cast<HRESULT>(0x80042271);
inline constexpr HRESULT kNetworkNotBuilt = static_cast<HRESULT>(0x80042272);
inline constexpr HRESULT kGraphFileDamaged = static_cast<HRESULT>(0x80042273);
inline constexpr HRESULT kNetworkNotBuildable = static_cast<HRESULT>(0x80042275);

}  // namespace kovu
