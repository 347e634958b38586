/*
 * Turns the travel modes of a network schema into the modes that hierarchy generation works with,
 * and from these derives the beacon impedances and the names of their fields. HierarchyTravelModes
 * settles levels, penalties and prohibiting restrictions; its result feeds BeaconImpedances, whose
 * list in turn feeds BeaconFields. The later steps refer to the earlier ones by position, so the
 * order of each list matters.
 */
#include "travexor/netdata/hierarchy/travel_modes.h"

#include <algorithm>

#include "platform/network/network_schema.h"

namespace kovu::hierarchy {
namespace {

/// Thirty seconds in a unit of time.
double TransitionPenaltyIn(Units units) { return 30 / SecondsPerUnit(units); }

bool IsDrivenByTime(const HierarchyTravelMode& mode) {
  return (mode.type == L"AUTOMOBILE" || mode.type == L"TRUCK") && IsTimeUnit(mode.units);
}

}  // namespace

// Without a usage parameter the restriction prohibits. With one, the sign of its default decides:
// a negative value prohibits, zero or more does not, and a default that is missing or cannot be
// read as a number counts as -1.
bool IsProhibitingRestriction(const NetworkAttribute& restriction) {
  const auto usage =
      std::ranges::find(restriction.parameters, ParameterUsage::kRestrictionUsage, &AttributeParameter::usage);
  if (usage == restriction.parameters.end()) return true;
  double value = -1;
  if (usage->default_value.HasValue()) {
    try {
      value = usage->default_value.ToDouble();
    } catch (const std::exception&) {
      value = -1;
    }
  }
  return value < 0;
}

std::vector<HierarchyTravelMode> HierarchyTravelModes(const NetworkSchema& network, TravelModeChoice choice) {
  std::vector<HierarchyTravelMode> modes;
  bool any_driven_by_time = false;
  for (size_t i = 0; i < network.travel_modes.size(); ++i) {
    const TravelModeSettings& settings = network.travel_modes[i];
    const NetworkAttribute& impedance = network.Attribute(settings.impedance_attribute);
    HierarchyTravelMode mode{.impedance_id = impedance.id,
                             .index = static_cast<int32_t>(i),
                             .impedance = impedance.name,
                             .name = settings.name,
                             .type = settings.type,
                             .units = impedance.units,
                             .minimum_level = kWalkingLevel,
                             .u_turns_allowed = settings.u_turns != UTurnPolicy::kNever};
    // This comes before the filter on automobiles, so a timed truck mode that is then left out
    // still counts below, and both choices give a mode the same minimum level. In minutes the
    // penalty is 30 / 60 = 0.5.
    if (IsDrivenByTime(mode)) {
      mode.minimum_level = kTopLevel;
      mode.transition_penalty = TransitionPenaltyIn(mode.units);
      any_driven_by_time = true;
    }
    if (choice == TravelModeChoice::kAutomobileOnly && !mode.IsAutomobile()) continue;
    for (const std::wstring& name : settings.restrictions) {
      const NetworkAttribute& restriction = network.Attribute(name);
      if (IsProhibitingRestriction(restriction)) mode.prohibiting_restrictions.push_back(restriction.id);
    }
    modes.push_back(std::move(mode));
  }
  // With no timed mode to fill the upper levels, the remaining modes take part from the top
  // instead of from kWalkingLevel.
  if (!any_driven_by_time) {
    for (HierarchyTravelMode& mode : modes) mode.minimum_level = kTopLevel;
  }
  return modes;
}

std::vector<BeaconImpedance> BeaconImpedances(const std::vector<HierarchyTravelMode>& automobile_modes) {
  std::vector<BeaconImpedance> impedances;
  for (const HierarchyTravelMode& mode : automobile_modes) {
    // Modes 0 and 3 on TravelTime and mode 2 on Length give {TravelTime, 0} and {Length, 2}.
    if (std::ranges::find(impedances, mode.impedance, &BeaconImpedance::name) != impedances.end()) continue;
    impedances.push_back({mode.impedance, mode.index});
  }
  return impedances;
}

std::vector<BeaconField> BeaconFields(const std::vector<BeaconImpedance>& impedances, int beacon_count) {
  std::vector<BeaconField> fields;
  for (size_t i = 0; i < impedances.size(); ++i) {
    for (int k = 1; k <= beacon_count; ++k) {
      const std::wstring stem = L"Kovu_" + impedances[i].name + L"_" + std::to_wstring(k);
      // Names count beacons from 1, the stored index from 0. With 4 beacons, impedance 1 and k = 3
      // give fields 12 and 13.
      const auto beacon = static_cast<size_t>(k - 1);
      fields.push_back({stem + L"_BF", i, beacon, true});
      fields.push_back({stem + L"_BT", i, beacon, false});
    }
  }
  return fields;
}

}  // namespace kovu::hierarchy
