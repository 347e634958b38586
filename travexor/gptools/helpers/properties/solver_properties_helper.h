#pragma once

#include "travexor/gptools/helpers/properties/properties_helper_base.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"

namespace kovu {

namespace named_settings {
struct Setting;
}

/// The settings of a solver by name; see named_setting.h for the tables. A solver kind that has settings of its own
/// reads any other name as null, and ignores what is written to it.
class RZSolverPropertiesHelper final : public PropertiesHelperBase {
 public:
  static constexpr ClassInfo kClass{CLSID_RZSolverPropertiesHelper, L"RZSolverPropertiesHelper"};

  HRESULT Initialize(IUnknown* object) override;
  HRESULT SetPropertyValue(std::wstring_view name, const Variant& value) override;
  /// "StreetDirectionsProperties" gives the helper for the layer's directions.
  HRESULT GetPropertyValue(std::wstring_view name, Variant* value) override;
  HRESULT GetPropertyValueList(std::wstring_view name, Ref<StringArray>* keywords) override;

  HRESULT GetParameterAttributeNames(std::wstring_view group, Ref<StringArray>* attributes) override;
  HRESULT GetAttributeParameterNames(std::wstring_view group, std::wstring_view attribute,
                                     Ref<StringArray>* parameters) override;
  HRESULT GetAttributeParameterType(std::wstring_view group, std::wstring_view attribute, std::wstring_view parameter,
                                    VarType* type) override;
  HRESULT GetAttributeParameterValueList(std::wstring_view group, std::wstring_view attribute,
                                         std::wstring_view parameter, Ref<StringArray>* keywords) override;
  HRESULT SetAttributeParameterValue(std::wstring_view group, std::wstring_view attribute, std::wstring_view parameter,
                                     const Variant& value) override;
  HRESULT GetAttributeParameterValue(std::wstring_view group, std::wstring_view attribute, std::wstring_view parameter,
                                     Variant* value) override;

 private:
  /// One that the solver had a value for when the helper was bound, or that the layer's network has.
  struct KnownParameter : AttributeParameter {
    std::wstring attribute;
  };

  const named_settings::Setting* FindSetting(std::wstring_view name) const;
  /// The answer for a name that is no setting.
  HRESULT AnswerForUnknown(std::wstring_view name) const;
  HRESULT GiveDirectionsHelper(Variant& value) const;
  void ListParameters();
  const KnownParameter* FindParameter(std::wstring_view attribute, std::wstring_view parameter) const;
  /// Throws E_INVALIDARG when there is none.
  const KnownParameter& RequireParameter(std::wstring_view group, std::wstring_view attribute,
                                         std::wstring_view parameter) const;

  std::vector<KnownParameter> parameters_;
};

}  // namespace kovu
