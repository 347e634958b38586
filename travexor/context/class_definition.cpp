#include "travexor/context/class_definition.h"

#include <algorithm>

#include "platform/framework/arrays.h"
#include "platform/store/table.h"
#include "travexor/context/class_relationship.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;

auto Named(std::wstring_view field) {
  return [field](const FieldSettings& settings) { return EqualsNoCase(settings.name, field); };
}

}  // namespace

Ref<Fields> RZClassDefinition::GetFields() const { return owner_ ? owner_->GetFields() : fields_; }

const RZClassDefinition::FieldTypeEntry& RZClassDefinition::FindEntry(std::wstring_view field) const {
  static const FieldTypeEntry kPlainInput{{.usage = FieldUsage::kInput}};
  const auto entry = std::ranges::find_if(entries_, Named(field));
  return entry == entries_.end() ? kPlainInput : *entry;
}

const RZClassDefinition::FieldTypeEntry& RZClassDefinition::Entry(std::wstring_view field) const {
  const Ref<Fields> fields = GetFields();
  if (!fields || fields->Find(field) < 0) {
    throw HrException(E_FAIL, Format(L"The analysis class \"{}\" has no field \"{}\".", header_.name, field));
  }
  return FindEntry(field);
}

RZClassDefinition::FieldTypeEntry& RZClassDefinition::EditEntry(std::wstring_view field) {
  if (field.empty()) throw HrException(E_INVALIDARG);
  const int32_t usage = Entry(field).usage;
  const auto entry = std::ranges::find_if(entries_, Named(field));
  return entry != entries_.end() ? *entry : entries_.emplace_back(FieldSettings{std::wstring(field), usage});
}

int32_t RZClassDefinition::UsageOf(std::wstring_view field) const { return FindEntry(field).usage; }

int RZClassDefinition::IndexOfRole(int32_t role) const {
  const Ref<Fields> fields = GetFields();
  for (const FieldTypeEntry& entry : entries_) {
    if (fields && (entry.usage & (FieldUsage::kGroup | FieldUsage::kSequence)) == role) return fields->Find(entry.name);
  }
  return -1;
}

bool RZClassDefinition::HasLocationFields() const {
  const Ref<Fields> fields = GetFields();
  return fields && std::ranges::all_of(kNetworkLocationFields, [&](auto name) { return fields->Find(name) >= 0; });
}

int RZClassDefinition::LocationRangesFieldIndex() const {
  const Ref<Fields> fields = GetFields();
  const int index = fields ? fields->Find(kLocationsField) : -1;
  return index >= 0 && (*fields)[index].type == FieldType::kBlob ? index : -1;
}

HRESULT RZClassDefinition::get_HasLocationFields(bool* has_location) {
  return Guard([&] {
    Out(has_location) = HasLocationFields();
    return GetFields() ? S_OK : S_FALSE;
  });
}

HRESULT RZClassDefinition::get_LocationRangesFieldIndex(int32_t* index) {
  return Guard([&] {
    Out(index) = LocationRangesFieldIndex();
    return GetFields() ? S_OK : S_FALSE;
  });
}

HRESULT RZClassDefinition::get_FieldType(std::wstring_view field, int32_t* usage) {
  return Guard([&] { return Give(usage, Entry(field).usage); });
}

HRESULT RZClassDefinition::put_FieldType(std::wstring_view field, int32_t usage) {
  return Guard([&] { EditEntry(field).usage = usage; });
}

HRESULT RZClassDefinition::get_FieldStringArray(std::wstring_view field, std::vector<std::wstring>* candidates) {
  return Guard([&] { return Give(candidates, Entry(field).candidates); });
}

HRESULT RZClassDefinition::putref_FieldStringArray(std::wstring_view field,
                                                   const std::vector<std::wstring>& candidates) {
  return Guard([&] { EditEntry(field).candidates = candidates; });
}

HRESULT RZClassDefinition::putref_Fields(Fields* fields) {
  if (owner_) return E_FAIL;
  entries_.clear();
  return Keep(fields_, fields);
}

HRESULT RZClassDefinition::put_OwnerClass(Table* owner) {
  if (owner_) return E_FAIL;
  fields_.reset();
  return Keep(owner_, owner);
}

void RZClassDefinition::Detach(const Table& owner) {
  if (owner_ != &owner) return;
  fields_ = owner.GetFields();
  owner_ = nullptr;
}

HRESULT RZClassDefinition::get_ForeignRelationship(std::wstring_view field,
                                                   Ref<IRZClassRelationshipImpl>* relationship) {
  return Guard([&] { return Give(relationship, Entry(field).foreign_relationship); });
}

HRESULT RZClassDefinition::get_PrimaryRelationshipCount(std::wstring_view field, int32_t* count) {
  return Guard([&] { return Give(count, Entry(field).primary_relationships.size()); });
}

