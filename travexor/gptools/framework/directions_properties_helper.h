#pragma once

#include "travexor/gptools/helpers/properties/properties_helper_base.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu {

/// The directions settings of an analysis layer by name: "LengthUnits", "TimeAttribute", "Language", "StyleName",
/// "OutputType", "OutputSpatialReference" and "Enabled", and, to be read, "SupportedLanguages" and
/// "AvailableStyleNames". They are the solver's or, where it has none, what the network says. A value of the wrong
/// type is ignored. It knows no attribute parameters.
class RZDirectionsAgentPropertiesHelper final : public PropertiesHelperBase {
 public:
  static constexpr ClassInfo kClass{CLSID_RZDirectionsPropertiesHelper, L"RZDirectionsAgentPropertiesHelper"};

  /// It stays unbound when neither the solver nor the network has directions.
  HRESULT Initialize(IUnknown* object) override;
  HRESULT SetPropertyValue(std::wstring_view name, const Variant& value) override;
  HRESULT GetPropertyValue(std::wstring_view name, Variant* value) override;
  HRESULT GetPropertyValueList(std::wstring_view name, Ref<StringArray>* keywords) override;

  HRESULT GetParameterAttributeNames(std::wstring_view, Ref<StringArray>* attributes) override {
    return GiveNothing(attributes, nullptr);
  }
  HRESULT GetAttributeParameterNames(std::wstring_view, std::wstring_view attribute,
                                     Ref<StringArray>* parameters) override {
    return attribute.empty() ? E_INVALIDARG : GiveNothing(parameters, nullptr);
  }
  HRESULT GetAttributeParameterType(std::wstring_view, std::wstring_view, std::wstring_view, VarType* type) override {
    return GiveNothing(type, VT_NULL);
  }
  HRESULT GetAttributeParameterValueList(std::wstring_view, std::wstring_view, std::wstring_view,
                                         Ref<StringArray>* keywords) override {
    return GiveNothing(keywords, nullptr);
  }
  HRESULT SetAttributeParameterValue(std::wstring_view, std::wstring_view, std::wstring_view, const Variant&) override {
    return S_OK;
  }
  HRESULT GetAttributeParameterValue(std::wstring_view, std::wstring_view, std::wstring_view, Variant* value) override {
    return GiveNothing(value, Variant::Null());
  }

 private:
  enum class Property {
    kLengthUnits,
    kTimeAttribute,
    kLanguage,
    kStyle,
    kLanguages,
    kStyles,
    kOutputType,
    kSpatialReference,
    kEnabled
  };

  template <class T, class Nothing>
  static HRESULT GiveNothing(T* result, Nothing nothing) {
    return Failed(Give(result, nothing)) ? E_POINTER : S_FALSE;
  }

  static std::optional<Property> FindProperty(std::wstring_view name);
  Variant Read(Property property);
  void Write(Property property, const Variant& value);
  void WriteText(Property property, std::wstring_view text);
  /// Loaded when it is first needed.
  IRZDirectionsEngine& Engine();

  /// Null for a solver without directions, which then has those of the helper's copy of the network.
  Ref<IRZSolverDirectionsDefinition> directions_;
  Ref<IRZDirectionsEngine> engine_;
};

}  // namespace kovu
