/*
 * Keeps named values in the order they were first set and converts them to and from stream, XML
 * and JSON. Names are matched without regard to case by a linear search. All the readers empty the
 * set and then go through SetProperty, so a name that comes twice ends up as one property with the
 * later value.
 */
#include "platform/framework/property_set.h"

#include <algorithm>

#include "platform/com/object.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

/// The first object in the value that the stream form, by which a set is also cloned, cannot hold; null when none.
const IUnknown* ObjectWithoutStreamForm(const Variant& value) {
  // Arrays are searched to any depth, but an object is judged by itself, without a look at its
  // members.
  if (const SafeArray* array = value.GetArray()) {
    for (const Variant& element : array->elements) {
      if (const IUnknown* object = ObjectWithoutStreamForm(element)) return object;
    }
    return nullptr;
  }
  const IUnknown* object = value.GetObject();
  return object && !Is<IPersistStream>(object) ? object : nullptr;
}

}  // namespace

PropertySet::PropertySet() = default;

PropertySet::~PropertySet() = default;

Ref<PropertySet> PropertySet::Of(std::initializer_list<Property> properties) {
  auto set = Make<PropertySet>();
  for (const auto& [name, value] : properties) set->SetProperty(name, value);
  return set;
}

size_t PropertySet::IndexOf(std::wstring_view name) const {
  // Gives size() when no name matches, which the callers test for.
  return std::ranges::find_if(properties_, [&](const Property& p) { return EqualsNoCase(p.name, name); }) - begin();
}

const Variant* PropertySet::Find(std::wstring_view name) const {
  const size_t index = IndexOf(name);
  // Points into the vector, so adding or removing a property can make it invalid.
  return index < size() ? &properties_[index].value : nullptr;
}

Variant PropertySet::GetProperty(std::wstring_view name) const {
  const Variant* value = Find(name);
  return value ? *value : Variant();
}

void PropertySet::SetProperty(std::wstring_view name, Variant value) {
  const size_t index = IndexOf(name);
  // The new entry lands at `index`, so the next line serves both cases. An existing property keeps
  // its place and its first spelling: after setting "Name" and then "NAME", the set still lists
  // "Name".
  if (index == size()) properties_.push_back({std::wstring(name)});
  properties_[index].value = std::move(value);
  SetModified();
}

bool PropertySet::RemoveProperty(std::wstring_view name) {
  const size_t index = IndexOf(name);
  if (index == size()) return false;
  // The later properties move up by one and keep their order.
  properties_.erase(begin() + static_cast<std::ptrdiff_t>(index));
  SetModified();
  return true;
}

void PropertySet::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.WriteCount(size());
  for (const auto& [name, value] : properties_) stream.Write(name, value);
}

void PropertySet::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  properties_.clear();
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    // Read in a statement of its own: within one call, C++ would leave open whether the name or
    // the value is read first. SetProperty marks the set as modified, which the stream clears
    // after Load.
    const auto name = stream.Read<std::wstring>();
    SetProperty(name, stream.Read<Variant>());
  }
}

void PropertySet::Serialize(XMLSerializeData& data) const {
  data.SetType(kClass.name);
  for (const auto& [name, value] : properties_) data.AddElement(L"Property").Add(L"Key", name).Add(L"Value", value);
}

void PropertySet::Deserialize(const XMLSerializeData& data) {
  properties_.clear();
  for (const XMLSerializeData& item : data.Items()) {
    const auto name = item.Get<std::wstring>(L"Key");
    const auto value = item.Get<Variant>(L"Value");
    // Tested here, where the line of the element is known. Otherwise the error would come only
    // when the set is saved or cloned. Properties before the refused one stay set.
    if (const IUnknown* object = ObjectWithoutStreamForm(value)) {
      throw HrException(E_INVALIDARG, Format(L"Line {}: the property \"{}\" holds a {}, which cannot be saved with it.",
                                             item.Element().Line(), name, ClassOf(object)->name));
    }
    SetProperty(name, value);
  }
}

void PropertySet::SerializeJSON(Json& object, const PropertySet* options) const {
  for (const auto& [name, value] : properties_) object.Set(name, ToJson(value, options));
}

void PropertySet::DeserializeJSON(const Json& object, const PropertySet*) {
  properties_.clear();
  for (const auto& [name, value] : object.members()) SetProperty(name, VariantFromJson(value));
}

}  // namespace kovu
