#include "travexor/gptools/helpers/attribute_parameters.h"

#include "platform/framework/delimited_list.h"
#include "travexor/base/messages.h"
#include "travexor/base/value_text.h"

namespace kovu {
namespace {

std::optional<Variant> ParseElement(const std::wstring& text, VarType type) {
  if (type == VT_BOOL) {
    if (EqualsNoCase(text, Message::True)) return Variant(true);
    return EqualsNoCase(text, Message::False) ? std::optional(Variant(false)) : std::nullopt;
  }
  constexpr VarType kElementTypes[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR};
  Variant element(text);
  if (std::ranges::count(kElementTypes, type) == 0 || Failed(element.TryChangeType(type))) return std::nullopt;
  return element;
}

}  // namespace

const AttributeParameter& FindNetworkAttributeParameter(const NetworkSchema& network, std::wstring_view attribute,
                                                        std::wstring_view parameter) {
  if (attribute.empty() || parameter.empty()) throw HrException(E_INVALIDARG);
  const NetworkAttribute* owner = network.FindAttribute(attribute);
  const AttributeParameter* found = owner ? owner->FindParameter(parameter) : nullptr;
  if (found) return *found;
  throw HrException(E_FAIL,
                    Format(L"The network has no attribute \"{}\" with a parameter \"{}\".", attribute, parameter));
}

bool ParseValueListToArray(const std::vector<std::wstring>& items, VarType type, Variant& value) {
  value = {};
  SafeArray array{static_cast<VarType>(type & ~VT_ARRAY)};
  for (const std::wstring& item : items) {
    const std::optional<Variant> element = ParseElement(item, array.element_type);
    if (!element) return false;
    array.elements.push_back(*element);
  }
  if (!items.empty()) value = std::move(array);
  return true;
}

std::wstring AttributeParameterText(const AttributeParameter& parameter, const Variant& value) {
  if (IsArrayType(parameter.type)) return FormatVariantArrayAsText(value, kListSeparator);
  return parameter.usage == ParameterUsage::kRestrictionUsage ? FormatRestrictionUsageValue(value)
                                                              : FormatVariantAsText(value);
}

std::optional<Variant> AttributeParameterFromText(const AttributeParameter& parameter, std::wstring_view text) {
  Variant value;
  const bool is_usage = parameter.usage == ParameterUsage::kRestrictionUsage;
  const bool converted = IsArrayType(parameter.type)
                             ? ParseValueListToArray(DelimitedList(text, kListSeparator), parameter.type, value)
                             : ParseAttributeParameterValue(text, parameter.type, value, is_usage);
  return converted ? std::optional(value) : std::nullopt;
}

}  // namespace kovu
