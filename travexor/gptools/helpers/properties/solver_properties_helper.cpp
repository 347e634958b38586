#include "travexor/gptools/helpers/properties/solver_properties_helper.h"

#include "platform/network/network_keywords.h"
#include "travexor/gptools/helpers/properties/named_setting.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

using named_settings::Setting;

bool IsParameterGroup(std::wstring_view group) { return EqualsNoCase(group, L"Parameters"); }

bool IsUsage(const AttributeParameter& parameter) { return parameter.usage == ParameterUsage::kRestrictionUsage; }

}  // namespace

HRESULT RZSolverPropertiesHelper::Initialize(IUnknown* object) {
  return Guard([&] {
    binding_ = {};
    parameters_.clear();
    binding_ = BindingOf(object);
    ListParameters();
  });
}

const Setting* RZSolverPropertiesHelper::FindSetting(std::wstring_view name) const {
  const Setting* setting = named_settings::FindSetting(named_settings::CommonSettings(), name);
  if (!setting && Is<IRZTimeAwareSolverSettings>(binding_.solver)) {
    setting = named_settings::FindSetting(named_settings::TimeSettings(), name);
  }
  return setting ? setting
                 : named_settings::FindSetting(named_settings::KindSettings(GetSolverKind(binding_.solver)), name);
}

HRESULT RZSolverPropertiesHelper::AnswerForUnknown(std::wstring_view name) const {
  if (named_settings::KindSettings(GetSolverKind(binding_.solver)).empty()) return S_FALSE;
  return name.empty() ? E_INVALIDARG : S_OK;
}

HRESULT RZSolverPropertiesHelper::SetPropertyValue(std::wstring_view name, const Variant& value) {
  return Guard([&] {
    RequireBound();
    if (const Setting* setting = FindSetting(name)) {
      if (!setting->write) return E_NOTIMPL;
      setting->write({*binding_.solver, binding_.context}, value);
    } else if (const HRESULT answer = AnswerForUnknown(name); answer != S_OK) {
      return answer;
    }
    RefreshContext();
    return S_OK;
  });
}

HRESULT RZSolverPropertiesHelper::GetPropertyValue(std::wstring_view name, Variant* value) {
  return Guard([&] {
    Out(value) = Variant::Null();
    RequireBound();
    if (name == L"StreetDirectionsProperties" && binding_.network && binding_.network->directions)
      return GiveDirectionsHelper(*value);
    const Setting* setting = FindSetting(name);
    if (!setting) return AnswerForUnknown(name);
    if (setting->read) *value = setting->read({*binding_.solver, binding_.context});
    return S_OK;
  });
}

HRESULT RZSolverPropertiesHelper::GiveDirectionsHelper(Variant& value) const {
  if (!GetSolverKindTraits(GetSolverKind(binding_.solver)).directions_settings) return S_FALSE;
  const auto helper = Create<IRZSolverPropertiesHelperImpl>(CLSID_RZDirectionsPropertiesHelper);
  Check(helper->Initialize(binding_.layer));
  return Give(&value, helper);
}

HRESULT RZSolverPropertiesHelper::GetPropertyValueList(std::wstring_view name, Ref<StringArray>* keywords) {
  return Guard([&] {
    Out(keywords) = nullptr;
    if (!IsBound() || name.empty()) return E_INVALIDARG;
    const Setting* setting = FindSetting(name);
    return setting ? GiveList(keywords, setting->choices) : S_FALSE;
  });
}

void RZSolverPropertiesHelper::ListParameters() {
  if (binding_.network) {
    for (const NetworkAttribute& attribute : binding_.network->attributes) {
      for (const AttributeParameter& parameter : attribute.parameters)
        parameters_.push_back({parameter, attribute.name});
    }
  }
  using Item = IRZAttributeParameterValue;
  using Items = IRZAttributeParameterValueArray;
  const auto definition = As<IRZSolverDefinitionImpl>(binding_.solver);
  const Ref<Items> items =
      definition ? Get(definition, &IRZSolverDefinitionImpl::get_AttributeParameterValues) : nullptr;
  for (int32_t i = 0; items && i < Get(items, &Items::get_Count); ++i) {
    const Ref<Item> item = Get(items, &Items::get_Element, i);
    const KnownParameter held{{Get(item, &Item::get_ParameterName), Get(item, &Item::get_VarType), Variant::Null()},
                              Get(item, &Item::get_AttributeName)};
    if (!FindParameter(held.attribute, held.name)) parameters_.push_back(held);
  }
}

