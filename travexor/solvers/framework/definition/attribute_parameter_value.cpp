/*
 * Keeps a parameter's value in agreement with its declared type, and looks such values up by
 * attribute and parameter name. Changes pass through put_VarType and put_Value, which convert,
 * refuse or clear; loading from XML or JSON uses them too, type first, while loading from a stream
 * restores the members directly. An array is a SafeArray in memory but an array object or a joined
 * text in a document, and ArrayFromStoredForm turns these forms back.
 */
#include "travexor/solvers/framework/definition/attribute_parameter_value.h"

#include "platform/framework/arrays.h"
#include "platform/framework/object_stream.h"
#include "travexor/base/conversions.h"
#include "travexor/base/solver_error.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;
/// Older documents hold an array as one text.
constexpr DocumentVersion kFirstDocumentWithArrayValues = 5;

bool IsArrayType(VarType type) { return (type & VT_ARRAY) != 0; }

// Strips only the array flag: VT_ARRAY | VT_R8 gives VT_R8, and a scalar type comes back
// unchanged.
VarType ElementTypeOf(VarType type) { return static_cast<VarType>(type & ~VT_ARRAY); }

/// With the type of its elements, for an array.
VarType FullTypeOf(const Variant& value) {
  return value.GetArray() ? static_cast<VarType>(VT_ARRAY | value.GetArray()->element_type) : value.Type();
}

// `convert` points to a member function of Variant, so std::invoke calls it on the element.
template <class Array, class Convert>
Variant ArrayObjectOf(const SafeArray& array, Convert convert) {
  const Ref<Array> object = Make<Array>();
  for (const Variant& element : array.elements) object->push_back(std::invoke(convert, element));
  return object;
}

/// Dates are given as their numbers.
Variant ToArrayObject(const SafeArray& array) {
  switch (array.element_type) {
    case VT_BSTR:
      return ArrayObjectOf<StringArray>(array, &Variant::ToString);
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return ArrayObjectOf<DoubleArray>(array, &Variant::ToDouble);
    default:
      // Takes the remaining element types, VT_I2, VT_I4 and VT_BOOL, as 32-bit integers. The
      // object no longer tells them apart, so reading back needs the declared element type.
      return ArrayObjectOf<LongArray>(array, &Variant::ToInt32);
  }
}

// Joins with the semicolon at which ArrayFromStoredForm splits: 1, 2 and 3 become 1;2;3.
Variant ToArrayText(const SafeArray& array) {
  std::wstring text;
  for (const Variant& element : array.elements) text += (text.empty() ? L"" : L";") + element.TryString().value_or(L"");
  return text;
}

/// Null when there are no items.
template <class Items>
Variant ToSafeArray(const Items& items, VarType element_type) {
  SafeArray array{element_type};
  // Taken by value, so the conversion does not touch the caller's items. The first element that
  // fails to convert rejects the whole array.
  for (Variant element : items) {
    if (Failed(element.TryChangeType(element_type))) throw HrException(E_FAIL, Message::CannotConvertInput);
    array.elements.push_back(std::move(element));
  }
  // put_Value refuses an array without elements but accepts null, so an empty list loads as no
  // value.
  return array.elements.empty() ? Variant::Null() : Variant(std::move(array));
}

// Recognises the form by what the variant holds, not by a document version. The text 1;2;3 with
// VT_R8 gives an array of three doubles.
Variant ArrayFromStoredForm(const Variant& stored, VarType element_type) {
  if (stored.IsText()) return ToSafeArray(Split(stored.Text(), L';'), element_type);
  if (const SafeArray* array = stored.GetArray()) return ToSafeArray(array->elements, element_type);
  if (const auto texts = As<StringArray>(stored.GetObject())) return ToSafeArray(*texts, element_type);
  if (const auto reals = As<DoubleArray>(stored.GetObject())) return ToSafeArray(*reals, element_type);
  if (const auto integers = As<LongArray>(stored.GetObject())) return ToSafeArray(*integers, element_type);
  // Null passes through and clears the value. Another scalar is left for put_Value, which answers
  // a type mismatch because nothing is converted to an array type.
  return stored;
}

