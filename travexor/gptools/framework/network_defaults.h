#pragma once

#include "platform/geoprocessing/parameter.h"
#include "platform/network/network_description.h"

// The choices that a network gives to the parameters of a tool, and what they start with.

namespace kovu {

/// Null when the network has none.
const TravelModeSettings* FindDefaultTravelMode(const NetworkSchema& network);

struct HierarchyDefaults {
  bool has_hierarchy = false;
  bool use_hierarchy = false;
};
HierarchyDefaults GetNetworkHierarchyDefaults(const NetworkDescription& network);

/// Turns the switch for the hierarchy off and disables it on a network without one. On any other it is enabled, and
/// with `reset` it takes the network's default. `settings`, which may be null, is disabled.
void EnableDependentParameters(const NetworkDescription& network, gp::Parameter& use_hierarchy, gp::Parameter* settings,
                               bool reset);

/// What an attribute must measure.
enum class Measure { kAnything, kTime, kDistance };

/// Sorted, and cleaned as the entries of a list are.
std::vector<std::wstring> ListNetworkAttributeNames(const NetworkSchema& network, AttributeUsage usage,
                                                    Measure measure = Measure::kAnything);
bool IsTimeUnitsAttribute(const NetworkSchema* network, std::wstring_view name);

struct TravelModeFilter {
  /// If given, a mode's impedance must be one of its keywords.
  const gp::Domain* impedances = nullptr;
  bool add_custom = false;
  bool time_based_only = false;
  /// Also those that use public transit.
  bool keep_all = false;
};

struct TravelModeChoices {
  /// Sorted; "CUSTOM" comes last.
  std::vector<std::wstring> names;
  /// The network's default if that is among them, else the first in the network's order.
  std::wstring default_name;
};
TravelModeChoices ListTravelModeNames(const NetworkSchema& network, const TravelModeFilter& filter = {});

/// That of the default travel mode, else one that is used by default, else the best by its units. Empty for none.
std::wstring PickDefaultCostAttribute(const NetworkSchema& network, Measure measure = Measure::kAnything);
/// Those of the default travel mode or, without one, those that are used by default.
std::vector<std::wstring> GetDefaultRestrictionNames(const NetworkSchema& network);

}  // namespace kovu
