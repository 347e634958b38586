#pragma once

// The network's travel modes as hierarchy generation sees them, and the names of the beacon fields they give.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/units.h"

namespace kovu {
struct NetworkAttribute;
struct NetworkSchema;
}  // namespace kovu

namespace kovu::hierarchy {

/// Levels run from 1, the top, to 15.
inline constexpr int kTopLevel = 1;
inline constexpr int kLowestLevel = 15;
/// Where travel modes that are not driven by time begin to take part.
inline constexpr int kWalkingLevel = 13;

struct HierarchyTravelMode {
  int32_t impedance_id = 0;
  int32_t index = 0;  ///< In the network's list of travel modes; also its place in every cost array.
  double transition_penalty = 0;
  std::vector<int32_t> prohibiting_restrictions;
  std::wstring impedance;
  std::wstring name;
  std::wstring type;
  Units units = Units::kUnknown;
  uint8_t minimum_level = kTopLevel;
  bool u_turns_allowed = false;

  /// Beacons are computed for these alone.
  bool IsAutomobile() const { return type == L"AUTOMOBILE" && (IsTimeUnit(units) || IsLengthUnit(units)); }
};

enum class TravelModeChoice { kAll, kAutomobileOnly };

/// In the network's order.
std::vector<HierarchyTravelMode> HierarchyTravelModes(const NetworkSchema& network, TravelModeChoice choice);

/// Whether the restriction prohibits by default rather than avoids or prefers.
bool IsProhibitingRestriction(const NetworkAttribute& restriction);

/// The impedances that beacons are computed for: those of the automobile travel modes, each once, in order of first
/// appearance. The beacon fields, the beacon cache and the source updates all number impedances by this one list.
struct BeaconImpedance {
  std::wstring name;
  int32_t cost_index = 0;  ///< Of its first travel mode.
};
std::vector<BeaconImpedance> BeaconImpedances(const std::vector<HierarchyTravelMode>& automobile_modes);

/// "Kovu_TravelTime_1_BF": the value at an edge's from-junction; "_BT" at its to-junction.
struct BeaconField {
  std::wstring name;
  size_t impedance = 0;
  size_t beacon = 0;
  bool at_from_junction = false;
};

/// For each impedance and beacon, the "_BF" field and then the "_BT" field.
std::vector<BeaconField> BeaconFields(const std::vector<BeaconImpedance>& impedances, int beacon_count);

}  // namespace kovu::hierarchy
