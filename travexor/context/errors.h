/*
 * Names the HRESULTs that tell the failures of the analysis context apart, as compile-time
 * constants. All have the top bit set, so FAILED() holds for each, and facility 4, FACILITY_ITF,
 * whose codes have a meaning only together with the interface that returned them.
 */
#pragma once

#include "platform/com/hresult.h"

/// The failure codes of the analysis context.
namespace kovu::context_error {

inline constexpr HRESULT kNoMemoryForShape = MakeHResult(0x80045030);
// For example, 0x800450F3 splits into severity 1, facility 4 and code 0x50F3. A new constant needs
// a code that no other one here has, or callers cannot tell the two apart.
inline constexpr HRESULT kAlreadyInitialized = MakeHResult(0x800450F3);
inline constexpr HRESULT kNotInitialized = MakeHResult(0x800450F4);
inline constexpr HRESULT kDefinitionWithoutName = MakeHResult(0x800450F5);
inline constexpr HRESULT kDefinitionWithoutFields = MakeHResult(0x800450F6);
inline constexpr HRESULT kSecondShapeField = MakeHResult(0x800450F7);
inline constexpr HRESULT kSecondGroupOrSequenceField = MakeHResult(0x800450F8);
inline constexpr HRESULT kGroupAndSequenceField = MakeHResult(0x800450F9);
inline constexpr HRESULT kShapeAsGroupOrSequence = MakeHResult(0x800450FA);
inline constexpr HRESULT kSequenceFieldNotInteger = MakeHResult(0x800450FB);
inline constexpr HRESULT kGroupFieldNotTextOrInteger = MakeHResult(0x800450FC);
inline constexpr HRESULT kShapeInNonFeatureClass = MakeHResult(0x800450FD);
inline constexpr HRESULT kFeatureClassWithoutShape = MakeHResult(0x800450FE);
inline constexpr HRESULT kGeometryInvalid = MakeHResult(0x80045109);
inline constexpr HRESULT kNotBound = MakeHResult(0x8004511D);
inline constexpr HRESULT kSourceNamesNotValid = MakeHResult(0x8004513D);
inline constexpr HRESULT kNoSourceToLocateOn = MakeHResult(0x8004513E);
inline constexpr HRESULT kLocateKeyMissing = MakeHResult(0x8004513F);
inline constexpr HRESULT kLocateValueInvalid = MakeHResult(0x80045140);

}  // namespace kovu::context_error
