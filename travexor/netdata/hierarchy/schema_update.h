#pragma once

#include <string>
#include <vector>

#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu {
class NetworkDataset;
struct NetworkAttribute;
struct NetworkSchema;
}  // namespace kovu

namespace kovu::hierarchy {

class HierarchyLog;

inline constexpr std::wstring_view kHierarchyField = L"Kovu_Hier";
inline constexpr std::wstring_view kBoundaryField = L"Kovu_HF";
inline constexpr std::wstring_view kSubgraphField = L"Kovu_SubgraphID";
inline constexpr std::wstring_view kImpedancePropertiesName = L"GeneratedHierarchyImpedanceProperties";

/// Which beacon fields serve a travel mode's impedance, how a beacon value converts to its unit, and from which level
/// on it takes part.
struct HierarchyImpedance {
  int32_t minimum_level = kTopLevel;
  double conversion_factor = 1;
  std::wstring beacon_base;
  std::wstring impedance;
};

std::vector<HierarchyImpedance> HierarchyImpedances(const NetworkSchema& network);
/// As JSON: {"Minutes": {"MinimumHierarchyGenerationLevel": 1, "BeaconBaseName": ..., ...}, ...}.
std::wstring HierarchyImpedancesText(const std::vector<HierarchyImpedance>& impedances);

/// The factor from seconds (a time) or metres (a length) to the unit; 1 for other units.
double FactorFromBaseUnit(Units units);

/// An attribute that is not the network's hierarchy yet holds the name that the hierarchy attribute which generation
/// adds would take: "Hierarchy", where the network has no hierarchy. Null when there is none.
const NetworkAttribute* AttributeInPlaceOfHierarchy(const NetworkSchema& schema);

/// Adds to every edge source the 32-bit fields of the levels, the subgraph and each beacon value, and to the schema
/// the attributes that read them, three hierarchy levels, the impedance properties, and hierarchy use in every travel
/// mode. What is there already is kept; the network must be built again afterwards.
void UpdateHierarchySchema(NetworkDataset& network, int beacon_count, const HierarchyLog& log);

/// The schema part of that, for a schema whose sources already have the fields.
void AddHierarchyAttributes(NetworkSchema& schema, const std::vector<BeaconField>& beacon_fields,
                            const HierarchyLog& log);

}  // namespace kovu::hierarchy
