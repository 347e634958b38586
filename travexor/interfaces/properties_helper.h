#pragma once

#include <string>

#include "platform/com/ref.h"
#include "platform/com/variant.h"

namespace kovu {

class StringArray;

/// Reads and writes settings by name, for editors and scripts. Names match exactly and keywords without regard to
/// case. S_FALSE means that a name is no property here. Before it is bound the helper answers E_FAIL.
struct IRZSolverPropertiesHelperImpl : virtual IUnknown {
  static constexpr Iid<IRZSolverPropertiesHelperImpl> kIid{"{80A11D14-AE0D-4569-A76F-C07B3CCA5B72}"};

  /// Binds it to an analysis map layer or, where that is enough, to a solver.
  virtual HRESULT Initialize(IUnknown* object) = 0;
  /// The same for an application that is to be told of each change.
  virtual HRESULT InitializeWithHost(int32_t host_id, std::wstring_view map, std::wstring_view item,
                                     IUnknown* object) = 0;
  virtual HRESULT get_IsValid(bool* valid) = 0;

  /// Also brings the layer's classes into line with the new setting.
  virtual HRESULT SetPropertyValue(std::wstring_view name, const Variant& value) = 0;
  virtual HRESULT GetPropertyValue(std::wstring_view name, Variant* value) = 0;
  /// S_FALSE with null for a property that has no keywords.
  virtual HRESULT GetPropertyValueList(std::wstring_view name, Ref<StringArray>* keywords) = 0;

  /// The parameters of network attributes, whose group is "Parameters". Restriction usages go by their keywords.
  virtual HRESULT GetParameterAttributeNames(std::wstring_view group, Ref<StringArray>* attributes) = 0;
  virtual HRESULT GetAttributeParameterNames(std::wstring_view group, std::wstring_view attribute,
                                             Ref<StringArray>* parameters) = 0;
  virtual HRESULT GetAttributeParameterType(std::wstring_view group, std::wstring_view attribute,
                                            std::wstring_view parameter, VarType* type) = 0;
  virtual HRESULT GetAttributeParameterValueList(std::wstring_view group, std::wstring_view attribute,
                                                 std::wstring_view parameter, Ref<StringArray>* keywords) = 0;
  virtual HRESULT SetAttributeParameterValue(std::wstring_view group, std::wstring_view attribute,
                                             std::wstring_view parameter, const Variant& value) = 0;
  virtual HRESULT GetAttributeParameterValue(std::wstring_view group, std::wstring_view attribute,
                                             std::wstring_view parameter, Variant* value) = 0;
};

}  // namespace kovu
