#pragma once

#include "travexor/solvers/framework/errors.h"

/// The codes of the service-area solver's own failures.
namespace kovu::sa_error {

inline constexpr HRESULT kInvalidBreaks = MakeHResult(0x8004502F);
inline constexpr HRESULT kNoOutput = MakeHResult(0x80045071);
inline constexpr HRESULT kSeveralTimeZones = MakeHResult(0x80045114);
/// A success: some facilities were not served.
inline constexpr HRESULT kPartialSolution = 0x00045002;

}  // namespace kovu::sa_error
