/*
 * Rewrites a class's field mapping so that generic table names feed fields named after the travel
 * mode's attributes, and works out which loaded values then change units. AdjustInputFieldMapping
 * works on a clone: it moves the time, distance, break, cutoff and cost properties to their
 * attribute names, then clears mappings to columns that the input lacks. CollectUnitConversions
 * looks for those attribute names, so it needs the adjusted mapping and the same AttrFieldsHold
 * value. The functions keep no state between calls; the candidate tables are constants.
 */
#include "travexor/scripting/input_field_mapping.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <sstream>

#include "platform/framework/clone.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/network/network_schema.h"
#include "platform/network/travel_mode_settings.h"
#include "travexor/locating/class_field_map.h"
#include "travexor/schema/traversal_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kShapeTokens[] = {L"SHAPE@XY",  L"SHAPE@XYZ", L"SHAPE@JSON",
                                              L"SHAPE@WKB", L"SHAPE@WKT", L"SHAPE@"};

/// One way a fixed name may carry a value: through an input field, or through a default that is not neutral.
struct Candidate {
  std::wstring_view name;
  bool by_default;
  double neutral;
};

/// The names that may carry a class's value of an attribute, in the order in which the first that carries one is taken:
/// the kind that the class's "Attr_" fields hold comes first, so that one table, with "Additional_Time" for points and
/// "ScaledTimeFactor" for lines, gives a point barrier its added time and a polygon barrier its factor.
struct CandidateOrders {
  std::span<const Candidate> amounts_first;
  std::span<const Candidate> factors_first;

  std::span<const Candidate> For(AttrFieldsHold attributes) const {
    return attributes == AttrFieldsHold::kFactors ? factors_first : amounts_first;
  }
};

// Fields of both kinds come before defaults of either kind, so a real column beats a default. With
// AdditionalTime unmapped but defaulting to 5, and ScaledTimeFactor mapped to an existing column,
// the third entry wins and the 5 is not used, although this list prefers amounts. The neutral
// value is 0 for an added amount and 1 for a factor.
constexpr Candidate kTimeAmountsFirst[] = {
    {L"AdditionalTime", false, 0},  {L"Additional_Time", false, 0}, {L"ScaledTimeFactor", false, 1},
    {L"Scaled_Time", false, 1},     {L"AdditionalTime", true, 0},   {L"Additional_Time", true, 0},
    {L"ScaledTimeFactor", true, 1}, {L"Scaled_Time", true, 1},
};
// The kinds swap places within each half, but fields still precede defaults. A table that fills
// both AdditionalTime and ScaledTimeFactor yields its factor here.
constexpr Candidate kTimeFactorsFirst[] = {
    {L"ScaledTimeFactor", false, 1}, {L"Scaled_Time", false, 1},     {L"AdditionalTime", false, 0},
    {L"Additional_Time", false, 0},  {L"ScaledTimeFactor", true, 1}, {L"Scaled_Time", true, 1},
    {L"AdditionalTime", true, 0},    {L"Additional_Time", true, 0},
};
constexpr Candidate kDistanceAmountsFirst[] = {
    {L"AdditionalDistance", false, 0},  {L"Additional_Distance", false, 0}, {L"ScaledDistanceFactor", false, 1},
    {L"Scaled_Distance", false, 1},     {L"AdditionalDistance", true, 0},   {L"Additional_Distance", true, 0},
    {L"ScaledDistanceFactor", true, 1}, {L"Scaled_Distance", true, 1},
};
constexpr Candidate kDistanceFactorsFirst[] = {
    {L"ScaledDistanceFactor", false, 1}, {L"Scaled_Distance", false, 1},     {L"AdditionalDistance", false, 0},
    {L"Additional_Distance", false, 0},  {L"ScaledDistanceFactor", true, 1}, {L"Scaled_Distance", true, 1},
    {L"AdditionalDistance", true, 0},    {L"Additional_Distance", true, 0},
};
constexpr Candidate kCostAmountsFirst[] = {
    {L"AdditionalCost", false, 0},
    {L"ScaledCostFactor", false, 1},
    {L"AdditionalCost", true, 0},
    {L"ScaledCostFactor", true, 1},
};
constexpr Candidate kCostFactorsFirst[] = {
    {L"ScaledCostFactor", false, 1},
    {L"AdditionalCost", false, 0},
    {L"ScaledCostFactor", true, 1},
    {L"AdditionalCost", true, 0},
};
// Initialized by position: the amounts list must come first, since both spans have the same type
// and a swap would still compile.
constexpr CandidateOrders kTimeCandidates{kTimeAmountsFirst, kTimeFactorsFirst};
constexpr CandidateOrders kDistanceCandidates{kDistanceAmountsFirst, kDistanceFactorsFirst};
constexpr CandidateOrders kCostCandidates{kCostAmountsFirst, kCostFactorsFirst};
// Column names that mark a value as a factor even in a class that holds amounts;
// CollectUnitConversions leaves such values unconverted.
constexpr std::wstring_view kScaleFactors[] = {L"ScaledTimeFactor", L"ScaledDistanceFactor", L"ScaledCostFactor",
                                               L"Scaled_Time", L"Scaled_Distance"};