HRESULT RZClassDefinition::get_PrimaryRelationship(std::wstring_view field, int32_t index,
                                                   Ref<IRZClassRelationshipImpl>* relationship) {
  return Guard([&] {
    const auto& relationships = Entry(field).primary_relationships;
    return static_cast<size_t>(index) < relationships.size() ? Give(relationship, relationships[index]) : E_INVALIDARG;
  });
}

HRESULT RZClassDefinition::AddRelationship(std::wstring_view primary_class, std::wstring_view primary_field,
                                           std::wstring_view foreign_class, std::wstring_view foreign_field,
                                           int32_t kind) {
  const bool is_primary = EqualsNoCase(header_.name, primary_class);
  if (is_primary == EqualsNoCase(header_.name, foreign_class)) return E_INVALIDARG;
  return Guard([&] {
    using Side = RZClassRelationship::Side;
    const auto relationship =
        Make<RZClassRelationship>(Side{std::wstring(primary_class), std::wstring(primary_field)},
                                  Side{std::wstring(foreign_class), std::wstring(foreign_field)}, kind);
    if (is_primary) {
      EditEntry(primary_field).primary_relationships.push_back(relationship);
    } else {
      EditEntry(foreign_field).foreign_relationship = relationship;
    }
  });
}

HRESULT RZClassDefinition::ClearRelationships() {
  for (FieldTypeEntry& entry : entries_) {
    entry.foreign_relationship.reset();
    entry.primary_relationships.clear();
  }
  return S_OK;
}

void RZClassDefinition::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {-1}) == kNotSaved) return;
  stream.Write(header_.name, header_.row_class, GetFields(), header_.lower_bound, header_.upper_bound, header_.is_input,
               header_.is_output);
  stream.WriteCount(entries_.size());
  for (const FieldTypeEntry& entry : entries_) stream.Write(entry.name, entry.usage, entry.candidates);
}

void RZClassDefinition::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(header_.name, header_.row_class, fields_, header_.lower_bound, header_.upper_bound, header_.is_input,
              header_.is_output);
  entries_.clear();
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    FieldTypeEntry& entry = entries_.emplace_back();
    stream.Read(entry.name, entry.usage, entry.candidates);
  }
}

void RZClassDefinition::Serialize(XMLSerializeData& data) const {
  data.Add(L"Name", header_.name);
  if (!header_.row_class.IsNull()) data.Add(L"ClassCLSID", header_.row_class);
  if (const Ref<Fields> fields = GetFields()) data.Add(L"Fields", fields);
  if (header_.lower_bound != 0) data.Add(L"LowerBound", header_.lower_bound);
  if (header_.upper_bound != 0) data.Add(L"UpperBound", header_.upper_bound);
  if (header_.is_input) data.Add(L"IsInput", true);
  if (header_.is_output) data.Add(L"IsOutput", true);
  if (entries_.empty()) return;

  const auto field_types = Make<ObjectArray>(RZClassFieldType::kClass.name);
  for (const FieldSettings& entry : entries_) field_types->push_back(Make<RZClassFieldType>(entry));
  data.Add(L"FieldTypes", field_types);
}

void RZClassDefinition::Deserialize(const XMLSerializeData& data) {
  entries_.clear();
  header_.name = data.Get<std::wstring>(L"Name");
  header_.row_class = data.Get<Guid>(L"ClassCLSID");
  fields_ = data.Get<Ref<Fields>>(L"Fields");
  data.Read(L"LowerBound", header_.lower_bound);
  data.Read(L"UpperBound", header_.upper_bound);
  data.Read(L"IsInput", header_.is_input);
  data.Read(L"IsOutput", header_.is_output);

  const auto field_types = Make<ObjectArray>(RZClassFieldType::kClass.name);
  data.ReadInto(L"FieldTypes", *field_types);
  for (const auto& type : field_types->ElementsWithInterface<RZClassFieldType>())
    entries_.emplace_back(type->Settings());
}

Ref<IClone> RZClassDefinition::Clone() const {
  const auto clone = Make<RZClassDefinition>();
  clone->Assign(this);
  return clone;
}

void RZClassDefinition::Assign(const IClone* source) {
  const auto other = As<RZClassDefinition>(source);
  if (!other) throw HrException(source ? E_FAIL : E_INVALIDARG);
  header_ = other->header_;
  fields_ = other->GetFields();
  owner_ = nullptr;
  entries_ = other->entries_;
  ClearRelationships();
}

bool RZClassDefinition::IsEqual(const IClone* other_object) const {
  const auto other = As<RZClassDefinition>(other_object);
  if (!other || header_ != other->header_) return false;
  const Ref<Fields> fields = GetFields();
  const Ref<Fields> other_fields = other->GetFields();
  if (!fields || !other_fields) return fields == other_fields;

  return std::ranges::equal(*fields, *other_fields) && std::ranges::all_of(*fields, [&](const Field& field) {
           const FieldSettings& mine = FindEntry(field.name);
           const FieldSettings& theirs = other->FindEntry(field.name);
           return mine.usage == theirs.usage && mine.candidates == theirs.candidates;
         });
}

}  // namespace kovu
