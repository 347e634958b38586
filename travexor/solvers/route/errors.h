/*
 * Gives the route solver's failures and warnings an HRESULT each. All of them have the top bit
 * set, so the standard FAILED test holds even for one that is used as a warning; only the code
 * itself tells them apart.
 */
#pragma once

#include "travexor/solvers/framework/errors.h"

/// The codes of the route solver's own failures and warnings.
namespace kovu::route_error {

inline constexpr HRESULT kNoPath = MakeHResult(0x8004500A);
inline constexpr HRESULT kWindowsNeedTimeImpedance = MakeHResult(0x80045019);
inline constexpr HRESULT kInvalidTimeWindow = MakeHResult(0x8004501A);
inline constexpr HRESULT kPreservedStopCutOff = MakeHResult(0x8004501B);
inline constexpr HRESULT kNoPathFirstToLast = MakeHResult(0x8004502B);
inline constexpr HRESULT kMixedWindowDates = MakeHResult(0x80045032);
inline constexpr HRESULT kStartWithoutDate = MakeHResult(0x80045033);
inline constexpr HRESULT kNoValidRoute = MakeHResult(0x80045034);
inline constexpr HRESULT kStartBefore1970 = MakeHResult(0x8004503F);
inline constexpr HRESULT kCannotPreserveFirst = MakeHResult(0x80045040);
inline constexpr HRESULT kCannotPreserveLast = MakeHResult(0x80045041);
inline constexpr HRESULT kStartAfter9999 = MakeHResult(0x80045053);
// Loading and solving the internal matrix have separate codes, although the two messages about
// that matrix share one text.
inline constexpr HRESULT kCannotLoadInternalMatrix = MakeHResult(0x800450D4);
inline constexpr HRESULT kCannotSolveInternalMatrix = MakeHResult(0x800450EC);
inline constexpr HRESULT kUnassignedStops = MakeHResult(0x800450F0);
inline constexpr HRESULT kAmbiguousTimeZone = MakeHResult(0x800450F2);
inline constexpr HRESULT kLocalStartWithUtcWindows = MakeHResult(0x80045122);

}  // namespace kovu::route_error