// Tells whether the mapping knows the property, not whether a field is mapped to it: an empty
// mapped name still counts as present.
bool Has(IRZClassFieldMap& mapping, std::wstring_view property) {
  std::wstring mapped;
  return mapping.get_MappedFieldName(property, &mapped) == S_OK;
}

std::wstring MappedName(IRZClassFieldMap& mapping, std::wstring_view property) {
  std::wstring mapped;
  return mapping.get_MappedFieldName(property, &mapped) == S_OK ? mapped : std::wstring();
}

Variant DefaultOf(IRZClassFieldMap& mapping, std::wstring_view property) {
  Variant value;
  return mapping.get_DefaultValue(property, &value) == S_OK ? value : Variant();
}

bool CarriesValue(IRZClassFieldMap& mapping, const Candidate& candidate, const Fields* input) {
  if (!Has(mapping, candidate.name)) return false;
  if (!candidate.by_default) {
    const std::wstring mapped = MappedName(mapping, candidate.name);
    // Without an input to look in, a mapped name alone is enough.
    return !mapped.empty() && (!input || input->Find(mapped) >= 0);
  }
  const Variant value = DefaultOf(mapping, candidate.name);
  // A neutral default must not stop the search: a default AdditionalTime of 0 is passed over, so
  // that a default ScaledTimeFactor of 2 further down can be taken.
  return value.HasValue() && value.ToDouble() != candidate.neutral;
}

/// The property leaves the mapping; the target takes its input field and its default.
void MoveFieldMapping(IRZClassFieldMap& mapping, std::wstring_view source, std::wstring_view target) {
  // Name and default are read before the removal, because afterwards the lookups would find
  // nothing. What the target held is overwritten, even by an empty name or default.
  const std::wstring mapped = MappedName(mapping, source);
  const Variant value = DefaultOf(mapping, source);
  mapping.RemoveField(source);
  Check(mapping.put_MappedFieldName(target, mapped));
  Check(mapping.put_DefaultValue(target, value));
}

/// As MoveFieldMapping, unless the input gives the target's own field and nothing for the property: a table whose
/// column bears the class's name for the field, such as "Cutoff_Minutes", keeps it.
void MoveFieldMappingUnlessGivenAsItself(IRZClassFieldMap& mapping, const Fields* input, std::wstring_view source,
                                         std::wstring_view target) {
  const auto given = [&](std::wstring_view property) {
    const std::wstring mapped = MappedName(mapping, property);
    return !mapped.empty() && input->Find(mapped) >= 0;
  };
  // The test of the input comes first because the lambda dereferences it. With a Cutoff_Minutes
  // column, no Cutoff column and no default for Cutoff, only Cutoff is dropped. If Cutoff has a
  // default of 10, the move below goes ahead and Cutoff_Minutes gets that default in place of its
  // column.
  if (input && Has(mapping, target) && given(target) && !given(source) && !DefaultOf(mapping, source).HasValue()) {
    mapping.RemoveField(source);
    return;
  }
  MoveFieldMapping(mapping, source, target);
}

// Moves at most one candidate. The others stay in the mapping under their fixed names, and when
// none carries a value the target keeps what it had.
void MoveFirstCarrying(IRZClassFieldMap& mapping, std::span<const Candidate> candidates, const Fields* input,
                       std::wstring_view target) {
  for (const Candidate& candidate : candidates) {
    if (CarriesValue(mapping, candidate, input)) return MoveFieldMapping(mapping, candidate.name, target);
  }
}

std::vector<std::wstring> PropertyNames(IRZClassFieldMap& mapping) {
  std::vector<std::wstring> names;
  const int32_t count = Get(&mapping, &IRZClassFieldMap::get_FieldCount);
  for (int32_t i = 0; i < count; ++i) names.push_back(Get(&mapping, &IRZClassFieldMap::get_FieldName, i));
  return names;
}

}  // namespace

// Copies the field name only: the source keeps its mapping and neither default is touched, unlike
// in the moves above.
void MapFromWhenUnmapped(IRZClassFieldMap& mapping, const Fields& input, std::wstring_view target,
                         std::wstring_view source) {
  const auto in_input = [&](std::wstring_view property) {
    const std::wstring mapped = MappedName(mapping, property);
    return !mapped.empty() && input.Find(mapped) >= 0;
  };
  if (!in_input(target) && in_input(source)) Check(mapping.put_MappedFieldName(target, MappedName(mapping, source)));
}

bool IsCursorShapeToken(std::wstring_view name) {
  return std::ranges::find(kShapeTokens, name) != std::end(kShapeTokens);
}

Units UnitsOfAttribute(const NetworkSchema& network, std::wstring_view attribute) {
  const NetworkAttribute* found = attribute.empty() ? nullptr : network.FindAttribute(attribute);
  return found ? found->units : Units::kUnknown;
}

