/*
 * Defines the solver's result codes as inline constants, so that all sources including them share
 * one definition. The values have the HRESULT failure bit set and the interface facility, 4, in
 * which a component assigns its own low 16 bits. Each value must stay unique, or callers could not
 * tell two failures apart.
 */
#pragma once

#include "platform/com/hresult.h"

/// The codes of the last-mile delivery solver's own failures.
namespace kovu::lmd_error {

inline constexpr HRESULT kTimeUnitsNotTime = MakeHResult(0x800450C9);
inline constexpr HRESULT kDistanceUnitsNotDistance = MakeHResult(0x800450CA);
inline constexpr HRESULT kImpedanceNotTime = MakeHResult(0x800450CB);
inline constexpr HRESULT kOneAccumulateAttribute = MakeHResult(0x800450CC);
inline constexpr HRESULT kAccumulateNotDistance = MakeHResult(0x800450CD);
inline constexpr HRESULT kTravelModeNotTime = MakeHResult(0x80045124);
inline constexpr HRESULT kStartDateNotDate = MakeHResult(0x80045143);
inline constexpr HRESULT kStartDateNotDateOnly = MakeHResult(0x80045144);
inline constexpr HRESULT kStartDateBefore1970 = MakeHResult(0x80045145);
inline constexpr HRESULT kStartDateAfter9999 = MakeHResult(0x80045146);
inline constexpr HRESULT kStartTimeNotDate = MakeHResult(0x80045147);
inline constexpr HRESULT kStartTimeNotTimeOnly = MakeHResult(0x80045148);
inline constexpr HRESULT kMaxTotalTimeNotNumber = MakeHResult(0x80045149);
// The numbering is hexadecimal: 0x80045149 is followed by 0x8004514A, not by 0x80045150, which is
// kNoTimeZones.
inline constexpr HRESULT kMaxTotalTimeNotPositive = MakeHResult(0x8004514A);
inline constexpr HRESULT kMaxTotalTimeOverYear = MakeHResult(0x8004514B);
inline constexpr HRESULT kSequenceGapNotPositive = MakeHResult(0x8004514C);
inline constexpr HRESULT kTrueShapeWithoutMeasures = MakeHResult(0x8004514D);
inline constexpr HRESULT kTravelModeWithoutDistance = MakeHResult(0x8004514E);
inline constexpr HRESULT kAccumulateRequired = MakeHResult(0x8004514F);
inline constexpr HRESULT kNoTimeZones = MakeHResult(0x80045150);
// Warnings of the written answer.
inline constexpr HRESULT kRouteAtOrderCountLimit = MakeHResult(0x80045151);
// The failure bit is set in the warning codes too, so severity alone does not tell them from the
// errors above.
inline constexpr HRESULT kSequencesMultiplied = MakeHResult(0x80045152);

}  // namespace kovu::lmd_error
