/*
 * Converts between Variants, objects and Json in both directions. ToJson and ObjectToJson go
 * outwards, calling each other for arrays and for the objects inside them; VariantFromJson and
 * ReadJsonInto come back. An object takes part through IJSONObjectSerialize or
 * IJSONArraySerialize, and the kind of the JSON value must match the interface when it is read.
 * SaveSPX and LoadSPX put the same form into a stream as text.
 */
#include "platform/framework/json_serialize.h"

#include <algorithm>

#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/framework/type_registry.h"

namespace kovu {
namespace {

Json ObjectToJson(const IUnknown* object, const PropertySet* options) {
  if (!object) return {};
  // The object form wins when a class has both interfaces; only without it is the array form
  // required.
  if (const auto as_object = As<IJSONObjectSerialize>(object)) {
    Json json = Json::Object();
    as_object->SerializeJSON(json, options);
    return json;
  }
  Json json = Json::Array();
  Require<IJSONArraySerialize>(object)->SerializeJSONArray(json, options);
  return json;
}

Json ElementsToJson(const SafeArray& array, const PropertySet* options) {
  Json json = Json::Array();
  for (const Variant& element : array.elements) json.Add(ToJson(element, options));
  return json;
}

/// The elements' common type; numbers of several types all become doubles.
SafeArray SafeArrayFromJson(const Json& json) {
  SafeArray array;
  for (const Json& item : json.items()) array.elements.push_back(VariantFromJson(item));
  // front() below needs at least one element, so an empty array keeps its default element type.
  if (array.elements.empty()) return array;
  const VarType first = array.elements.front().Type();
  if (std::ranges::all_of(array.elements, [&](const Variant& element) { return element.Type() == first; })) {
    // Nulls and nested arrays name no useful common type, so the default stays. It also stays for
    // a mixture such as [1, "a"], while [1, 2.5] becomes two doubles under VT_R8.
    if (first != VT_NULL && first != VT_ARRAY) array.element_type = first;
  } else if (std::ranges::all_of(array.elements, &Variant::IsNumber)) {
    array.element_type = VT_R8;
    for (Variant& element : array.elements) element = element.ToDouble();
  }
  return array;
}

}  // namespace

void ISPXPersistStream::SaveSPX(ObjectStream& stream, int32_t flags) const {
  // Only the exact value kWithClassId writes the ID. LoadSPX reads just the text, so its caller
  // must have consumed the ID already.
  if (flags == kWithClassId) stream.Write(Require<IPersistStream>(this)->GetClassID());
  stream.Write(ObjectToJson(this, nullptr).ToString());
}

void ISPXPersistStream::LoadSPX(ObjectStream& stream) { ReadJsonInto(this, Json::Parse(stream.Read<std::wstring>())); }

bool HasJsonForm(const IUnknown* object) { return Is<IJSONObjectSerialize>(object) || Is<IJSONArraySerialize>(object); }

Json ToJson(const Variant& value, const PropertySet* options) {
  // Integers are tested before numbers in general, so that a 64-bit value does not lose digits by
  // passing through a double.
  if (value.IsInteger()) return value.ToInt64();
  if (value.IsNumber()) return value.ToDouble();
  switch (value.Type()) {
    case VT_BOOL:
      return value.ToBool();
    case VT_BSTR:
      return value.Text();
    case VT_DATE:
      // JSON has no date type, so VariantFromJson gives this back as a plain number.
      return value.ToDate().ToUnixMilliseconds();
    case VT_BYTES:
      return *value.GetBytes();
    case VT_ARRAY:
      return ElementsToJson(*value.GetArray(), options);
    default:
      return ObjectToJson(value.GetObject(), options);
  }
}

Variant VariantFromJson(const Json& json) {
  if (json.IsBool()) return json.AsBool();
  // 5 becomes a 32-bit integer and 3000000000 a 64-bit one. A value stored as a double goes to the
  // next line even when it is whole.
  if (json.IsInteger()) return std::in_range<int32_t>(json.AsInt64()) ? Variant(json.As<int32_t>()) : json.AsInt64();
  if (json.IsNumber()) return json.AsDouble();
  if (json.IsString()) return json.AsString();
  if (json.IsArray()) return SafeArrayFromJson(json);
  return json.IsObject() ? FromJson<PropertySet>(json) : Variant::Null();
}

// Picks the interface by the kind of the JSON value, so a target with both can read either. Null
// matches neither and throws; callers that accept null deal with it beforehand.
void ReadJsonInto(IUnknown* target, const Json& json, const PropertySet* options) {
  if (const auto as_object = As<IJSONObjectSerialize>(target); as_object && json.IsObject()) {
    return as_object->DeserializeJSON(json, options);
  }
  if (const auto as_array = As<IJSONArraySerialize>(target); as_array && json.IsArray()) {
    return as_array->DeserializeJSONArray(json, options);
  }
  const ClassInfo* info = ClassOf(target);
  throw HrException(E_FAIL, Format(L"The JSON value is not that of {}.", info ? info->name : L"the object"));
}

Ref<IUnknown> ObjectFromJson(const Json& json, std::wstring_view type_name, const PropertySet* options) {
  if (json.IsNull()) return nullptr;
  Ref<IUnknown> object = CreateByTypeName(type_name);
  // The look-up by name gives null for an array or scalar, so this test does not throw for them
  // and the error below is reached.
  if (!object && json[L"type"].IsString()) object = CreateByTypeName(json[L"type"].AsString());
  if (!object) throw HrException(E_FAIL, L"The JSON value is not an object of a known type.");
  ReadJsonInto(object, json, options);
  return object;
}

}  // namespace kovu
