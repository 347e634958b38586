#pragma once

#include "travexor/solvers/framework/errors.h"

/// The codes of the cost-matrix solver's own failures and warnings.
namespace kovu::od_error {

inline constexpr HRESULT kNoDestinationFound = MakeHResult(0x80045044);
inline constexpr HRESULT kTwoOutputs = MakeHResult(0x80045074);
inline constexpr HRESULT kNoOutput = MakeHResult(0x80045075);
inline constexpr HRESULT kSeveralTimeZones = MakeHResult(0x80045115);
inline constexpr HRESULT kEndTimeNotSupported = MakeHResult(0x80045116);

}  // namespace kovu::od_error
