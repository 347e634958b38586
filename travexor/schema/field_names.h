#pragma once

#include <array>
#include <string_view>

// Names of the analysis-class fields that more than one part of the module reads or writes.

namespace kovu {

inline constexpr std::wstring_view kObjectIDField = L"ObjectID";
inline constexpr std::wstring_view kShapeField = L"Shape";
inline constexpr std::wstring_view kNameField = L"Name";
inline constexpr std::wstring_view kRouteNameField = L"RouteName";
inline constexpr std::wstring_view kSequenceField = L"Sequence";
inline constexpr std::wstring_view kBarrierTypeField = L"BarrierType";
inline constexpr std::wstring_view kFullEdgeField = L"FullEdge";

// Where a point lies on the network.
inline constexpr std::wstring_view kSourceIDField = L"SourceID";
inline constexpr std::wstring_view kSourceOIDField = L"SourceOID";
inline constexpr std::wstring_view kPosAlongField = L"PosAlong";
inline constexpr std::wstring_view kSideOfEdgeField = L"SideOfEdge";
inline constexpr std::wstring_view kCurbApproachField = L"CurbApproach";
inline constexpr std::wstring_view kStatusField = L"Status";
inline constexpr std::wstring_view kSnapXField = L"SnapX";
inline constexpr std::wstring_view kSnapYField = L"SnapY";
inline constexpr std::wstring_view kSnapZField = L"SnapZ";
inline constexpr std::wstring_view kDistanceToNetworkField = L"DistanceToNetworkInMeters";

/// The blob that holds what a line or polygon covers on the network.
inline constexpr std::wstring_view kLocationsField = L"Locations";

/// The four fields that together are a network location.
inline constexpr std::array kNetworkLocationFields{kSourceIDField, kSourceOIDField, kPosAlongField, kSideOfEdgeField};

// The numbered fields of the vehicle-routing and last-mile delivery classes.
inline constexpr std::array<std::wstring_view, 9> kDeliveryQuantityFields{
    L"DeliveryQuantity_1", L"DeliveryQuantity_2", L"DeliveryQuantity_3", L"DeliveryQuantity_4", L"DeliveryQuantity_5",
    L"DeliveryQuantity_6", L"DeliveryQuantity_7", L"DeliveryQuantity_8", L"DeliveryQuantity_9"};
inline constexpr std::array<std::wstring_view, 9> kPickupQuantityFields{
    L"PickupQuantity_1", L"PickupQuantity_2", L"PickupQuantity_3", L"PickupQuantity_4", L"PickupQuantity_5",
    L"PickupQuantity_6", L"PickupQuantity_7", L"PickupQuantity_8", L"PickupQuantity_9"};
inline constexpr std::array<std::wstring_view, 9> kCapacityFields{L"Capacity_1", L"Capacity_2", L"Capacity_3",
                                                                  L"Capacity_4", L"Capacity_5", L"Capacity_6",
                                                                  L"Capacity_7", L"Capacity_8", L"Capacity_9"};
inline constexpr std::array<std::wstring_view, 9> kLoadedQuantityFields{
    L"LoadedQuantity_1", L"LoadedQuantity_2", L"LoadedQuantity_3", L"LoadedQuantity_4", L"LoadedQuantity_5",
    L"LoadedQuantity_6", L"LoadedQuantity_7", L"LoadedQuantity_8", L"LoadedQuantity_9"};
inline constexpr std::array<std::wstring_view, 9> kUnloadedQuantityFields{
    L"UnloadedQuantity_1", L"UnloadedQuantity_2", L"UnloadedQuantity_3", L"UnloadedQuantity_4", L"UnloadedQuantity_5",
    L"UnloadedQuantity_6", L"UnloadedQuantity_7", L"UnloadedQuantity_8", L"UnloadedQuantity_9"};
inline constexpr std::array<std::wstring_view, 4> kViolatedConstraintFields{
    L"ViolatedConstraint_1", L"ViolatedConstraint_2", L"ViolatedConstraint_3", L"ViolatedConstraint_4"};

// The tests below are all case-sensitive, unlike the look-up of a field in a table.

/// The number of a numbered quantity, capacity or violated-constraint field (3 for "Capacity_3"), else -1.
int GetVRPArrayFieldIndex(std::wstring_view name);

/// Whether the field holds quantities or capacities as one blank-separated text.
bool IsVRPQuantityListField(std::wstring_view name);

/// What a per-attribute field's name begins with; the network attribute's name follows.
inline constexpr std::wstring_view SublayerFieldPrefixes[] = {
    L"Breaks_", L"Attr_",      L"Cumul_",          L"Wait_",   L"CumulWait_", L"Violation_", L"CumulViolation_",
    L"Total_",  L"TotalWait_", L"TotalViolation_", L"Cutoff_", L"FromCumul_", L"ToCumul_",   L"TotalWeighted_"};
bool HasSublayerFieldPrefix(std::wstring_view name);

inline constexpr std::wstring_view LocationIdFieldNames[] = {L"StopOID", L"IncidentOID", L"FacilityOID"};
bool IsLocationIdFieldName(std::wstring_view name);

inline constexpr std::wstring_view TimeWindowFieldNames[] = {L"TimeWindowStart", L"TimeWindowEnd", L"MaxViolationTime",
                                                             L"ViolatedConstraints"};
bool IsTimeWindowFieldName(std::wstring_view name);

/// What a cursor over a solver result accepts in place of a field name, to get the row's shape in that form.
inline constexpr std::wstring_view ShapeFieldTokens[] = {L"SHAPE@",    L"SHAPE@JSON", L"SHAPE@WKB",
                                                         L"SHAPE@WKT", L"SHAPE@XY",   L"SHAPE@XYZ"};
bool IsShapeFieldToken(std::wstring_view name);

}  // namespace kovu
