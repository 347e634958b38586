/*
 * Declares a typed value for one attribute parameter and the array that holds a solver's values.
 * The array finds an element by its two names and hands reading and writing to that element, whose
 * put_VarType and put_Value keep type and value in step. Both classes share one first document
 * version, so they enter the document format together.
 */
#pragma once

#include <string>

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/base/xml_array.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu {

// A version 1 document supports neither a single value nor the array.
inline constexpr DocumentVersion kFirstDocumentWithParameterValues = 2;

/// The value chosen for one parameter of one network attribute. The value is null or has the parameter's type.
class RZAttributeParameterValue final
    : public ZFClone<Unknown, IRZAttributeParameterValue, IXMLSerialize, IDocumentVersionSupport, IXMLVersionSupport,
                     IJSONObjectSerialize> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZAttributeParameterValue, L"RZAttributeParameterValue",
                                    ErrorSource::kNameAndHelp};

  // A new object counts as modified until Load has filled it.
  RZAttributeParameterValue() { SetModified(); }

  // Needs no instance, so a type can be tested before it is set.
  static bool IsValidVarType(VarType type);

  HRESULT put_AttributeName(std::wstring_view name) override { return Keep(attribute_, name); }
  HRESULT get_AttributeName(std::wstring* name) override { return Give(name, attribute_); }
  HRESULT put_ParameterName(std::wstring_view name) override { return Keep(parameter_, name); }
  HRESULT get_ParameterName(std::wstring* name) override { return Give(name, parameter_); }
  HRESULT put_VarType(VarType type) override;
  HRESULT get_VarType(VarType* type) override { return Give(type, type_); }
  /// A value that does not convert leaves null.
  HRESULT put_Value(const Variant& value) override;
  HRESULT get_Value(Variant* value) override { return Give(value, value_); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override {
    return version >= kFirstDocumentWithParameterValues;
  }
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 private:
  // Expects a value that put_Value has already brought to the declared type, and tests only what
  // the type does not show: the shape of an array and the abilities of an object.
  bool CanHold(const Variant& value) const;

  std::wstring attribute_;
  std::wstring parameter_;
  // The same type that both document readers assume when none is given.
  VarType type_ = VT_I4;
  Variant value_ = Variant::Null();
};

/// The parameter values of a solver.
class RZAttributeParameterValueArray final : public XMLObjectArray<IRZAttributeParameterValueArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZAttributeParameterValueArray, L"RZAttributeParameterValueArray",
                                    ErrorSource::kNone};

  RZAttributeParameterValueArray() : XMLObjectArray(L"RZAttributeParameterValue", kFirstDocumentWithParameterValues) {}

  HRESULT GetValue(std::wstring_view attribute, std::wstring_view parameter, Variant* value) override;
  // S_FALSE means that the pair was not there and has been added; an existing pair gives the
  // result of its put_Value.
  HRESULT SetValue(std::wstring_view attribute, std::wstring_view parameter, const Variant& value) override;

 private:
  // Null when no element matches. The array keeps ownership.
  IRZAttributeParameterValue* Find(std::wstring_view attribute, std::wstring_view parameter) const;
};

}  // namespace kovu
