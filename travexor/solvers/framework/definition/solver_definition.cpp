/*
 * Keeps a solver's hierarchy levels consistent and turns its output precision into map units. A
 * hierarchy of n levels stores n - 1 maxima and transition counts, with level 1 at index 0 and no
 * entry for the last level. Code that fills these arrays directly must call CompleteLevels before
 * the accessors, which check a level against the count and not against the array sizes.
 */
#include "travexor/solvers/framework/definition/solver_definition.h"

#include "travexor/solvers/framework/definition/attribute_parameter_value.h"
#include "travexor/solvers/framework/definition/map_units.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

// Marks a maximum not yet given; SetMaxValue accepts nothing below 1, so it cannot be mistaken for
// a real one.
constexpr int32_t kNoMaxValue = -1;
constexpr int32_t kTransitionsFromTopLevel = 9;
constexpr int32_t kTransitionsFromLowerLevels = 6;
/// Far beyond any network. It keeps a damaged document from asking for gigabytes.
constexpr int32_t kMostLevels = 1 << 16;

// With three levels, 1 and 2 give indexes 0 and 1, and 3 is refused.
size_t IndexOfLevel(int32_t level, int32_t count, ResourceString beyond_count) {
  if (level < 1) throw HrException(solver_error::kLevelNotPositive, Message::HierarchyLevelNotPositive);
  if (level >= count) throw HrException(solver_error::kLevelBeyondCount, beyond_count);
  return static_cast<size_t>(level - 1);
}

const std::vector<std::wstring>& NamesIn(const StringArray* names) {
  // Static, so the returned reference stays valid when there is no array.
  static const std::vector<std::wstring> kNone;
  return names ? names->Items() : kNone;
}

}  // namespace

void HierarchySettings::SetLevelCount(int32_t count) {
  // Completed as a separate object first, so a refused count leaves the current settings intact.
  // Earlier maxima and transitions are dropped.
  HierarchySettings changed{use, attribute, count, {}, {}, reset_ranges_on_bind};
  changed.CompleteLevels();
  *this = std::move(changed);
}

void HierarchySettings::CompleteLevels() {
  if (level_count < 0) throw HrException(solver_error::kNegativeLevelCount, Message::NegativeLevelCount);
  if (level_count > kMostLevels) throw HrException(solver_error::kHierarchySettings, Message::HierarchySettingsError);
  // The lower bound keeps a count of 0 from becoming a huge unsigned size.
  const auto size = static_cast<size_t>(std::max(level_count - 1, 0));
  // The first entry has its own default and must be there before the resize fills the rest. Four
  // levels without stored values get 9, 6, 6; a stored 5 alone gives 5, 6, 6.
  if (num_transitions.empty()) num_transitions.push_back(kTransitionsFromTopLevel);
  num_transitions.resize(size, kTransitionsFromLowerLevels);
  max_values.resize(size, kNoMaxValue);
}

int32_t HierarchySettings::MaxValue(int32_t level) const {
  return max_values[IndexOfLevel(level, level_count, Message::MaxValueBeyondCount)];
}

void HierarchySettings::SetMaxValue(int32_t level, int32_t value) {
  const size_t index = IndexOfLevel(level, level_count, Message::MaxValueBeyondCount);
  if (value < 1) throw HrException(solver_error::kMaxValueBelowOne, Message::MaxValueBelowOne(level));
  max_values[index] = value;
}

int32_t HierarchySettings::NumTransitions(int32_t level) const {
  return num_transitions[IndexOfLevel(level, level_count, Message::TransitionsBeyondCount)];
}

void HierarchySettings::SetNumTransitions(int32_t level, int32_t transitions) {
  const size_t index = IndexOfLevel(level, level_count, Message::TransitionsBeyondCount);
  if (transitions < 1) throw HrException(solver_error::kTransitionsBelowOne, Message::TransitionsBelowOne(level));
  num_transitions[index] = transitions;
}

SolverDefinition::SolverDefinition() : parameter_values(Make<RZAttributeParameterValueArray>()) {}

const std::vector<std::wstring>& SolverDefinition::Accumulated() const { return NamesIn(accumulate_names); }

const std::vector<std::wstring>& SolverDefinition::Restrictions() const { return NamesIn(restriction_names); }

// The arrays are replaced rather than emptied, since they may be another solver's too.
void SolverDefinition::Reset() {
  SolverDefinition fresh;
  fresh.overrides = overrides;
  // Null stays null, so a later binding fills in the network's defaults; a list that was set
  // becomes empty, which binding leaves alone.
  if (restriction_names) fresh.restriction_names = Make<StringArray>();
  *this = std::move(fresh);
}

double SolverDefinition::GeneralizationTolerance(const SpatialReference* output,
                                                 const SpatialReference* network) const {
  // Without units of its own, the precision is taken to be in the network's.
  const Units units = output_precision_units == Units::kUnknown ? LookupUnitCode(network) : output_precision_units;
  return PrecisionInMapUnits(output_precision, units, output ? output : network);
}

double PrecisionInMapUnits(const Variant& precision, Units units, const SpatialReference* reference) {
  if (!precision.HasValue()) return 0;
  const std::optional<double> value = precision.TryDouble();
  if (!value) throw HrException(solver_error::kCannotConvertInput, Message::CannotConvertInput);
  if (units == Units::kUnknown) return *value;
  const Units map_units = LookupUnitCode(reference);
  // Without known map units no conversion is possible, and the result is 0, as for no precision.
  if (map_units == Units::kUnknown) return 0;
  const double converted = ConvertUnits(*value, units, map_units);
  // Geographic references all report decimal degrees, so a second step reaches their actual
  // angular unit. On a reference in meters, 0.05 kilometers simply gives 50.
  return map_units == Units::kDecimalDegrees ? DegreesToMapUnits(reference, converted) : converted;
}

}  // namespace kovu
