/*
 * Recognizes walking by attribute and restriction names and turns travel times into rough
 * distances. ParameterValuesOf copies a solver's parameter array into plain values, which
 * GetWalkingSpeed searches and TravelTimeToMeters passes on to it.
 */
#include "travexor/base/walking.h"

#include <algorithm>

#include "platform/com/calls.h"
#include "platform/framework/text.h"
#include "travexor/interfaces/attribute_parameter.h"

namespace kovu {

bool IsWalkTimeAttribute(std::wstring_view attribute) { return EqualsNoCase(attribute, L"WalkTime"); }

bool HasWalkingAttribute(const std::vector<std::wstring>& restrictions) {
  return std::ranges::any_of(restrictions, [](const std::wstring& name) { return EqualsNoCase(name, L"Walking"); });
}

std::vector<NetworkParameterValue> ParameterValuesOf(IRZAttributeParameterValueArray* values) {
  using Value = IRZAttributeParameterValue;
  std::vector<NetworkParameterValue> parameters;
  const int32_t count = values ? Get(values, &IRZAttributeParameterValueArray::get_Count) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Ref<Value> value = Get(values, &IRZAttributeParameterValueArray::get_Element, i);
    // Null elements are skipped, so the result can be shorter than the array's count.
    if (!value) continue;
    parameters.push_back(
        {Get(value, &Value::get_AttributeName), Get(value, &Value::get_ParameterName), Get(value, &Value::get_Value)});
  }
  return parameters;
}

double GetWalkingSpeed(const std::vector<NetworkParameterValue>& parameters) {
  // The first match decides. If its value is no number, the default speed applies, even when a
  // later entry with the same names has one.
  const auto speed = std::ranges::find_if(parameters, [](const NetworkParameterValue& parameter) {
    return IsWalkTimeAttribute(parameter.attribute_name) &&
           EqualsNoCase(parameter.parameter_name, L"Walking Speed (km/h)");
  });
  return speed == parameters.end() ? kWalkingKmPerHour : speed->value.TryDouble().value_or(kWalkingKmPerHour);
}

double TravelTimeToMeters(double minutes, std::wstring_view attribute,
                          const std::vector<NetworkParameterValue>& parameters) {
  const double km_per_hour = IsWalkTimeAttribute(attribute) ? GetWalkingSpeed(parameters) : kDrivingKmPerHour;
  // Minutes to hours, to kilometers, to meters: 12 minutes at 5 km/h are 0.2 h, 1 km and so 1000.
  return minutes / 60 * km_per_hour * 1000;
}

}  // namespace kovu
