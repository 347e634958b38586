/*
 * Builds lists of field descriptions from the name of an analysis class and from who will fill
 * them in. The vehicle routing list starts from the barrier list, so a barrier class passes
 * through it unchanged, while orders, depots and routes get their own fields there. A class that
 * neither function knows yields an empty list, not an error.
 */
#include "travexor/gptools/helpers/extra_input_fields.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

// Without a second argument the default stays an empty Variant, which is not the same as zero:
// "NavLatency" gets no default, "AdditionalCost" gets 0.0.
Field Number(std::wstring_view name, Variant default_value = {}) {
  return {.name = std::wstring(name), .type = FieldType::kDouble, .default_value = std::move(default_value)};
}
Field Text(std::wstring_view name, int32_t length) {
  return {.name = std::wstring(name), .type = FieldType::kString, .length = length};
}
Field Date(std::wstring_view name) { return {.name = std::wstring(name), .type = FieldType::kDate}; }

}  // namespace

void AppendBearingFields(std::vector<Field>& fields) {
  fields.push_back(Number(kBearingField));
  fields.push_back(Number(kBearingToleranceField, kDefaultBearingTolerance));
  fields.push_back(Number(kNavLatencyField));
}

std::vector<Field> BarrierExtraFields(std::wstring_view class_name, ExtraFieldsFor made_for) {
  if (EqualsNoCase(class_name, L"Barriers")) {
    std::vector<Field> fields = {Number(L"AdditionalCost", 0.0), Number(L"Additional_Time", 0.0),
                                 Number(L"Additional_Distance", 0.0)};
    if (made_for == ExtraFieldsFor::kScript) AppendBearingFields(fields);
    return fields;
  }
  if (EqualsNoCase(class_name, L"PolylineBarriers") || EqualsNoCase(class_name, L"PolygonBarriers")) {
    return {Number(L"ScaledCostFactor", 1.0), Number(L"ScaledTimeFactor", 1.0), Number(L"ScaledDistanceFactor", 1.0)};
  }
  return {};
}

std::vector<Field> GetVRPSchema1ExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) {
  std::vector<Field> fields = BarrierExtraFields(class_name, made_for);
  const bool orders = EqualsNoCase(class_name, L"Orders");
  if (orders || EqualsNoCase(class_name, L"Depots")) {
    if (made_for == ExtraFieldsFor::kScript) AppendBearingFields(fields);
    if (orders) {
      // The elements of an initializer list are const, so each one is copied into the loop
      // variable and the copy is moved on.
      for (Field field : {Text(L"DeliveryQuantities", 128), Text(L"PickupQuantities", 128), Date(L"TimeWindowStart1"),
                          Date(L"TimeWindowEnd1"), Number(L"MaxViolationTime1"), Text(L"SpecialtyNames", 1024)}) {
        fields.push_back(std::move(field));
      }
    } else {
      fields.push_back(Date(L"TimeWindowStart1"));
      fields.push_back(Date(L"TimeWindowEnd1"));
    }
  } else if (EqualsNoCase(class_name, L"Routes")) {
    // Assigning instead of appending loses nothing, because the barrier list is empty for
    // "Routes".
    fields = {Text(L"Capacities", 128), Text(L"SpecialtyNames", 1024)};
  }
  return fields;
}

}  // namespace kovu