Ref<IRZClassFieldMap> AdjustInputFieldMapping(IRZClassFieldMap& mapping, const Fields* input,
                                              const TravelModeSettings& mode, const NetworkSchema& network,
                                              AttrFieldsHold attributes) {
  const Ref<IRZClassFieldMap> adjusted = CloneOf(Require<RZClassFieldMap>(&mapping));
  IRZClassFieldMap& map = *adjusted;
  const std::wstring& impedance = mode.impedance_attribute;
  MoveFirstCarrying(map, kTimeCandidates.For(attributes), input, Prefixed(kAttrPrefix, mode.time_attribute));
  MoveFirstCarrying(map, kDistanceCandidates.For(attributes), input, Prefixed(kAttrPrefix, mode.distance_attribute));
  MoveFieldMappingUnlessGivenAsItself(map, input, L"Breaks", L"Breaks_" + impedance);
  MoveFieldMappingUnlessGivenAsItself(map, input, L"Cutoff", L"Cutoff_" + impedance);
  // This also holds when the network lacks the attribute. The cost names then supply the
  // impedance's own "Attr_" field.
  if (UnitsOfAttribute(network, impedance) == Units::kUnknown) {
    MoveFirstCarrying(map, kCostCandidates.For(attributes), input, Prefixed(kAttrPrefix, impedance));
  } else {
    // A time or a distance impedance takes its added amounts from the time and distance fields.
    for (const std::wstring_view cost :
         {std::wstring_view(L"AdditionalCost"), std::wstring_view(L"ScaledCostFactor")}) {
      if (Has(map, cost)) Check(map.put_MappedFieldName(cost, L""));
    }
  }
  if (input) {
    // Runs after the moves, so that the attribute names are checked as well. The names were copied
    // out beforehand, so changing the mapping does not disturb the loop. Only the field name is
    // cleared; the default is not touched here.
    for (const std::wstring& property : PropertyNames(map)) {
      const std::wstring mapped = MappedName(map, property);
      if (!mapped.empty() && !IsCursorShapeToken(mapped) && input->Find(mapped) < 0)
        Check(map.put_MappedFieldName(property, L""));
    }
  }
  return adjusted;
}

UnitConversions CollectUnitConversions(IRZClassFieldMap& mapping, const TravelModeSettings& mode,
                                       const NetworkSchema& network, ScriptUnits units, AttrFieldsHold attributes) {
  UnitConversions conversions;
  const std::wstring& impedance = mode.impedance_attribute;
  // Breaks and cutoffs are measured in the impedance, so they take its units. An attribute that is
  // empty or not in the network has unknown units and yields no entry.
  const std::pair<std::wstring, std::wstring> fields[] = {
      {L"Breaks_" + impedance, impedance},
      {L"Cutoff_" + impedance, impedance},
      {Prefixed(kAttrPrefix, mode.time_attribute), mode.time_attribute},
      {Prefixed(kAttrPrefix, mode.distance_attribute), mode.distance_attribute},
  };
  for (const auto& [field, attribute] : fields) {
    if (!Has(mapping, field)) continue;
    const std::wstring mapped = MappedName(mapping, field);
    // A factor has no units, and converting it would spoil it: 3 taken from minutes to hours would
    // become 0.05. Breaks and cutoffs of a class that holds factors are still converted, because
    // the first test covers only "Attr_" fields.
    const bool scale = (attributes == AttrFieldsHold::kFactors && field.starts_with(kAttrPrefix)) ||
                       std::ranges::any_of(kScaleFactors, [&](std::wstring_view f) { return EqualsNoCase(f, mapped); });
    if (scale) continue;
    const Units to = UnitsOfAttribute(network, attribute);
    // Script minutes and an attribute in hours give the entry (minutes, hours). Equal units give
    // none, so a missing entry means that nothing needs converting.
    if (IsTimeUnit(to) && to != units.time) {
      conversions.try_emplace(field, units.time, to);
    } else if (IsLengthUnit(to) && to != units.distance) {
      conversions.try_emplace(field, units.distance, to);
    }
  }
  return conversions;
}

Variant ConvertValueUnits(const Variant& value, Units from, Units to) {
  if (!value.IsText()) return ConvertUnits(value.ToDouble(), from, to);
  std::wstring converted;
  std::wistringstream numbers(value.ToString());
  // Splitting at white space shrinks runs of blanks to one and drops those at the ends. From
  // minutes to hours, the text "60 x 120" becomes 1, x and 2 with single blanks between them.
  for (std::wstring number; numbers >> number;) {
    const std::optional<double> parsed = ParseDouble(number);
    if (!converted.empty()) converted += L' ';
    converted += parsed ? FormatDouble(ConvertUnits(*parsed, from, to)) : number;
  }
  return converted;
}

double ConvertToImpedanceUnits(double value, const TravelModeSettings& mode, const NetworkSchema& network,
                               ScriptUnits units) {
  const Units impedance = UnitsOfAttribute(network, mode.impedance_attribute);
  // The impedance's kind decides which of the script's two units the value is read in. An
  // impedance that is neither a length nor a time leaves the value unchanged.
  if (IsLengthUnit(impedance)) return ConvertUnits(value, units.distance, impedance);
  if (IsTimeUnit(impedance)) return ConvertUnits(value, units.time, impedance);
  return value;
}

}  // namespace kovu
