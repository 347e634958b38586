/*
 * Turns a travel mode into JSON and back, and checks it against a network. ToJson and FromJson
 * share one table of text members and the same keyword tables, so both directions agree on keys
 * and words. FromJson starts from the defaults of TravelModeSettings and lets what it reads
 * replace them. It knows no network, so a name that the network lacks comes to light only in
 * ProblemOn.
 */
#include "platform/network/travel_mode_settings.h"

#include "platform/framework/json_serialize.h"
#include "platform/framework/unit_names.h"
#include "platform/network/network_keywords.h"
#include "platform/network/network_schema.h"

namespace kovu {
namespace {

// A row here makes a text member both written by ToJson and read by FromJson. The keys are not the
// member names: time_attribute, for one, goes under "timeAttributeName".
constexpr Keyword<std::wstring TravelModeSettings::*> kTextMembers[] = {
    {L"name", &TravelModeSettings::name},
    {L"type", &TravelModeSettings::type},
    {L"description", &TravelModeSettings::description},
    {L"timeAttributeName", &TravelModeSettings::time_attribute},
    {L"distanceAttributeName", &TravelModeSettings::distance_attribute},
    {L"impedanceAttributeName", &TravelModeSettings::impedance_attribute},
};

bool IsRestrictionUsage(const NetworkParameterValue& setting) {
  return EqualsNoCase(setting.parameter_name, kRestrictionUsageParameter);
}

// The keyword is written only for a restriction usage whose value converts to a number that has
// one. Otherwise the value itself is written, so a usage without a keyword keeps its number.
Json SettingToJson(const NetworkParameterValue& setting) {
  const std::optional<double> number = IsRestrictionUsage(setting) ? setting.value.TryDouble() : std::nullopt;
  const std::wstring_view keyword = number ? KeywordOf(kRestrictionUsageKeywords, *number) : L"";
  Json json;
  json.Set(L"attributeName", setting.attribute_name).Set(L"parameterName", setting.parameter_name);
  return json.Set(L"value", keyword.empty() ? ToJson(setting.value) : Json(keyword));
}

// A value of another type, such as a number, is refused with the same sentence as an absent one.
// An empty string passes.
std::wstring RequiredText(const Json& object, std::wstring_view key) {
  if (!object[key].IsString()) throw HrException(E_INVALIDARG, Format(L"The travel mode lacks \"{}\".", key));
  return object[key].AsString();
}

NetworkParameterValue SettingFromJson(const Json& json) {
  NetworkParameterValue setting{RequiredText(json, L"attributeName"), RequiredText(json, L"parameterName"),
                                VariantFromJson(json[L"value"])};
  // The lookup goes by the text alone, so the parameter must be tested too: another parameter
  // whose value happens to be such a word keeps it as text.
  const std::optional<double> usage = FindKeywordValue(kRestrictionUsageKeywords, setting.value.Text());
  if (usage && IsRestrictionUsage(setting)) setting.value = *usage;
  return setting;
}

/// Reads a member with `read`, and names the member in what is wrong with its value.
template <class Read>
void ReadMember(std::wstring_view key, const Read& read) {
  try {
    read();
  } catch (const HrException& failure) {
    // Only E_INVALIDARG is taken to be about the value; a failure with another code passes through
    // unchanged.
    if (failure.Code() != E_INVALIDARG) throw;
    throw HrException(E_INVALIDARG,
                      Format(L"The travel mode's \"{}\" cannot be read. {}", key, failure.GetErrorDescription()));
  }
}

template <typename T, size_t N>
void ReadKeyword(const Json& object, std::wstring_view key, const Keyword<T> (&words)[N], T& value) {
  std::wstring word;
  ReadMember(key, [&] { object.Read(key, word); });
  // An empty word leaves `value` as the caller set it, so in FromJson the default stays, such as
  // kMeters for the units.
  if (word.empty()) return;
  const std::optional<T> found = FindKeywordValue(words, word);
  // Thrown outside ReadMember, which would put a second sentence about the same key in front of
  // this one.
  if (!found) throw HrException(E_INVALIDARG, Format(L"The travel mode's \"{}\" cannot be \"{}\".", key, word));
  value = *found;
}

}  // namespace

std::optional<std::wstring> TravelModeSettings::ProblemOn(const NetworkSchema& network) const {
  // The attribute must exist, have the wanted usage and, where `suits` is given, have units that
  // pass it. The impedance is checked without `suits`, so its units do not matter.
  const auto is = [&](const std::wstring& attribute_name, AttributeUsage usage, bool (*suits)(Units) = nullptr) {
    const NetworkAttribute* attribute = network.FindAttribute(attribute_name);
    return attribute && attribute->usage == usage && (!suits || suits(attribute->units));
  };
  const auto problem = [&](std::wstring_view what, std::wstring_view kind) {
    return Format(L"The travel mode \"{}\" uses \"{}\", which is no {} of the network.", name, what, kind);
  };
  if (!is(impedance_attribute, AttributeUsage::kCost)) return problem(impedance_attribute, L"cost attribute");
  // An empty time or distance attribute counts as none and is skipped. The impedance above has no
  // such exception.
  if (!time_attribute.empty() && !is(time_attribute, AttributeUsage::kCost, IsTimeUnit)) {
    return problem(time_attribute, L"time attribute");
  }
  if (!distance_attribute.empty() && !is(distance_attribute, AttributeUsage::kCost, IsLengthUnit)) {
    return problem(distance_attribute, L"distance attribute");
  }
  for (const std::wstring& restriction : restrictions) {
    if (!is(restriction, AttributeUsage::kRestriction)) return problem(restriction, L"restriction");
  }
  for (const NetworkParameterValue& setting : parameter_values) {
    const NetworkAttribute* attribute = network.FindAttribute(setting.attribute_name);
    const AttributeParameter* parameter = attribute ? attribute->FindParameter(setting.parameter_name) : nullptr;
    const std::wstring full_name = setting.attribute_name + L" : " + setting.parameter_name;
    if (!parameter) return problem(full_name, L"attribute parameter");
    // Only whether the conversion succeeds matters here; its result is dropped and the setting
    // keeps its value.
    if (!parameter->Convert(setting.value)) {
      return Format(L"The travel mode \"{}\" gives \"{}\" a value of the wrong type.", name, full_name);
    }
  }
  return std::nullopt;
}

Json TravelModeSettings::ToJson() const {
  Json json;
  for (const auto& [key, member] : kTextMembers) json.Set(key, this->*member);
  Json settings = Json::Array();
  for (const NetworkParameterValue& setting : parameter_values) settings.Add(SettingToJson(setting));
  json.Set(L"restrictionAttributeNames", restrictions).Set(L"attributeParameterValues", std::move(settings));
  json.Set(L"useHierarchy", use_hierarchy).Set(L"uturnAtJunctions", KeywordOf(kUTurnPolicyNames, u_turns));
  // Inside this member the plain name ToJson finds the member itself, which hides the free
  // function, hence the qualified name.
  json.Set(L"simplificationTolerance", kovu::ToJson(simplification_tolerance));
  return json.Set(L"simplificationToleranceUnits", KeywordOf(kUnitsEnumNames, simplification_units));
}

TravelModeSettings TravelModeSettings::FromJson(const Json& json) {
  TravelModeSettings mode;
  // Required before the loop, which reads this key once more along with the other texts.
  mode.impedance_attribute = RequiredText(json, L"impedanceAttributeName");
  for (const auto& [key, member] : kTextMembers) ReadMember(key, [&] { json.Read(key, mode.*member); });
  ReadMember(L"restrictionAttributeNames", [&] { json.Read(L"restrictionAttributeNames", mode.restrictions); });
  // One bad setting ends the whole reading, and its own sentence follows the one that names the
  // list: The travel mode's "attributeParameterValues" cannot be read. The travel mode lacks
  // "attributeName".
  ReadMember(L"attributeParameterValues", [&] {
    for (const Json& setting : json[L"attributeParameterValues"].items())
      mode.parameter_values.push_back(SettingFromJson(setting));
  });
  ReadMember(L"useHierarchy", [&] { json.Read(L"useHierarchy", mode.use_hierarchy); });
  ReadKeyword(json, L"uturnAtJunctions", kUTurnPolicyNames, mode.u_turns);
  ReadMember(L"simplificationTolerance", [&] {
    // Stored only when Read reports a number, so that without one the member stays Null rather
    // than becoming a tolerance of 0.
    if (double tolerance = 0; json.Read(L"simplificationTolerance", tolerance))
      mode.simplification_tolerance = tolerance;
  });
  ReadKeyword(json, L"simplificationToleranceUnits", kUnitsEnumNames, mode.simplification_units);
  return mode;
}

}  // namespace kovu