Json ValueToJson(const Variant& value) {
  if (value.Type() == VT_DATE) return value.ToDouble();
  if (const SafeArray* array = value.GetArray()) return ToJson(ToArrayObject(*array));
  // Empty text and an object that cannot write itself as JSON both come out as a default Json.
  const bool has_no_form =
      value.IsText() ? value.Text().empty() : value.GetObject() && !Is<IJSONObjectSerialize>(value.GetObject());
  return has_no_form ? Json() : ToJson(value);
}

}  // namespace

// VT_UNKNOWN is compared whole, so it is valid only as a scalar; the listed types are valid as
// arrays too. Any flag other than VT_ARRAY survives ElementTypeOf and makes the type invalid.
bool RZAttributeParameterValue::IsValidVarType(VarType type) {
  constexpr VarType kScalars[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_BOOL};
  return type == VT_UNKNOWN || std::ranges::count(kScalars, ElementTypeOf(type)) > 0;
}

HRESULT RZAttributeParameterValue::put_VarType(VarType type) {
  if (!IsValidVarType(type)) return E_INVALIDARG;
  if (type == type_) return S_FALSE;
  type_ = type;
  // A null or boolean value is reset, not converted: changing to VT_BOOL from null gives false,
  // and changing true to VT_I4 gives null.
  if (!value_.HasValue() || value_.Type() == VT_BOOL)
    return put_Value(type == VT_BOOL ? Variant(false) : Variant::Null());
  // The result is dropped on purpose of the contract: the new type stands even if the old value
  // does not fit it, so the text abc under VT_I4 leaves null and still returns S_OK.
  put_Value(value_);
  return S_OK;
}

HRESULT RZAttributeParameterValue::put_Value(const Variant& given) {
  // The copy must come first, because put_VarType passes value_ itself and the next line clears
  // it.
  Variant value = given;
  value_ = Variant::Null();
  if (!value.HasValue()) return S_OK;
  if (FullTypeOf(value) != type_) {
    // An array type demands an exact match, elements included: doubles are refused where VT_ARRAY
    // | VT_I4 is declared. A scalar type tries a conversion, so the text 12 can become the number
    // 12.
    const HRESULT code = IsArrayType(type_) ? DISP_E_TYPEMISMATCH : ChangeVariantTypeInvariant(value, value, type_);
    if (Failed(code)) return code;
  }
  return CanHold(value) ? Keep(value_, std::move(value)) : E_INVALIDARG;
}

bool RZAttributeParameterValue::CanHold(const Variant& value) const {
  // The size test also admits arrays with no dimensions listed, which is how ToSafeArray leaves
  // them.
  if (const SafeArray* array = value.GetArray()) return array->dimensions.size() <= 1 && !array->elements.empty();
  const IUnknown* object = value.GetObject();
  // An object must support both the stream and the XML form, since Save and Serialize write the
  // value along with the rest. Holding itself would make saving recurse without end.
  return type_ != VT_UNKNOWN || (Is<IPersistStream>(object) && Is<IXMLSerialize>(object) && !SameObject(object, this));
}

void RZAttributeParameterValue::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // The type is widened to 32 bits here and narrowed again in Load; both must keep the same order
  // and width.
  stream.Write(attribute_, parameter_, int32_t{type_}, value_);
}

void RZAttributeParameterValue::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(attribute_, parameter_);
  type_ = static_cast<VarType>(stream.Read<int32_t>());
  stream.Read(value_);
  // The object now equals its stored form, so the modified mark set by the constructor no longer
  // applies.
  ClearDirty();
}

