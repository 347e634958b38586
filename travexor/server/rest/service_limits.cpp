/*
 * Collects a service's configured limits into one flat JSON object. The names to look up stand in
 * fixed lists, one for general settings and one for each kind of solver, and a single routine
 * reads a list from the service's properties and copies what it finds. The order within a list
 * carries meaning, because a name ending in "Units" is looked up only if the name just before it
 * was written.
 */
#include "travexor/server/rest/service_limits.h"

#include <span>
#include <string_view>

#include "platform/framework/text.h"
#include "travexor/interfaces/server_parameters.h"

namespace kovu {
namespace {

// These go into the object whatever kind is asked for, so their names carry no solver prefix.
constexpr std::wstring_view kGeneralLimits[] = {
    L"AllowSaveLayerOnServer",
    L"DefaultOutputGeometryPrecision",
    L"DefaultOutputGeometryPrecisionUnits",
};

// A name ending in "Units" has to stand directly after its limit. With another name put between
// Route_ForceHierarchyBeyondDistance and its units, the units would depend on that other name
// instead.
constexpr std::wstring_view kRouteLimits[] = {
    L"Route_AllowOptimizedRoute",
    L"Route_AllowTimeWindows",
    L"Route_ForceHierarchyBeyondDistance",
    L"Route_ForceHierarchyBeyondDistanceUnits",
    L"Route_MaxBarriers",
    L"Route_MaxFeaturesInLineBarriers",
    L"Route_MaxFeaturesInPolygonBarriers",
    L"Route_MaxStops",
    L"Route_MaxGeodesicDistance",
    L"Route_MaxGeodesicDistanceUnits",
    L"Route_MaxGeodesicDistanceWhenWalking",
    L"Route_MaxGeodesicDistanceUnitsWhenWalking",
    L"Route_MaxSolveTimeInMilliseconds",
};

constexpr std::wstring_view kClosestFacilityLimits[] = {
    L"ClosestFacility_ForceHierarchyBeyondDistance",
    L"ClosestFacility_ForceHierarchyBeyondDistanceUnits",
    L"ClosestFacility_MaxBarriers",
    L"ClosestFacility_MaxFacilities",
    L"ClosestFacility_MaxFacilitiesToFind",
    L"ClosestFacility_MaxFeaturesInLineBarriers",
    L"ClosestFacility_MaxFeaturesInPolygonBarriers",
    L"ClosestFacility_MaxIncidents",
    L"ClosestFacility_MaxGeodesicDistance",
    L"ClosestFacility_MaxGeodesicDistanceUnits",
    L"ClosestFacility_MaxGeodesicDistanceWhenWalking",
    L"ClosestFacility_MaxGeodesicDistanceUnitsWhenWalking",
    L"ClosestFacility_MaxSolveTimeInMilliseconds",
};

constexpr std::wstring_view kODCostMatrixLimits[] = {
    L"ODCostMatrix_ForceHierarchyBeyondDistance",
    L"ODCostMatrix_ForceHierarchyBeyondDistanceUnits",
    L"ODCostMatrix_MaxBarriers",
    L"ODCostMatrix_MaxDestinations",
    L"ODCostMatrix_MaxDestinationsToFind",
    L"ODCostMatrix_MaxFeaturesInLineBarriers",
    L"ODCostMatrix_MaxFeaturesInPolygonBarriers",
    L"ODCostMatrix_MaxOrigins",
    L"ODCostMatrix_RequireSparseMatrix",
    L"ODCostMatrix_MaxGeodesicDistance",
    L"ODCostMatrix_MaxGeodesicDistanceUnits",
    L"ODCostMatrix_MaxGeodesicDistanceWhenWalking",
    L"ODCostMatrix_MaxGeodesicDistanceUnitsWhenWalking",
    L"ODCostMatrix_MaxSolveTimeInMilliseconds",
};

// The limits ending in "Other" have no units entry. They stand after a finished pair or before the
// next limit, so that they never part a limit from its units.
constexpr std::wstring_view kServiceAreaLimits[] = {
    L"ServiceArea_AllowDetailedPolygons",
    L"ServiceArea_AllowLines",
    L"ServiceArea_ForceHierarchyBeyondDistance",
    L"ServiceArea_ForceHierarchyBeyondDistanceUnits",
    L"ServiceArea_ForceHierarchyBeyondTime",
    L"ServiceArea_ForceHierarchyBeyondTimeUnits",
    L"ServiceArea_ForceHierarchyBeyondOther",
    L"ServiceArea_MaxBarriers",
    L"ServiceArea_MaxBreaks",
    L"ServiceArea_MaxFacilities",
    L"ServiceArea_MaxFeaturesInLineBarriers",
    L"ServiceArea_MaxFeaturesInPolygonBarriers",
    L"ServiceArea_MaxPolygonTrimDistance",
    L"ServiceArea_MaxPolygonTrimDistanceUnits",
    L"ServiceArea_MaxBreakValue_Length",
    L"ServiceArea_MaxBreakValue_LengthUnits",
    L"ServiceArea_MaxBreakValue_Other",
    L"ServiceArea_MaxBreakValue_Time",
    L"ServiceArea_MaxBreakValue_TimeUnits",
    L"ServiceArea_MaxBreakValue_Walking_Length",
    L"ServiceArea_MaxBreakValue_Walking_LengthUnits",
    L"ServiceArea_MaxBreakValue_Walking_Time",
    L"ServiceArea_MaxBreakValue_Walking_TimeUnits",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_Length",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_LengthUnits",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_Time",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_TimeUnits",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_Walking_Length",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_Walking_LengthUnits",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_Walking_Time",
    L"ServiceArea_MaxBreakValue_DetailedPolygons_Walking_TimeUnits",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_Length",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_LengthUnits",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_Time",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_TimeUnits",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_Walking_Length",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_Walking_LengthUnits",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_Walking_Time",
    L"ServiceArea_MaxBreakValue_ServiceAreaLines_Walking_TimeUnits",
    L"ServiceArea_MaxSolveTimeInMilliseconds",
};
// Copies the named properties that have a value into `limits`, in list order, and leaves out the
// rest, so that a client sees a missing member and not an empty one. The flag starts as false for
// each list, so units at the head of a list would be skipped.
void PutLimits(IRZServerProperties& properties, std::span<const std::wstring_view> names, Json& limits) {
  bool previous_written = false;
  for (const std::wstring_view name : names) {
    // With Route_MaxGeodesicDistance unset, Route_MaxGeodesicDistanceUnits is passed over even if
    // it is configured, since units alone limit nothing. Skipping leaves the flag false, which
    // does not affect the next name unless that one ends in "Units" too.
    if (EndsWithNoCase(name, L"Units") && !previous_written) continue;
    std::wstring value;
    // A failed lookup counts the same as an empty value: the limit is left out and no error
    // reaches the caller.
    previous_written = Succeeded(properties.GetStringProperty(name, L"", &value)) && !value.empty();
    if (previous_written) limits.Set(name, value);
  }
}

}  // namespace

// The general settings come first, then the lists of the selected kinds. The solver prefixes keep
// the names apart, so all four lists fit into one object without overwriting each other. A service
// with none of these properties set gives an empty object, not null.
Json ServiceLimits(IRZServerProperties& properties, std::optional<ServerLayerType> kind) {
  Json limits = Json::Object();
  PutLimits(properties, kGeneralLimits, limits);
  // No kind selects all four lists; kRoute, for example, selects only the Route_ names beside the
  // general ones. A new solver kind needs its own list and its own line below, or it would get the
  // general settings alone.
  const auto selected = [&](ServerLayerType type) { return !kind || *kind == type; };
  if (selected(ServerLayerType::kRoute)) PutLimits(properties, kRouteLimits, limits);
  if (selected(ServerLayerType::kClosestFacility)) PutLimits(properties, kClosestFacilityLimits, limits);
  if (selected(ServerLayerType::kODCostMatrix)) PutLimits(properties, kODCostMatrixLimits, limits);
  if (selected(ServerLayerType::kServiceArea)) PutLimits(properties, kServiceAreaLimits, limits);
  return limits;
}

}  // namespace kovu
