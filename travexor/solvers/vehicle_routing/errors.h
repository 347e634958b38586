/*
 * Names the HRESULT values of this solver's failures, so that callers can tell them apart by code
 * while the wording comes from kovu::Message.
 */
#pragma once

#include "travexor/solvers/framework/errors.h"

/// The codes of the vehicle routing solver's own failures.
namespace kovu::vrp_error {

// The set high bit marks these values as failures, and facility 4 is the one that COM leaves to
// each interface to define.
inline constexpr HRESULT kTimeUnitsNotTime = MakeHResult(0x800450C9);
inline constexpr HRESULT kDistanceUnitsNotDistance = MakeHResult(0x800450CA);
inline constexpr HRESULT kOneAccumulator = MakeHResult(0x800450CC);
inline constexpr HRESULT kDefaultDateTooEarly = MakeHResult(0x800450CE);
inline constexpr HRESULT kDefaultDateTooLate = MakeHResult(0x800450CF);
inline constexpr HRESULT kInvalidInput = MakeHResult(0x800450D2);
// Covers both a key without a configured engine and a library that made none; the message tells
// which.
inline constexpr HRESULT kEngineError = MakeHResult(0x800450D5);
inline constexpr HRESULT kTimeWindowPenaltyNegative = MakeHResult(0x800450D8);
inline constexpr HRESULT kTimeWindowPenaltyTooLarge = MakeHResult(0x800450D9);
inline constexpr HRESULT kTransitPenaltyNegative = MakeHResult(0x800450DE);
inline constexpr HRESULT kTransitPenaltyTooLarge = MakeHResult(0x800450DF);
inline constexpr HRESULT kNoOrdersRouted = MakeHResult(0x800450E6);
inline constexpr HRESULT kInvalidContext = MakeHResult(0x80045023);
inline constexpr HRESULT kTravelModeNotTime = MakeHResult(0x80045124);

}  // namespace kovu::vrp_error
