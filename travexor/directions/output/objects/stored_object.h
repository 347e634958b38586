#pragma once

#include "platform/framework/persist.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/geometry.h"
#include "travexor/base/unknown.h"

namespace kovu::DirectionsX {

inline constexpr DocumentVersion kFirstDocumentWithDirections = 2;
inline constexpr DocumentVersion kFirstDocumentWithCompactDirections = 3;
/// Events came together with turn angles and bearings.
inline constexpr DocumentVersion kFirstDocumentWithEvents = 4;
inline constexpr DocumentVersion kFirstDocumentWithUtcTimes = 9;

/// The base of the directions objects that streams and XML documents hold from some version on.
class StoredObject : public ZFCloneBase<Unknown, IXMLSerialize, IDocumentVersionSupport, IXMLVersionSupport> {
 public:
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= since_; }
  std::wstring MinNamespaceSupported() const override { return XmlNamespaceUtil::MapVersionToNamespace(since_); }

 protected:
  explicit StoredObject(DocumentVersion since) : since_(since) {}

  /// The body of a setter that leaves the object dirty.
  template <class T, class Value>
  HRESULT Change(T& member, Value&& value) {
    SetModified();
    return Guard([&] { member = std::forward<Value>(value); });
  }

  static void AddIfSet(XMLSerializeData& data, std::wstring_view name, const IUnknown* object) {
    if (object) data.Add(name, object);
  }

  /// Reads a member if it is there. An object of another kind reads as null.
  template <class T>
  static bool ReadObject(const XMLSerializeData& data, std::wstring_view name, Ref<T>& member,
                         std::wstring_view type_name) {
    Ref<IUnknown> object;
    if (!data.Read(name, object, type_name)) return false;
    member = As<T>(object);
    return true;
  }

  static void ReadShape(const XMLSerializeData& data, std::wstring_view name, Ref<Geometry>& shape, GeometryType type) {
    if (ReadObject(data, name, shape, Geometry::kClass.name) && shape && shape->Type() != type) shape = nullptr;
  }

 private:
  DocumentVersion since_;
};

}  // namespace kovu::DirectionsX
