/*
 * Writes objects as XML elements and reads them back. Writing starts in ObjectToXml, which
 * declares the namespaces on the root and calls WriteObject; that hands the element to the
 * object's Serialize, whose Add calls come back through Put and, for nested objects, through
 * WriteObject again. Reading mirrors this from ObjectFromXml through TakeObject to Deserialize,
 * whose Read calls end in the Take overloads. The document version travels with the
 * XMLSerializeData values, and the namespace behind the typens prefix on the root carries it from
 * writer to reader.
 */
#include "platform/framework/xml_serialize.h"

#include <algorithm>

#include "platform/com/object.h"
#include "platform/framework/date_text.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/framework/type_registry.h"

namespace kovu {
namespace {

// ObjectFromXml finds the document version by this literal prefix, so writing and reading must
// agree on it.
constexpr std::wstring_view kTypePrefix = L"typens";
constexpr std::wstring_view kSafeArrayType = L"SafeArray";
// A digit's position is its value: HexText indexes by it and TakeBytes searches for it.
constexpr std::wstring_view kHexDigits = L"0123456789ABCDEF";

struct SchemaType {
  VarType type;
  std::wstring_view name;
};

// Put searches this by type, VarTypeOf by name. A new row also needs a case in the Variant
// overload of Take, whose default treats the type as an object to create.
constexpr SchemaType kSchemaTypes[] = {{VT_I2, L"short"},     {VT_I4, L"int"},      {VT_I8, L"long"},
                                       {VT_R4, L"float"},     {VT_R8, L"double"},   {VT_DATE, L"dateTime"},
                                       {VT_BOOL, L"boolean"}, {VT_BSTR, L"string"}, {VT_BYTES, L"hexBinary"}};

/// VT_UNKNOWN for any type but those of XML Schema.
VarType VarTypeOf(std::wstring_view type_name) {
  // The name comes without its prefix, so when a Variant is read these names win over a class of
  // the same name.
  const auto* found = std::ranges::find(kSchemaTypes, type_name, &SchemaType::name);
  if (found != std::end(kSchemaTypes)) return found->type;
  return type_name == kSafeArrayType ? VT_ARRAY : VT_UNKNOWN;
}

std::wstring HexText(const Bytes& bytes) {
  std::wstring text;
  for (const uint8_t byte : bytes) text += {kHexDigits[byte / 16], kHexDigits[byte % 16]};
  return text;
}

std::wstring_view ClassNameOf(const IUnknown* object) {
  const ClassInfo* info = ClassOf(object);
  return info ? info->name : L"Object";
}

}  // namespace

std::wstring ArrayTypeName(std::wstring_view element_name) {
  std::wstring name = std::wstring(kArrayTypePrefix).append(element_name);
  // "int" becomes "ArrayOfInt". An empty name has no letter to raise, so the prefix stands alone.
  if (!element_name.empty()) name[kArrayTypePrefix.size()] = ToUpper(element_name[0]);
  return name;
}

std::wstring XMLSerializeData::TypeName() const {
  const std::wstring qualified = element_.Attribute(L"type").value_or(L"");
  // Without a colon, npos + 1 wraps to 0 and the whole name is kept; "typens:RZLocator" is cut
  // from index 7.
  return qualified.substr(qualified.find(L':') + 1);
}

XMLSerializeData& XMLSerializeData::SetType(std::wstring_view type_name) {
  element_.SetAttribute(L"xsi:type", Format(L"{}:{}", kTypePrefix, type_name));
  return *this;
}

bool XMLSerializeData::ReadInto(std::wstring_view name, IXMLSerialize& target) const {
  const XMLSerializeData member(element_.Child(name), version_);
  // A missing member and a nil one both leave the target as it was; nil does not reset it.
  if (!member.element_ || member.IsNil()) return false;
  target.Deserialize(member);
  return true;
}

std::vector<XMLSerializeData> XMLSerializeData::Items() const {
  std::vector<XMLSerializeData> items;
  for (const XmlNode child : element_.Children()) items.emplace_back(child, version_);
  return items;
}

bool XMLSerializeData::WriteObject(const IUnknown* object) {
  if (!object) {
    element_.SetAttribute(L"xsi:nil", L"true");
    return true;
  }
  const auto serializable = As<IXMLSerialize>(object);
  if (!serializable) throw HrException(E_NOINTERFACE, Format(L"{} cannot be written as XML.", ClassNameOf(object)));
  const auto support = As<IXMLVersionSupport>(object);
  // Tested before Serialize runs, so that a refused object leaves the element untouched.
  if (support && version_ < XmlNamespaceUtil::MapNamespaceToVersion(support->MinNamespaceSupported())) return false;
  serializable->Serialize(*this);
  // A type or at least one child element counts as written; text alone does not. On false, Put
  // removes the member's element and ObjectToXml throws.
  if (!TypeName().empty()) return true;
  if (element_.Children().empty()) return false;
  SetType(ClassNameOf(object));
  return true;
}

void XMLSerializeData::Put(OleDate date) { element_.AddText(FormatIsoDate(date)); }

void XMLSerializeData::PutDouble(double value) { element_.AddText(FormatDouble(value)); }

void XMLSerializeData::Put(const Variant& value) {
  const auto* schema = std::ranges::find(kSchemaTypes, value.Type(), &SchemaType::type);
  if (schema != std::end(kSchemaTypes)) element_.SetAttribute(L"xsi:type", Format(L"xs:{}", schema->name));
  switch (value.Type()) {
    case VT_EMPTY:
      // With neither type nor text, Take reads this back as an empty Variant; an empty string
      // differs by its xs:string type.
      return;
    case VT_NULL:
    case VT_UNKNOWN:
      return Put(value.GetObject());
    case VT_BOOL:
      return Put(value.ToBool());
    case VT_DATE:
      return Put(value.ToDate());
    case VT_BYTES:
      return Put(HexText(*value.GetBytes()));
    case VT_ARRAY: {
      const SafeArray& array = *value.GetArray();
      SetType(kSafeArrayType).Add(L"ElementType", array.element_type);
      Add(L"Dimensions", array.dimensions).Add(L"Elements", array.elements);
      return;
    }
    default:
      return Put(value.ToString());
  }
}

// Defined here because its callers are all in this file; the header's templates reach it through
// TakeInteger and TakeDouble.
template <class T>
T XMLSerializeData::Expect(std::optional<T> value, std::wstring_view kind) const {
  if (!value) ThrowExpected(kind);
  return *value;
}

OleDate XMLSerializeData::Take(std::type_identity<OleDate>, std::wstring_view) const {
  return Expect(ParseIsoDate(element_.Text()), L"a date");
}

Guid XMLSerializeData::Take(std::type_identity<Guid>, std::wstring_view) const {
  return Expect(Guid::Parse(Trim(element_.Text())), L"a GUID");
}

Variant XMLSerializeData::Take(std::type_identity<Variant>, std::wstring_view) const {
  // Tested before the type, so a null object written from a Variant comes back as Variant::Null.
  if (IsNil()) return Variant::Null();
  const std::wstring type_name = TypeName();
  if (type_name.empty()) return element_.Text().empty() ? Variant() : Variant(element_.Text());
  switch (VarTypeOf(type_name)) {
    case VT_I2:
      return Value<int16_t>();
    case VT_I4:
      return Value<int32_t>();
    case VT_I8:
      return Value<int64_t>();
    case VT_R4:
      return Value<float>();
    case VT_R8:
      return Value<double>();
    case VT_DATE:
      return Value<OleDate>();
    case VT_BOOL:
      return Value<bool>();
    case VT_BSTR:
      return element_.Text();
    case VT_BYTES:
      return TakeBytes();
    case VT_ARRAY:
      // Without an ElementType the array takes VT_VARIANT. Items are read as Variants by their own
      // types, so nested arrays come back through this method.
      return SafeArray{Get(L"ElementType", VT_VARIANT), Get<std::vector<Variant>>(L"Elements"),
                       Get<std::vector<int32_t>>(L"Dimensions")};
    default:
      return TakeObject(type_name);
  }
}

bool XMLSerializeData::TakeBool() const {
  const std::wstring text = ToLower(Trim(element_.Text()));
  if (text == L"true" || text == L"1") return true;
  // Other text, empty included, throws instead of reading as false.
  if (text != L"false" && text != L"0") ThrowExpected(L"true or false");
  return false;
}

// Parses as int64_t whatever integer is wanted; the Take template then refuses what that type
// cannot hold, such as 70000 for int16_t.
int64_t XMLSerializeData::TakeInteger() const { return Expect(ParseInteger(element_.Text()), L"an integer"); }

double XMLSerializeData::TakeDouble() const { return Expect(ParseDouble(element_.Text()), L"a number"); }

Bytes XMLSerializeData::TakeBytes() const {
  const std::wstring text = ToUpper(Trim(element_.Text()));
  // Past this test the searches below always find a digit and i + 1 stays in range. Empty text
  // passes and gives no bytes.
  if (text.size() % 2 != 0 || text.find_first_not_of(kHexDigits) != text.npos) ThrowExpected(L"hexadecimal bytes");
  Bytes bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    // "AF" gives 10 * 16 + 15 = 175.
    bytes.push_back(static_cast<uint8_t>(kHexDigits.find(text[i]) * 16 + kHexDigits.find(text[i + 1])));
  }
  return bytes;
}