auto RZSolverPropertiesHelper::FindParameter(std::wstring_view attribute, std::wstring_view parameter) const
    -> const KnownParameter* {
  const auto found = std::ranges::find_if(parameters_, [&](const KnownParameter& known) {
    return EqualsNoCase(known.attribute, attribute) && EqualsNoCase(known.name, parameter);
  });
  return found == parameters_.end() ? nullptr : &*found;
}

const RZSolverPropertiesHelper::KnownParameter& RZSolverPropertiesHelper::RequireParameter(
    std::wstring_view group, std::wstring_view attribute, std::wstring_view parameter) const {
  const KnownParameter* found = FindParameter(attribute, parameter);
  if (!IsParameterGroup(group) || !found) throw HrException(E_INVALIDARG);
  return *found;
}

HRESULT RZSolverPropertiesHelper::GetParameterAttributeNames(std::wstring_view group, Ref<StringArray>* attributes) {
  return Guard([&] {
    std::vector<std::wstring> names;
    NoCaseSet listed;
    for (const KnownParameter& known : parameters_) {
      if (IsParameterGroup(group) && listed.insert(known.attribute).second) names.push_back(known.attribute);
    }
    return GiveList(attributes, names);
  });
}

HRESULT RZSolverPropertiesHelper::GetAttributeParameterNames(std::wstring_view group, std::wstring_view attribute,
                                                             Ref<StringArray>* parameters) {
  if (parameters && attribute.empty()) return E_INVALIDARG;
  return Guard([&] {
    std::vector<std::wstring> names;
    for (const KnownParameter& known : parameters_) {
      if (IsParameterGroup(group) && EqualsNoCase(known.attribute, attribute)) names.push_back(known.name);
    }
    return GiveList(parameters, names);
  });
}

HRESULT RZSolverPropertiesHelper::GetAttributeParameterType(std::wstring_view group, std::wstring_view attribute,
                                                            std::wstring_view parameter, VarType* type) {
  return Guard([&] {
    Out(type) = VT_NULL;
    *type = RequireParameter(group, attribute, parameter).type;
  });
}

HRESULT RZSolverPropertiesHelper::GetAttributeParameterValueList(std::wstring_view group, std::wstring_view attribute,
                                                                 std::wstring_view parameter,
                                                                 Ref<StringArray>* keywords) {
  return Guard([&] {
    const bool has_keywords = IsUsage(RequireParameter(group, attribute, parameter));
    Out(keywords) =
        Make<StringArray>((has_keywords ? gp::KeywordsOf(kRestrictionUsageKeywords) : gp::Domain()).keywords);
  });
}

HRESULT RZSolverPropertiesHelper::SetAttributeParameterValue(std::wstring_view group, std::wstring_view attribute,
                                                             std::wstring_view parameter, const Variant& value) {
  return Guard([&] {
    const KnownParameter& known = RequireParameter(group, attribute, parameter);
    if (known.type == VT_UNKNOWN && value.HasValue()) return S_FALSE;
    const std::optional<Variant> chosen = known.Convert(value);
    if (!chosen) return DISP_E_TYPEMISMATCH;
    Check(Require<IRZSolverDefinition>(binding_.solver)
              ->put_AttributeParameterValue(known.attribute, known.name, *chosen));
    return S_OK;
  });
}

HRESULT RZSolverPropertiesHelper::GetAttributeParameterValue(std::wstring_view group, std::wstring_view attribute,
                                                             std::wstring_view parameter, Variant* value) {
  return Guard([&] {
    Out(value) = Variant::Null();
    const KnownParameter& known = RequireParameter(group, attribute, parameter);
    Variant chosen;
    if (Failed(Require<IRZSolverDefinition>(binding_.solver)
                   ->get_AttributeParameterValue(known.attribute, known.name, &chosen))) {
      chosen = known.default_value;
    }
    const bool may_have_keyword = IsUsage(known) && chosen.IsNumber();
    const std::wstring_view keyword = may_have_keyword ? KeywordOf(kRestrictionUsageKeywords, chosen.ToDouble()) : L"";
    *value = keyword.empty() ? chosen : keyword;
  });
}

}  // namespace kovu
