#pragma once

#include "travexor/solvers/framework/errors.h"

/// The codes of the closest-facility solver's own failures and warnings.
namespace kovu::cf_error {

inline constexpr HRESULT kNoFacilityFound = MakeHResult(0x80045043);
inline constexpr HRESULT kSeveralTimeZones = MakeHResult(0x80045117);

}  // namespace kovu::cf_error