Ref<IUnknown> XMLSerializeData::TakeObject(std::wstring_view type_name) const {
  if (IsNil()) return nullptr;
  const std::wstring own_type = TypeName();
  // The element's own type wins over the caller's, so a member may hold another class than the one
  // the caller named.
  const auto object = As<IXMLSerialize>(CreateByTypeName(own_type.empty() ? type_name : own_type));
  if (!object) ThrowExpected(L"an object of a known type");
  object->Deserialize(*this);
  return object;
}

bool XMLSerializeData::IsNil() const { return element_.Attribute(L"nil") == L"true"; }

void XMLSerializeData::ThrowExpected(std::wstring_view kind) const {
  throw HrException(E_INVALIDARG,
                    Format(L"Line {}: the element \"{}\" must hold {}.", element_.Line(), element_.Name(), kind));
}

XmlDocument ObjectToXml(const IUnknown* object, DocumentVersion version) {
  XmlDocument document(ClassNameOf(object));
  XmlNode root = document.Root();
  // The type and nil attributes written below use these prefixes, so the root declares them before
  // WriteObject runs.
  root.DeclareNamespace(L"xsi", L"http://www.w3.org/2001/XMLSchema-instance");
  root.DeclareNamespace(L"xs", L"http://www.w3.org/2001/XMLSchema");
  root.DeclareNamespace(kTypePrefix, XmlNamespaceUtil::MapVersionToNamespace(version));
  // A member that cannot be written is dropped, but a document needs its root, so here false
  // becomes an error.
  if (!XMLSerializeData(root, version).WriteObject(object)) {
    throw HrException(E_FAIL, Format(L"An XML document of version {} cannot hold {}.", version, ClassNameOf(object)));
  }
  return document;
}

Ref<IUnknown> ObjectFromXml(const XmlDocument& document) {
  const XmlNode root = document.Root();
  const DocumentVersion version = XmlNamespaceUtil::MapNamespaceToVersion(root.NamespaceOf(kTypePrefix));
  // The root's name serves as the type only when the root has no type attribute. A nil root gives
  // a null Ref.
  return XMLSerializeData(root, version).Value<Ref<IUnknown>>(root.Name());
}

}  // namespace kovu
