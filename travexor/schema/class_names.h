#pragma once

#include <optional>
#include <string_view>

// The names of the analysis classes, and the member names under which they appear in JSON documents.

namespace kovu {

inline constexpr std::wstring_view kStopsClass = L"Stops";
inline constexpr std::wstring_view kRoutesClass = L"Routes";
inline constexpr std::wstring_view kFacilitiesClass = L"Facilities";
inline constexpr std::wstring_view kIncidentsClass = L"Incidents";
inline constexpr std::wstring_view kCFRoutesClass = L"CFRoutes";
inline constexpr std::wstring_view kOriginsClass = L"Origins";
inline constexpr std::wstring_view kDestinationsClass = L"Destinations";
inline constexpr std::wstring_view kODLinesClass = L"ODLines";
inline constexpr std::wstring_view kDemandPointsClass = L"DemandPoints";
inline constexpr std::wstring_view kLALinesClass = L"LALines";
inline constexpr std::wstring_view kSAPolygonsClass = L"SAPolygons";
inline constexpr std::wstring_view kSALinesClass = L"SALines";
inline constexpr std::wstring_view kOrdersClass = L"Orders";
inline constexpr std::wstring_view kDepotsClass = L"Depots";
inline constexpr std::wstring_view kDepotVisitsClass = L"DepotVisits";
inline constexpr std::wstring_view kBreaksClass = L"Breaks";
inline constexpr std::wstring_view kRouteZonesClass = L"RouteZones";
inline constexpr std::wstring_view kZonesClass = L"Zones";
inline constexpr std::wstring_view kRouteRenewalsClass = L"RouteRenewals";
inline constexpr std::wstring_view kOrderPairsClass = L"OrderPairs";
inline constexpr std::wstring_view kOrderSpecialtiesClass = L"OrderSpecialties";
inline constexpr std::wstring_view kRouteSpecialtiesClass = L"RouteSpecialties";
inline constexpr std::wstring_view kBarriersClass = L"Barriers";
inline constexpr std::wstring_view kPolylineBarriersClass = L"PolylineBarriers";
inline constexpr std::wstring_view kPolygonBarriersClass = L"PolygonBarriers";

/// Whether this is the exact name of the point, line or polygon barrier class.
constexpr bool IsBarrierClassName(std::wstring_view name) {
  return name == kBarriersClass || name == kPolylineBarriersClass || name == kPolygonBarriersClass;
}

/// How JSON documents call an input class.
struct JsonClassName {
  std::wstring_view class_name;
  std::wstring_view json_name;        ///< The name that routing services use.
  std::wstring_view camel_case_name;  ///< Empty where the class has none.
};

inline constexpr JsonClassName JsonClassNames[] = {
    {kStopsClass, L"stops", L"stops"},
    {kBarriersClass, L"point_barriers", L"barriers"},
    {kPolylineBarriersClass, L"line_barriers", L"polylineBarriers"},
    {kPolygonBarriersClass, L"polygon_barriers", L"polygonBarriers"},
    {kIncidentsClass, L"incidents", L"incidents"},
    {kFacilitiesClass, L"facilities", L"facilities"},
    {kDemandPointsClass, L"demand_points", {}},
    {kOriginsClass, L"origins", L"origins"},
    {kDestinationsClass, L"destinations", L"destinations"},
    {kOrdersClass, L"orders", {}},
    {kDepotsClass, L"depots", {}},
};

// The look-ups match without regard to case.
std::optional<std::wstring_view> FindClassOfJsonName(std::wstring_view json_name);
std::optional<std::wstring_view> FindClassJsonName(std::wstring_view class_name);
std::optional<std::wstring_view> FindClassCamelCaseName(std::wstring_view class_name);

}  // namespace kovu
