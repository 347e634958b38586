/*
 * Works out what a network offers to a tool's parameters and what they start with. The default
 * travel mode leads: its hierarchy setting, cost attribute and restrictions come before the flags
 * of the single attributes, which decide when there is no such mode. The functions that make lists
 * or pick defaults only read the network, and EnableDependentParameters applies the result to the
 * parameters it is given.
 */
#include "travexor/gptools/framework/network_defaults.h"

#include "travexor/base/distance_units.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/helpers/network_checks.h"

namespace kovu {
namespace {

bool Measures(const NetworkAttribute& attribute, Measure measure) {
  if (measure == Measure::kAnything) return true;
  return measure == Measure::kTime ? IsTimeUnit(attribute.units) : IsDistanceUnit(attribute.units);
}

// A mode that names no attribute for the wanted measure falls back to its impedance, which may be
// in other units. PickDefaultCostAttribute tests the units itself, so such a name then matches
// nothing.
std::wstring PreferredCost(const NetworkSchema& network, Measure measure) {
  const TravelModeSettings* mode = FindDefaultTravelMode(network);
  if (!mode) return {};
  if (measure == Measure::kTime && !mode->time_attribute.empty()) return mode->time_attribute;
  if (measure == Measure::kDistance && !mode->distance_attribute.empty()) return mode->distance_attribute;
  return mode->impedance_attribute;
}

/// The higher, the better a default.
int ScoreOf(const NetworkAttribute& cost, std::wstring_view preferred) {
  if (EqualsNoCase(cost.name, preferred)) return 8;
  if (cost.use_by_default) return 7;
  // Units that are not in the table, such as those of distance, score 2, just above unknown units.
  // Between a cost in hours and one in minutes, minutes win by 6 to 4.
  constexpr std::pair<Units, int> kScores[] = {
      {Units::kMinutes, 6}, {Units::kSeconds, 5}, {Units::kHours, 4}, {Units::kDays, 3}, {Units::kUnknown, 1}};
  for (const auto& [units, score] : kScores) {
    if (units == cost.units) return score;
  }
  return 2;
}

}  // namespace

const TravelModeSettings* FindDefaultTravelMode(const NetworkSchema& network) {
  return network.default_travel_mode.empty() ? nullptr : network.FindTravelMode(network.default_travel_mode);
}

HierarchyDefaults GetNetworkHierarchyDefaults(const NetworkDescription& network) {
  const NetworkAttribute* hierarchy = network.HierarchyAttribute();
  if (!hierarchy) return {};
  const TravelModeSettings* mode = FindDefaultTravelMode(network);
  // The travel mode's word is final, even when it says no. Without a mode, a service uses its
  // hierarchy in any case and another network only if the attribute is used by default.
  return {true, mode ? mode->use_hierarchy : network.IsService() || hierarchy->use_by_default};
}

void EnableDependentParameters(const NetworkDescription& network, gp::Parameter& use_hierarchy, gp::Parameter* settings,
                               bool reset) {
  const HierarchyDefaults defaults = GetNetworkHierarchyDefaults(network);
  use_hierarchy.enabled = defaults.has_hierarchy;
  // A value that is already set survives when there is a hierarchy and no reset. An empty one
  // without a reset becomes false, not the network's default.
  if (reset || use_hierarchy.IsEmpty() || !defaults.has_hierarchy) use_hierarchy.Set(reset && defaults.use_hierarchy);
  if (settings) settings->enabled = false;
}

std::vector<std::wstring> ListNetworkAttributeNames(const NetworkSchema& network, AttributeUsage usage,
                                                    Measure measure) {
  std::vector<std::wstring> names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage == usage && Measures(attribute, measure)) names.push_back(CleanListEntry(attribute.name));
  }
  std::ranges::sort(names, NoCaseLess());
  return names;
}

bool IsTimeUnitsAttribute(const NetworkSchema* network, std::wstring_view name) {
  // A null network or an unknown name gives false.
  const NetworkAttribute* attribute = network ? network->FindAttribute(CleanListEntry(name)) : nullptr;
  return attribute && IsTimeUnit(attribute->units);
}

TravelModeChoices ListTravelModeNames(const NetworkSchema& network, const TravelModeFilter& filter) {
  TravelModeChoices choices;
  for (const TravelModeSettings& mode : network.travel_modes) {
    if (filter.time_based_only && (mode.time_attribute.empty() || !IsTimeBased(mode))) continue;
    if (!filter.keep_all && TravelModeUsesFlaggedEvaluator(network, mode)) continue;
    if (filter.impedances && !filter.impedances->Find(mode.impedance_attribute)) continue;
    // The first mode kept is a stand-by that the network's default replaces if it passes the
    // filters too. This must happen before the sort, which loses the network's order. With no mode
    // kept the name stays empty, even if CUSTOM is listed.
    if (choices.names.empty() || EqualsNoCase(mode.name, network.default_travel_mode)) choices.default_name = mode.name;
    choices.names.push_back(mode.name);
  }
  std::ranges::sort(choices.names, NoCaseLess());
  if (filter.add_custom) choices.names.push_back(L"CUSTOM");
  return choices;
}

std::wstring PickDefaultCostAttribute(const NetworkSchema& network, Measure measure) {
  const std::wstring preferred = PreferredCost(network, measure);
  std::wstring best;
  int best_score = 0;
  for (const NetworkAttribute& attribute : network.attributes) {
    // Here a speed passes for a distance.
    const bool fits = Measures(attribute, measure) || (measure == Measure::kDistance && IsSpeedUnit(attribute.units));
    if (attribute.usage != AttributeUsage::kCost || attribute.name.empty() || !fits) continue;
    // The test is strict, so of equal scores the first in the network's order wins.
    if (const int score = ScoreOf(attribute, preferred); score > best_score) {
      best = attribute.name;
      best_score = score;
    }
  }
  return best;
}

std::vector<std::wstring> GetDefaultRestrictionNames(const NetworkSchema& network) {
  // The mode's list is taken even when it is empty, and the attributes' own flags are then not
  // looked at.
  if (const TravelModeSettings* mode = FindDefaultTravelMode(network)) return mode->restrictions;
  std::vector<std::wstring> names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage == AttributeUsage::kRestriction && attribute.use_by_default) names.push_back(attribute.name);
  }
  return names;
}

}  // namespace kovu
