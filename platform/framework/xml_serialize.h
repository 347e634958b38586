#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/document_version.h"
#include "platform/framework/xml_document.h"

namespace kovu {

class XMLSerializeData;

/// An object that is exchanged as an XML element. Reading creates it by its type name; see type_registry.h.
///
///     void Serialize(XMLSerializeData& data) const override {
///       if (data.Version() < 5) return;
///       data.SetType(L"RZLocator").Add(L"SnapTolerance", tolerance_).Add(L"Agents", agents_);
///     }
///     void Deserialize(const XMLSerializeData& data) override {
///       data.Read(L"SnapTolerance", tolerance_);
///       data.Read(L"Agents", agents_);
///     }
struct IXMLSerialize : virtual IUnknown {
  static constexpr Iid<IXMLSerialize> kIid{"{C8545045-6615-48E3-AF27-52A0E5FC35E2}"};

  /// An object that writes nothing at all is left out. The type is the class name unless it is set.
  virtual void Serialize(XMLSerializeData& data) const = 0;
  virtual void Deserialize(const XMLSerializeData& data) = 0;
};

/// An object that XML documents of older versions cannot hold; it is left out of them.
struct IXMLVersionSupport : virtual IUnknown {
  static constexpr Iid<IXMLVersionSupport> kIid{"{72CA65B9-13DE-48B7-8443-717B69B72A99}"};

  virtual std::wstring MinNamespaceSupported() const = 0;
};

inline constexpr std::wstring_view kArrayTypePrefix = L"ArrayOf";

/// "ArrayOf" and the element name, which starts with a capital there.
std::wstring ArrayTypeName(std::wstring_view element_name);

/// The name of each item in the XML form of a std::vector<T>.
template <class T>
inline constexpr std::wstring_view kXMLItemName = std::is_same_v<T, std::wstring> ? L"String"
                                                  : std::is_floating_point_v<T>   ? L"Double"
                                                  : std::is_integral_v<T>         ? L"Int"
                                                  : std::is_same_v<T, Variant>    ? L"Value"
                                                                                  : L"Object";

/// The element of one object, whose members are child elements. A member is a bool, number, enum (as its number),
/// text, OleDate, Guid, Variant, pointer or Ref, or a std::vector of these. A value that does not read as its type
/// throws an error that names the element and its line.
class XMLSerializeData {
 public:
  XMLSerializeData(XmlNode element, DocumentVersion version) : element_(element), version_(version) {}

  /// The version that the document's namespace stands for.
  DocumentVersion Version() const { return version_; }
  XmlNode Element() const { return element_; }

  /// Without the namespace prefix; empty when there is none.
  std::wstring TypeName() const;
  /// The type lies in the document's namespace.
  XMLSerializeData& SetType(std::wstring_view type_name);

  template <class T>
  XMLSerializeData& Add(std::wstring_view name, const T& value) {
    AddElement(name).Put(value);
    return *this;
  }
  /// An empty member, for the caller to fill.
  XMLSerializeData AddElement(std::wstring_view name) { return {element_.AddChild(name), version_}; }

  bool Has(std::wstring_view name) const { return static_cast<bool>(element_.Child(name)); }

  /// Reads a member if it is there, and says whether it was. `type_name` is for an object whose element names no type.
  template <class T>
  bool Read(std::wstring_view name, T& value, std::wstring_view type_name = {}) const {
    const XmlNode member = element_.Child(name);
    if (member) value = XMLSerializeData(member, version_).Value<T>(type_name);
    return static_cast<bool>(member);
  }

  template <class T>
  T Get(std::wstring_view name, T fallback = T()) const {
    Read(name, fallback);
    return fallback;
  }

  /// Lets an existing object read a member, whatever type the member names.
  bool ReadInto(std::wstring_view name, IXMLSerialize& target) const;

  /// All members in order: the items of an array.
  std::vector<XMLSerializeData> Items() const;

  /// This element itself as a value.
  template <class T>
  T Value(std::wstring_view type_name = {}) const {
    return Take(std::type_identity<T>(), type_name);
  }

  /// Makes this element the given object. False, with nothing written, when the document cannot hold it.
  bool WriteObject(const IUnknown* object);

 private:
  template <class T>
  void Put(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      element_.AddText(value ? L"true" : L"false");
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      element_.AddText(std::to_wstring(static_cast<int64_t>(value)));
    } else if constexpr (std::is_floating_point_v<T>) {
      PutDouble(value);
    } else if constexpr (std::is_convertible_v<const T&, const IUnknown*>) {
      if (!WriteObject(value)) element_.Remove();
    } else {
      element_.AddText(value);
    }
  }
  template <class T>
  void Put(const std::vector<T>& items) {
    SetType(ArrayTypeName(kXMLItemName<T>));
    for (const T& item : items) Add(kXMLItemName<T>, item);
  }
  void Put(OleDate date);
  void Put(const Guid& id) { element_.AddText(id.ToString()); }
  void Put(const Variant& value);
  void PutDouble(double value);

  template <class T>
  T Take(std::type_identity<T>, std::wstring_view) const {
    if constexpr (std::is_same_v<T, bool>) {
      return TakeBool();
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<T>(Value<std::underlying_type_t<T>>());
    } else if constexpr (std::is_integral_v<T>) {
      const int64_t value = TakeInteger();
      if (!std::in_range<T>(value)) ThrowExpected(L"a smaller integer");
      return static_cast<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(TakeDouble());
    } else {
      return element_.Text();
    }
  }
  template <class T>
  Ref<T> Take(std::type_identity<Ref<T>>, std::wstring_view type_name) const {
    const Ref<IUnknown> object = TakeObject(type_name);
    Ref<T> wanted = As<std::remove_const_t<T>>(object);
    if (object && !wanted) ThrowExpected(L"an object of another type");
    return wanted;
  }
  template <class T>
  std::vector<T> Take(std::type_identity<std::vector<T>>, std::wstring_view type_name) const {
    std::vector<T> values;
    for (const XMLSerializeData& item : Items()) values.push_back(item.Value<T>(type_name));
    return values;
  }
  OleDate Take(std::type_identity<OleDate>, std::wstring_view) const;
  Guid Take(std::type_identity<Guid>, std::wstring_view) const;
  Variant Take(std::type_identity<Variant>, std::wstring_view) const;
  bool TakeBool() const;
  int64_t TakeInteger() const;
  double TakeDouble() const;
  Bytes TakeBytes() const;
  Ref<IUnknown> TakeObject(std::wstring_view type_name) const;

  bool IsNil() const;
  template <class T>
  T Expect(std::optional<T> value, std::wstring_view kind) const;
  [[noreturn]] void ThrowExpected(std::wstring_view kind) const;

  XmlNode element_;
  DocumentVersion version_;
};

/// An object as a document whose root element is named for its class. Throws when it cannot be written.
XmlDocument ObjectToXml(const IUnknown* object, DocumentVersion version = kCurrentDocumentVersion);
/// A root element without a type is taken to be named for it.
Ref<IUnknown> ObjectFromXml(const XmlDocument& document);

}  // namespace kovu
