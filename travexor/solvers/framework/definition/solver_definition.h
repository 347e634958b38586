#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "platform/network/travel_mode.h"
#include "travexor/interfaces/attribute_parameter.h"

namespace kovu {

class SpatialReference;

/// The values of the build hash that stand for no build.
inline constexpr int32_t kNoBuildHash = 0;
inline constexpr int32_t kLocateSettingsChanged = 1;
inline constexpr int32_t kInputsArePrepared = -1;

/// How a search uses the network's hierarchy. Levels count from 1, and all but the last have values.
struct HierarchySettings {
  bool use = false;
  std::wstring attribute;
  int32_t level_count = 0;
  std::vector<int32_t> max_values;
  std::vector<int32_t> num_transitions;
  bool reset_ranges_on_bind = true;

  /// Gives every level its default values. These all throw for a number out of range.
  void SetLevelCount(int32_t count);
  int32_t MaxValue(int32_t level) const;
  void SetMaxValue(int32_t level, int32_t value);
  int32_t NumTransitions(int32_t level) const;
  void SetNumTransitions(int32_t level, int32_t transitions);

  /// Gives the levels that lack values their default ones.
  void CompleteLevels();
};

/// The settings that every solver has. The arrays and the overrides may be shared with whoever set them.
struct SolverDefinition {
  SolverDefinition();

  std::wstring impedance;
  Ref<StringArray> accumulate_names = Make<StringArray>();  ///< May be null.
  Ref<StringArray> restriction_names;                       ///< Null until it is chosen, or taken from a network.
  std::vector<std::wstring> cost_attribute_names;           ///< Of the network that the solver is bound to.
  UTurnPolicy u_turns = UTurnPolicy::kAlways;
  bool ignore_invalid_locations = true;
  HierarchySettings hierarchy;
  Ref<IRZAttributeParameterValueArray> parameter_values;  ///< May be null.
  Variant output_precision = Variant::Null();             ///< A double, or null for no simplification.
  Units output_precision_units = Units::kUnknown;
  int32_t network_build_hash = kNoBuildHash;  ///< Of the build on which the inputs were located.
  Ref<TravelMode> applied_travel_mode;
  Ref<PropertySet> overrides;

  /// The names in the two arrays; none for a null one.
  const std::vector<std::wstring>& Accumulated() const;
  const std::vector<std::wstring>& Restrictions() const;

  /// Restores the defaults of all but the overrides.
  void Reset();

  /// The output precision in the units of a spatial reference; 0 for none. A precision without units is in those of the
  /// network. Either reference may be null.
  double GeneralizationTolerance(const SpatialReference* output, const SpatialReference* network) const;
};

/// A precision in the units of a spatial reference; 0 when there is no precision or those units are not known.
double PrecisionInMapUnits(const Variant& precision, Units units, const SpatialReference* reference);

}  // namespace kovu