void RZAttributeParameterValue::Serialize(XMLSerializeData& data) const {
  data.Add(L"AttributeName", attribute_).Add(L"ParameterName", parameter_).Add(L"VarType", type_);
  if (const SafeArray* array = value_.GetArray()) {
    data.Add(L"Value", data.Version() < kFirstDocumentWithArrayValues ? ToArrayText(*array) : ToArrayObject(*array));
  } else {
    // A variant that is empty rather than null also counts as no value and is written as null.
    data.Add(L"Value", value_.HasValue() ? value_ : Variant::Null());
  }
}

void RZAttributeParameterValue::Deserialize(const XMLSerializeData& data) {
  attribute_ = data.Get<std::wstring>(L"AttributeName");
  parameter_ = data.Get<std::wstring>(L"ParameterName");
  // The type has to be set before the value, which put_Value converts to it. Without a VarType the
  // type is VT_I4, and an invalid one fails the load.
  Check(put_VarType(data.Get(L"VarType", VT_I4)));
  if (Variant value; data.Read(L"Value", value)) {
    Check(put_Value(IsArrayType(type_) ? ArrayFromStoredForm(value, ElementTypeOf(type_)) : value));
  }
}

void RZAttributeParameterValue::SerializeJSON(Json& object, const PropertySet*) const {
  object.Set(L"type", kClass.name).Set(L"attributeName", attribute_).Set(L"parameterName", parameter_);
  object.Set(L"varType", type_).Set(L"value", ValueToJson(value_));
}

// A value that does not suit the type reads as null.
void RZAttributeParameterValue::DeserializeJSON(const Json& object, const PropertySet*) {
  attribute_ = object.Get<std::wstring>(L"attributeName");
  parameter_ = object.Get<std::wstring>(L"parameterName");
  put_VarType(object.Get(L"varType", VT_I4));
  // put_VarType may have left false for a boolean or kept an old value. Clearing first means that
  // a conversion that throws inside the guard still ends in null.
  value_ = Variant::Null();
  kovu::Guard([&] {
    const Variant value = VariantFromJson(object[L"value"]);
    return put_Value(IsArrayType(type_) ? ArrayFromStoredForm(value, ElementTypeOf(type_)) : value);
  });
}

// Names match without regard to case, null elements are skipped, and the first of several matches
// wins. The pointer is borrowed from the array, so it should not be kept across changes to it.
IRZAttributeParameterValue* RZAttributeParameterValueArray::Find(std::wstring_view attribute,
                                                                 std::wstring_view parameter) const {
  using Value = IRZAttributeParameterValue;
  for (const Ref<Value>& element : Items()) {
    if (element && EqualsNoCase(Get(element, &Value::get_AttributeName), attribute) &&
        EqualsNoCase(Get(element, &Value::get_ParameterName), parameter)) {
      return element;
    }
  }
  return nullptr;
}

HRESULT RZAttributeParameterValueArray::GetValue(std::wstring_view attribute, std::wstring_view parameter,
                                                 Variant* value) {
  if (!value) return E_POINTER;
  return Guard([&] {
    if (IRZAttributeParameterValue* element = Find(attribute, parameter)) return element->get_Value(value);
    // Reading an unknown pair is an error, whereas SetValue adds it.
    return ReportSolverError(solver_error::kUnknownParameter, Message::UnknownParameter(attribute, parameter));
  });
}

HRESULT RZAttributeParameterValueArray::SetValue(std::wstring_view attribute, std::wstring_view parameter,
                                                 const Variant& value) {
  return Guard([&] {
    // An existing element keeps its declared type, and the new value is converted to that.
    if (IRZAttributeParameterValue* element = Find(attribute, parameter)) return element->put_Value(value);
    const Ref<RZAttributeParameterValue> added = Make<RZAttributeParameterValue>();
    added->put_AttributeName(attribute);
    added->put_ParameterName(parameter);
    // The type comes from the value and is set first, so a double given for a new pair makes a
    // VT_R8 element with no conversion.
    added->put_VarType(FullTypeOf(value));
    // Checked before push_back, so a refused value adds no element.
    Check(added->put_Value(value));
    push_back(added);
    return S_FALSE;
  });
}

}  // namespace kovu
