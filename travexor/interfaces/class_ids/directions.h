/*
 * Fixes the IDs for the classes of street directions as inline compile-time constants that depend
 * on nothing but Guid. All of them have that one type, so the compiler accepts any of them where
 * another is meant, and only the name tells them apart.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the classes of street directions. Stored files rely on them.

namespace kovu {

inline constexpr Guid CLSID_RZStreetDirections{"{A0EEC634-8477-46AC-A5E9-510FF650FDAF}"};
// Differs from the constant above by a single letter in its name, yet it is another class:
// B786BF83 here, A0EEC634 for the plural.
inline constexpr Guid CLSID_RZStreetDirection{"{B786BF83-B8F6-438E-9502-517D9FF39445}"};
inline constexpr Guid CLSID_RZStreetDirectionsContainer{"{682566D2-EAF4-4904-9F7A-47CE497BB20A}"};
inline constexpr Guid CLSID_RZStreetDirectionArray{"{2CAFB614-4822-4D8B-A7E3-B965B6A58C4D}"};
inline constexpr Guid CLSID_RZStreetDirectionEventArray{"{513C4C25-8508-4E5A-92E2-1128C54EA107}"};
inline constexpr Guid CLSID_RZStreetDirectionEvent{"{A94F133B-8095-4E99-BC6C-091E53A6363C}"};
inline constexpr Guid CLSID_RZDirectionsStringTypeArray{"{CD452BF5-69D4-4BE1-B3EA-829ADF325A92}"};
inline constexpr Guid CLSID_RZStreetDirectionsAgent{"{C21BC9A1-B784-48F1-8FE7-DF7F12F77D72}"};
// The names with Compact have IDs of their own and are not aliases: this agent is F2AB0A09, the
// one without Compact C21BC9A1. Replacing one by the other selects a different class.
inline constexpr Guid CLSID_RZCompactStreetDirectionsAgent{"{F2AB0A09-43C3-4BE3-BB74-1B60E04B3DD0}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionsContainer{"{794347A0-6747-4354-97D9-291B10A8A7F2}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionSummary{"{53E79870-C4B9-4D8F-967E-FDEF95699723}"};
inline constexpr Guid CLSID_RZCompactStreetDirections{"{FEDE26F0-EB78-49DB-B939-EDE35AF150B6}"};
inline constexpr Guid CLSID_RZCompactStreetDirection{"{890D789F-1322-4B34-B559-F35C916149CB}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionArray{"{ECFD85AD-8191-47F4-986F-C7439FA86B2C}"};
inline constexpr Guid CLSID_RZDirectionsXEngine{"{74EA0769-5F7F-47E8-9428-16680D5AB305}"};
inline constexpr Guid CLSID_RZDirectionsOutput{"{76EA017D-CD0D-4A12-BCE7-3AEC9F496E62}"};
inline constexpr Guid CLSID_RZDirectionPoint{"{B793F483-B79B-4C02-9396-4476CC422B37}"};
inline constexpr Guid CLSID_RZElementName{"{045F7DB1-69D0-4820-A794-8E81CA620DEF}"};

}  // namespace kovu
