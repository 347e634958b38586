/*
 * Converts travel modes between JSON and server objects, and restriction usage factors between
 * words and numbers. Reading fills a new mode member by member, then passes the parameter values
 * to ReadParameterValues, which looks up their types in the network's schema. Writing goes through
 * the getters of the mode's interface. Both directions share one table of usage words, but reading
 * turns a word into its factor for whichever parameter holds it, while writing uses words only for
 * the parameters that the caller names.
 */
#include "travexor/server/travel_mode_json.h"

#include "platform/com/calls.h"
#include "platform/framework/arrays.h"
#include "platform/framework/json_serialize.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode_settings.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/server/enumeration_names.h"
#include "travexor/server/messages.h"
#include "travexor/server/rest/messages.h"
#include "travexor/solvers/framework/definition/attribute_parameter_value.h"

namespace kovu {
namespace {

/// The words of restriction usage factors, as the JSON writes them.
struct UsageWord {
  std::wstring_view word;
  double factor;
};
// Reading goes from word to factor and writing from factor to word, taking the first match. Each
// word and each factor must therefore occur only once, or a value would change on its way through
// both.
constexpr UsageWord kUsageWords[] = {
    {L"Prohibited", -1.0}, {L"Avoid_High", 5.0},    {L"Avoid_Medium", 2.0}, {L"Avoid_Low", 1.3},
    {L"Prefer_Low", 0.8},  {L"Prefer_Medium", 0.5}, {L"Prefer_High", 0.2},
};

/// A usage word's factor, and any other value as it is.
Variant UsageWordAsFactor(Variant value) {
  // Only text can be a usage word. Case does not matter, so "avoid_high" becomes 5.0, while a text
  // that is not listed comes back unchanged.
  if (!value.IsText()) return value;
  for (const auto& [word, factor] : kUsageWords) {
    if (EqualsNoCase(value.Text(), word)) return Variant(factor);
  }
  return value;
}

// Never returning is what lets the callers use a pointer right after the check that refuses null.
[[noreturn]] void RefuseParameterValues(std::wstring text) { throw HrException(kInvalidTravelMode, std::move(text)); }

// Null for a member that is absent and for one that is not a string, so callers treat the two
// alike. The pointer leads into `json` and is good only while that lives unchanged.
const std::wstring* StringMember(const Json& json, std::wstring_view name) {
  const Json* member = json.Find(name);
  return member && member->IsString() ? &member->AsString() : nullptr;
}

/// The declared types of the network's parameters, by attribute name followed by parameter name.
NoCaseMap<VarType> ParameterTypes(const NetworkSchema& network) {
  NoCaseMap<VarType> types;
  for (const NetworkAttribute& attribute : network.attributes) {
    for (const AttributeParameter& parameter : attribute.parameters) {
      types[attribute.name + parameter.name] = parameter.type;
    }
  }
  return types;
}

// The first malformed entry refuses the whole list, with a message that names the attribute and
// parameter as far as they were read. An empty array is fine and gives an empty list.
Ref<RZAttributeParameterValueArray> ReadParameterValues(const Json& values, const NetworkSchema& network) {
  if (!values.IsArray()) RefuseParameterValues(Message::AttributeParameterValuesNotArray());
  const NoCaseMap<VarType> types = ParameterTypes(network);
  const auto array = Make<RZAttributeParameterValueArray>();
  for (const Json& item : values.items()) {
    if (!item.IsObject()) RefuseParameterValues(Message::AttributeParameterValuesNotArray());
    const std::wstring* attribute = StringMember(item, L"attributeName");
    if (!attribute) RefuseParameterValues(Message::AttributeParameterValueWithoutAttribute());
    const std::wstring* parameter = StringMember(item, L"parameterName");
    if (!parameter) RefuseParameterValues(Message::AttributeParameterValueWithoutParameter(*attribute));
    const Json* value = item.Find(L"value");
    if (!value) RefuseParameterValues(Message::AttributeParameterValueWithoutValue(*attribute, *parameter));
    const auto entry = Make<RZAttributeParameterValue>();
    Check(entry->put_AttributeName(*attribute));
    Check(entry->put_ParameterName(*parameter));
    // A pair that the network does not declare gets no type here, but its value is still kept.
    if (const auto type = types.find(*attribute + *parameter); type != types.end())
      Check(entry->put_VarType(type->second));
    Check(entry->put_Value(UsageWordAsFactor(VariantFromJson(*value))));
    Check(array->Add(entry.get()));
  }
  return array;
}

}  // namespace

void TakeUsageWordsAsFactors(TravelModeSettings& mode) {
  for (NetworkParameterValue& setting : mode.parameter_values) setting.value = UsageWordAsFactor(setting.value);
}

Json RestrictionUsageJson(const Variant& value) {
  double factor = 0;
  try {
    factor = value.ToDouble();
  } catch (const HrException&) {
    return ToJson(value);
  }
  for (const auto& [word, listed] : kUsageWords) {
    // The comparison is exact: 1.3 is written as "Avoid_Low", but 1.31 matches nothing and is
    // written as a number.
    if (listed == factor) return Json(std::wstring(word));
  }
  return Json(factor);
}

Ref<RZServerTravelMode> TravelModeFromJson(const Json& json, const NetworkSchema& network) {
  const auto mode = Make<RZServerTravelMode>();
  // A reference into the new mode, so the lines below fill it directly. Members that the JSON
  // lacks keep the values that a new mode has.
  RZServerTravelMode::Members& values = mode->Values();
  if (!json.IsObject()) throw HrException(kInvalidTravelMode);
  if (const Json* hierarchy = json.Find(L"useHierarchy"); hierarchy && hierarchy->IsBool()) {
    values.use_hierarchy = hierarchy->AsBool();
  }
  if (const Json* tolerance = json.Find(L"simplificationTolerance")) {
    values.simplification_tolerance = VariantFromJson(*tolerance);
  }
  const auto read = [&](std::wstring_view name, std::wstring& member) {
    // An optional text of the wrong type is passed over like a missing one, not refused.
    if (const std::wstring* text = StringMember(json, name)) member = *text;
  };
  read(L"name", values.name);
  read(L"description", values.description);
  read(L"type", values.type);
  read(L"timeAttributeName", values.time_attribute);
  read(L"distanceAttributeName", values.distance_attribute);
  // "id" wins over "itemId", even when it is an empty string; "itemId" counts only if "id" is
  // missing or no string. WriteTravelModeJson can write either key.
  if (const std::wstring* id = StringMember(json, L"id")) {
    values.item_id = *id;
  } else {
    read(L"itemId", values.item_id);
  }
  if (const std::wstring* policy = StringMember(json, L"uturnAtJunctions")) {
    values.u_turns = ValueOfName(kServerUTurnPolicyNames, *policy);
  }
  if (const std::wstring* units = StringMember(json, L"simplificationToleranceUnits")) {
    values.simplification_units = ValueOfName(kServerLinearUnitsNames, *units);
  }
  const std::wstring* impedance = StringMember(json, L"impedanceAttributeName");
  if (!impedance) throw HrException(kInvalidTravelMode);
  values.impedance_attribute = *impedance;
  if (const Json* restrictions = json.Find(L"restrictionAttributeNames"); restrictions && restrictions->IsArray()) {
    std::vector<std::wstring> names;
    for (const Json& name : restrictions->items()) {
      // Elements that are not strings are dropped without an error. An empty array still sets an
      // empty list, whereas a missing member leaves the restrictions unset here.
      if (name.IsString()) names.push_back(name.AsString());
    }
    values.restrictions = Make<StringArray>(std::move(names));
  }
  const Json* parameters = json.Find(L"attributeParameterValues");
  // Unlike the optional members above, this one must be present. JSON null counts as missing, and
  // ReadParameterValues refuses other values that are not arrays with the same message.
  if (!parameters || parameters->IsNull()) RefuseParameterValues(Message::AttributeParameterValuesNotArray());
  values.parameter_values = ReadParameterValues(*parameters, network);
  return mode;
}

Ref<RZServerTravelModeArray> TravelModesFromJsonArray(const Json& modes, const NetworkSchema& network) {
  if (!modes.IsArray()) throw HrException(E_FAIL);
  const auto array = Make<RZServerTravelModeArray>();
  for (const Json& mode : modes.items()) {
    // Null elements are skipped, so positions in the result can differ from those in the JSON. One
    // malformed mode throws and ends the whole conversion.
    if (!mode.IsNull()) Check(array->Add(TravelModeFromJson(mode, network).get()));
  }
  return array;
}

Json WriteTravelModeJson(IRZServerTravelMode& mode, const NoCaseMap<std::wstring>& usage, bool item_id_key) {
  Json json = Json::Object();
  json.Set(L"name", Get(&mode, &IRZServerTravelMode::get_Name));
  json.Set(item_id_key ? L"itemId" : L"id", Get(&mode, &IRZServerTravelMode::get_ItemID));
  json.Set(L"type", Get(&mode, &IRZServerTravelMode::get_Type));
  json.Set(L"description", Get(&mode, &IRZServerTravelMode::get_Description));
  json.Set(L"timeAttributeName", Get(&mode, &IRZServerTravelMode::get_TimeAttributeName));
  json.Set(L"distanceAttributeName", Get(&mode, &IRZServerTravelMode::get_DistanceAttributeName));
  json.Set(L"impedanceAttributeName", Get(&mode, &IRZServerTravelMode::get_ImpedanceAttributeName));
  Json restrictions = Json::Array();
  if (const Ref<StringArray> names = Get(&mode, &IRZServerTravelMode::get_RestrictionAttributeNames)) {
    for (const std::wstring& name : names->Items()) restrictions.Add(name);
  }
  json.Set(L"restrictionAttributeNames", std::move(restrictions));
  Json parameters = Json::Array();
  Ref<IUnknown> held;
  // If the values cannot be had, the mode is still written, with an empty array. The key must not
  // be left out, because TravelModeFromJson refuses a mode without it.
  if (Succeeded(mode.get_AttributeParameterValues(&held))) {
    if (const auto values = As<IRZAttributeParameterValueArray>(held)) {
      for (int32_t i = 0, count = Get(values, &IRZAttributeParameterValueArray::get_Count); i < count; ++i) {
        Ref<IRZAttributeParameterValue> value;
        // An element that fails or is null is left out, and the others are still written.
        if (Failed(values->get_Element(i, &value)) || !value) continue;
        const std::wstring attribute = Get(value, &IRZAttributeParameterValue::get_AttributeName);
        const std::wstring parameter = Get(value, &IRZAttributeParameterValue::get_ParameterName);
        const Variant held_value = Get(value, &IRZAttributeParameterValue::get_Value);
        const auto usage_parameter = usage.find(attribute);
        // A word is written only where `usage` names this very parameter for the attribute. There
        // 0.5 becomes "Prefer_Medium"; in another parameter it stays a number, since it need not
        // be a usage factor.
        const bool is_usage = usage_parameter != usage.end() && EqualsNoCase(usage_parameter->second, parameter);
        parameters.Add(Json::Object()
                           .Set(L"attributeName", attribute)
                           .Set(L"parameterName", parameter)
                           .Set(L"value", is_usage ? RestrictionUsageJson(held_value) : ToJson(held_value)));
      }
    }
  }
  json.Set(L"attributeParameterValues", std::move(parameters));
  json.Set(L"useHierarchy", Get(&mode, &IRZServerTravelMode::get_UseHierarchy));
  json.Set(L"uturnAtJunctions",
           std::wstring(NameOfValue(kServerUTurnPolicyNames, Get(&mode, &IRZServerTravelMode::get_RestrictUTurns))));
  json.Set(L"simplificationTolerance", ToJson(Get(&mode, &IRZServerTravelMode::get_OutputGeometryPrecision)));
  json.Set(L"simplificationToleranceUnits",
           std::wstring(NameOfValue(kServerLinearUnitsNames,
                                    Get(&mode, &IRZServerTravelMode::get_OutputGeometryPrecisionUnits))));
  return json;
}

}  // namespace kovu
