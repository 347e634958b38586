/*
 * Keeps a list of fields together with the indexes that make lookups quick. Constructing from a
 * list, Load and Deserialize all go through Adopt, which replaces the list and rebuilds the
 * indexes, so the two stay in step. Load and Deserialize fill a separate vector first, so a
 * failure leaves the object as it was. Saving and loading, as stream or XML, share ForEachMember
 * and thus one set of members.
 */
#include "platform/store/fields.h"

#include <algorithm>

#include "platform/framework/object_stream.h"
#include "platform/store/errors.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;
/// From this many fields on, names are found through an index.
constexpr size_t kIndexedFields = 32;

/// The stored members of a field. The type comes before those that depend on it, so this serves for reading too.
template <class AnyField, class Visit>
void ForEachMember(AnyField& field, Visit visit) {
  // This order is the layout of the stream, which holds no names: moving, adding or removing a
  // visit changes how stored fields are read. XML uses the names instead.
  visit(L"Name", field.name);
  visit(L"Type", field.type);
  visit(L"Length", field.length);
  visit(L"IsNullable", field.nullable);
  visit(L"Required", field.required);
  visit(L"Editable", field.editable);
  visit(L"AliasName", field.alias);
  visit(L"DefaultValue", field.default_value);
  visit(L"Domain", field.domain);
  // Other fields store no geometry members, and on reading keep the defaults of GeometryDef.
  if (field.type != FieldType::kGeometry) return;
  visit(L"GeometryType", field.geometry.type);
  visit(L"HasZ", field.geometry.has_z);
  visit(L"HasM", field.geometry.has_m);
  visit(L"SpatialReference", field.geometry.spatial_reference);
}

template <class Predicate>
int FirstIndex(const std::vector<Field>& fields, Predicate predicate) {
  const auto found = std::ranges::find_if(fields, predicate);
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

}  // namespace

Fields::Fields() = default;

Fields::Fields(std::vector<Field> fields) { Adopt(std::move(fields)); }

Fields::~Fields() = default;

// Copies only the list; the constructor works out the indexes again.
Ref<IClone> Fields::Clone() const { return Make<Fields>(fields_); }

void Fields::Adopt(std::vector<Field> fields) {
  fields_ = std::move(fields);
  id_index_ = FirstIndex(fields_, [](const Field& field) { return field.type == FieldType::kOid; });
  shape_index_ = FirstIndex(fields_, [](const Field& field) { return field.type == FieldType::kGeometry; });
  // Load can replace a long list by a short one, and entries left over would point into the old
  // list.
  places_.clear();
  has_alike_names_ = false;
  if (fields_.size() < kIndexedFields) return;
  for (int index = 0; index < Count(); ++index) {
    // try_emplace keeps the first field of a name and fails for a later one that matches it
    // without regard to case, which is how alike names are noticed.
    if (!places_.try_emplace(fields_[index].name, index).second) has_alike_names_ = true;
  }
}

int Fields::Find(std::wstring_view name) const {
  // A table of another program may hold names that differ only in the case of letters beyond ASCII, such as "Имя" and
  // "ИМЯ": the name as written is the one meant.
  const auto exact = [&] { return FirstIndex(fields_, [&](const Field& field) { return field.name == name; }); };
  // An empty index means fewer than 32 fields, so they are searched directly: first for the exact
  // name, then without regard to case.
  if (places_.empty()) {
    const int index = exact();
    return index >= 0 ? index : FirstIndex(fields_, [&](const Field& field) { return EqualsNoCase(field.name, name); });
  }
  const auto place = places_.find(name);
  if (place == places_.end()) return -1;
  // The indexed field is right if no names are alike or it is spelled as asked. Otherwise, with
  // "Имя" at 3 and "ИМЯ" at 7, asking for "ИМЯ" finds 3 here and 7 by the exact search. A spelling
  // that no field has falls back to the first.
  if (!has_alike_names_ || fields_[place->second].name == name) return place->second;
  const int index = exact();
  return index >= 0 ? index : place->second;
}

int Fields::IndexOf(std::wstring_view name) const {
  const int index = Find(name);
  if (index < 0) throw HrException(store_error::kFieldNotFound, Format(L"There is no field \"{}\".", name));
  return index;
}

std::vector<Variant> Fields::InitialValues() const {
  std::vector<Variant> values;
  values.reserve(fields_.size());
  // One value for each field in field order, so an index from Find also fits this list.
  for (const Field& field : fields_) values.push_back(field.InitialValue());
  return values;
}

void Fields::ThrowBadIndex(int index) const {
  throw HrException(store_error::kFieldNotFound, Format(L"There is no field {} among {}.", index, fields_.size()));
}

bool Fields::IsEqual(const IClone* other) const {
  const auto fields = As<Fields>(other);
  // An object of another class is not equal. The lists are compared in order, so the same fields
  // in another order differ.
  return fields && fields->fields_ == fields_;
}

void Fields::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.WriteCount(fields_.size());
  for (const Field& field : fields_) ForEachMember(field, [&](auto, const auto& member) { stream.Write(member); });
}

void Fields::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  std::vector<Field> fields;
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    ForEachMember(fields.emplace_back(), [&](auto, auto& member) { stream.Read(member); });
    // Checked before the next field is read, because the type decides which members follow in the
    // stream.
    if (!IsKnownFieldType(fields.back().type)) ObjectStream::ThrowDamaged();
  }
  Adopt(std::move(fields));
}

void Fields::Serialize(XMLSerializeData& data) const {
  data.SetType(kClass.name);
  for (const Field& field : fields_) {
    XMLSerializeData element = data.AddElement(L"Field");
    // The same visit as in Save, but here the name goes with the value.
    ForEachMember(field, [&](auto name, const auto& member) { element.Add(name, member); });
  }
}

void Fields::Deserialize(const XMLSerializeData& data) {
  std::vector<Field> fields;
  for (const XMLSerializeData& element : data.Items()) {
    ForEachMember(fields.emplace_back(), [&](auto name, auto& member) { element.Read(name, member); });
    // As a stream refuses it: taken here, it would be saved into a stream that no longer loads.
    if (!IsKnownFieldType(fields.back().type))
      throw HrException(E_INVALIDARG, Format(L"The field \"{}\" has no valid type.", fields.back().name));
  }
  // Reached only when every element had a known type.
  Adopt(std::move(fields));
}

}  // namespace kovu
