#pragma once

#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "travexor/interfaces/object_array.h"

// The values chosen for the parameters of network attributes.

namespace kovu {

struct IRZAttributeParameterValue : virtual IUnknown {
  static constexpr Iid<IRZAttributeParameterValue> kIid{"{613708A5-7CD2-4A40-AD1E-4B86F77A427A}"};

  virtual HRESULT put_AttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_AttributeName(std::wstring* name) = 0;
  virtual HRESULT put_ParameterName(std::wstring_view name) = 0;
  virtual HRESULT get_ParameterName(std::wstring* name) = 0;
  /// The type to which the value is converted. S_FALSE when it is the type already.
  virtual HRESULT put_VarType(VarType type) = 0;
  virtual HRESULT get_VarType(VarType* type) = 0;
  virtual HRESULT put_Value(const Variant& value) = 0;
  virtual HRESULT get_Value(Variant* value) = 0;
};

struct IRZAttributeParameterValueArray : virtual IObjectArray<IRZAttributeParameterValue> {
  static constexpr Iid<IRZAttributeParameterValueArray> kIid{"{5E6515AE-C622-4D67-BD74-9C4BB2BCD1EC}"};

  /// Names match without regard to case.
  virtual HRESULT GetValue(std::wstring_view attribute, std::wstring_view parameter, Variant* value) = 0;
  /// S_FALSE when the parameter had no value yet and one was appended.
  virtual HRESULT SetValue(std::wstring_view attribute, std::wstring_view parameter, const Variant& value) = 0;
};

}  // namespace kovu
