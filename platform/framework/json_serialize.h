#pragma once

#include <string_view>

#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/framework/json.h"

namespace kovu {

class ObjectStream;
class PropertySet;

/// An object that is exchanged as a JSON object. `options` may be null.
///
///     void SerializeJSON(Json& json, const PropertySet*) const override {
///       json.Set(L"name", name_).Set(L"value", ToJson(value_));
///     }
///     void DeserializeJSON(const Json& json, const PropertySet*) override {
///       json.Read(L"name", name_);
///       value_ = VariantFromJson(json[L"value"]);
///     }
struct IJSONObjectSerialize : virtual IUnknown {
  static constexpr Iid<IJSONObjectSerialize> kIid{"{6D7E3A0F-78EA-4859-AA1B-0D9245E9128C}"};

  virtual void SerializeJSON(Json& object, const PropertySet* options) const = 0;
  virtual void DeserializeJSON(const Json& object, const PropertySet* options) = 0;
};

/// An object that is exchanged as a JSON array.
struct IJSONArraySerialize : virtual IUnknown {
  static constexpr Iid<IJSONArraySerialize> kIid{"{66A3C6D2-10EB-49AD-8B57-1F9D238DE55E}"};

  virtual void SerializeJSONArray(Json& array, const PropertySet* options) const = 0;
  virtual void DeserializeJSONArray(const Json& array, const PropertySet* options) = 0;
};

/// An object that cartographic documents keep as its JSON text. A class that has IJSONObjectSerialize need only list
/// this interface.
struct ISPXPersistStream : virtual IUnknown {
  static constexpr Iid<ISPXPersistStream> kIid{};

  /// With these flags the class ID is written first; whoever loads reads it to create the object.
  static constexpr int32_t kWithClassId = 15;

  virtual void SaveSPX(ObjectStream& stream, int32_t flags) const;
  virtual void LoadSPX(ObjectStream& stream);
};

bool HasJsonForm(const IUnknown* object);

/// The JSON form of a value, or of an object given as a pointer or Ref. Empty and null give null, and a date gives its
/// milliseconds since 1970. Throws E_NOINTERFACE for an object that has no JSON form.
Json ToJson(const Variant& value, const PropertySet* options = nullptr);

/// A whole number gives VT_I4 or VT_I8, an array a SafeArray, and an object a PropertySet.
Variant VariantFromJson(const Json& json);

/// Lets an existing object read its JSON form.
void ReadJsonInto(IUnknown* target, const Json& json, const PropertySet* options = nullptr);

/// A new object of `type_name` or, where no class has that name, of the type that the member "type" names; see
/// type_registry.h. Null for null.
Ref<IUnknown> ObjectFromJson(const Json& json, std::wstring_view type_name, const PropertySet* options = nullptr);

/// A new T that has read its JSON form. Null for null.
template <class T>
Ref<T> FromJson(const Json& json, const PropertySet* options = nullptr) {
  if (json.IsNull()) return nullptr;
  Ref<T> object = Make<T>();
  ReadJsonInto(object, json, options);
  return object;
}

}  // namespace kovu
