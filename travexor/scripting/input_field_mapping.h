#pragma once

#include <map>
#include <string>

#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "platform/store/fields.h"
#include "travexor/interfaces/class_field_map.h"

// How the fixed field names of a script's tables ("AdditionalTime", "Cutoff", ...) reach the fields of an analysis
// class that are named for the attributes of the travel mode ("Attr_TravelTime", "Cutoff_Minutes", ...), and in which
// units.

namespace kovu {

struct NetworkSchema;
struct TravelModeSettings;

/// The units in which a script gives times and distances.
struct ScriptUnits {
  Units time = Units::kMinutes;
  Units distance = Units::kKilometers;
};

/// For each class field, the units from which its loaded values are converted and those to which.
using UnitConversions = std::map<std::wstring, std::pair<Units, Units>>;

/// The units of a network attribute; unknown when the network has no attribute of that name.
Units UnitsOfAttribute(const NetworkSchema& network, std::wstring_view attribute);

/// What the "Attr_" fields of a class hold: amounts in the units of their attributes, as the added cost of a point
/// barrier, or factors without units, as the scale of a line or polygon barrier.
enum class AttrFieldsHold { kAmounts, kFactors };

/// A new mapping in which the fixed names land in the attribute fields of the travel mode; where a table gives both an
/// added amount and a scale factor, the class takes the kind that its fields hold. `input` may be null; when given,
/// mappings to fields that it lacks are cleared, except those to a cursor's geometry tokens.
Ref<IRZClassFieldMap> AdjustInputFieldMapping(IRZClassFieldMap& mapping, const Fields* input,
                                              const TravelModeSettings& mode, const NetworkSchema& network,
                                              AttrFieldsHold attributes);

/// The conversions that the adjusted mapping's values need, from the script's units to the attributes'.
UnitConversions CollectUnitConversions(IRZClassFieldMap& mapping, const TravelModeSettings& mode,
                                       const NetworkSchema& network, ScriptUnits units, AttrFieldsHold attributes);

/// A number, or a text of numbers between blanks such as a facility's breaks "5 10 15", in other units. Words that are
/// not numbers stay as they are.
Variant ConvertValueUnits(const Variant& value, Units from, Units to);

/// A value in the script's units in those of the impedance attribute, such as a cutoff.
double ConvertToImpedanceUnits(double value, const TravelModeSettings& mode, const NetworkSchema& network,
                               ScriptUnits units);

/// Maps `target` from the input field of `source` when `target` has no field of the input and `source` has one.
void MapFromWhenUnmapped(IRZClassFieldMap& mapping, const Fields& input, std::wstring_view target,
                         std::wstring_view source);

/// True for the names that stand for a cursor's geometry, such as "SHAPE@XY"; letter case counts.
bool IsCursorShapeToken(std::wstring_view name);

}  // namespace kovu
