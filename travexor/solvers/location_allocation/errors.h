#pragma once

#include "travexor/solvers/framework/errors.h"

/// The codes of the location-allocation solver's own failures.
namespace kovu::la_error {

inline constexpr HRESULT kZeroTransformationParameter = MakeHResult(0x800450EA);

}  // namespace kovu::la_error
