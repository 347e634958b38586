#pragma once

// The names of a traversal result's fields, sources and properties.

#include <string>
#include <string_view>

namespace kovu {

// Beside these, every element row has an object ID, a shape, "SourceID" and "SourceOID".
inline constexpr std::wstring_view kEIDField = L"EID";
inline constexpr std::wstring_view kFromPositionField = L"FromPosition";
inline constexpr std::wstring_view kToPositionField = L"ToPosition";
inline constexpr std::wstring_view kFromJunctionIDField = L"FromJunctionID";
inline constexpr std::wstring_view kToJunctionIDField = L"ToJunctionID";
inline constexpr std::wstring_view kFromEdgeIDField = L"FromEdgeID";
inline constexpr std::wstring_view kToEdgeIDField = L"ToEdgeID";

/// The object ID of the route that an element belongs to.
inline constexpr std::wstring_view kRouteIDField = L"RouteID";
/// Before an attribute's name: the element's own value, and the running total at its end.
inline constexpr std::wstring_view kAttrPrefix = L"Attr_";
inline constexpr std::wstring_view kCumulPrefix = L"Cumul_";

/// The name of the field that holds an attribute under a prefix, such as "Attr_Minutes".
inline std::wstring Prefixed(std::wstring_view prefix, std::wstring_view attribute) {
  return std::wstring(prefix).append(attribute);
}

/// Before the name of a source of the network.
inline constexpr std::wstring_view kNetworkSourcePrefix = L"ND_";
inline constexpr std::wstring_view kImplicitTurnsSource = L"ImplicitTurns";
/// The junctions at which an edge is cut because its cost changes there.
inline constexpr std::wstring_view kMidspanJunctionsSource = L"MidspanJunctions";

inline constexpr std::wstring_view kHasGapsProperty = L"HasGapsInEdgeCumulativeImpedances";
inline constexpr std::wstring_view kTraversedSoftRestrictionsProperty = L"TraversedSoftRestrictionAttributes";
inline constexpr std::wstring_view kForwardOrderProperty = L"FeaturesPopulatedInForwardTraversalOrder";

}  // namespace kovu
