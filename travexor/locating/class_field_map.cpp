/*
 * Keeps the list that says which input field and which default feed each field of an analysis
 * class. CreateMapping and UpdateMapping fill it by matching the candidate names of the class
 * definition against the input, while text, streams, XML and single properties go through Put.
 * Lookups ignore case, and the ways of adding an entry look for an existing one first, so a field
 * has at most one entry. The order of the entries is kept and counts in comparisons.
 */
#include "travexor/locating/class_field_map.h"

#include <algorithm>

#include "platform/framework/arrays.h"
#include "platform/framework/text.h"
#include "platform/store/fields.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/locating/field_map_text.h"
#include "travexor/locating/messages.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;
constexpr std::wstring_view kEntriesElement = L"FieldMapProperties";

FieldMapEntry EntryOf(IRZClassFieldMapProperty& property) {
  return {Get(property, &IRZClassFieldMapProperty::get_FieldName),
          Get(property, &IRZClassFieldMapProperty::get_MappedFieldName),
          Get(property, &IRZClassFieldMapProperty::get_DefaultValue)};
}

GPMessage Rejection(std::wstring_view reason) { return {Severity::kError, E_FAIL, std::wstring(reason)}; }

}  // namespace

// Only the two whole-number types are converted. A default held as the text "5" would thus become
// the number 5 for an integer field, while defaults of other types are returned as they stand.
Variant TypedDefault(const Field& field) {
  Variant value = field.default_value;
  // A field without a default has none in the map either: an empty value converted would be a 0 that stands in for
  // every null of the input.
  if (value.HasValue() && (field.type == FieldType::kSmallInteger || field.type == FieldType::kInteger))
    value.TryChangeType(field.ValueType());
  return value;
}

// The cast only lets the const lookup share the search in Find, which changes nothing.
const FieldMapEntry* RZClassFieldMap::FindEntry(std::wstring_view field) const {
  return const_cast<RZClassFieldMap*>(this)->Find(field);
}

// The pointer leads into the vector, so it must not be kept past the next call that adds or
// removes an entry.
FieldMapEntry* RZClassFieldMap::Find(std::wstring_view field) {
  const auto found =
      std::ranges::find_if(entries_, [&](const FieldMapEntry& entry) { return EqualsNoCase(entry.field, field); });
  return found == entries_.end() ? nullptr : &*found;
}

FieldMapEntry& RZClassFieldMap::FindOrAdd(std::wstring_view field) {
  FieldMapEntry* entry = Find(field);
  // A new entry starts with no input field and a null default, so either setter can be called
  // first and leaves the other half at that.
  return entry ? *entry : entries_.emplace_back(FieldMapEntry{std::wstring(field)});
}

void RZClassFieldMap::Put(const FieldMapEntry& entry) {
  // The first call adds the entry if it is missing and the second then finds it. For an empty name
  // both return S_FALSE, which is not a failure code, so nothing is added and nothing is thrown.
  Check(put_MappedFieldName(entry.field, entry.mapped_field));
  Check(put_DefaultValue(entry.field, entry.default_value));
}

HRESULT RZClassFieldMap::put_MappedFieldName(std::wstring_view field, std::wstring_view mapped_field) {
  return field.empty() ? S_FALSE : Guard([&] { FindOrAdd(field).mapped_field = std::wstring(mapped_field); });
}

HRESULT RZClassFieldMap::get_MappedFieldName(std::wstring_view field, std::wstring* mapped_field) {
  if (!mapped_field) return E_POINTER;
  const FieldMapEntry* entry = Find(field);
  *mapped_field = entry ? entry->mapped_field : L"";
  // S_FALSE tells a field without an entry from one whose entry has an empty mapped name; the text
  // alone would be the same for both.
  return entry ? S_OK : S_FALSE;
}

HRESULT RZClassFieldMap::put_DefaultValue(std::wstring_view field, const Variant& value) {
  return field.empty() ? S_FALSE : Guard([&] { FindOrAdd(field).default_value = Variant(value); });
}

HRESULT RZClassFieldMap::get_DefaultValue(std::wstring_view field, Variant* value) {
  if (!value) return E_POINTER;
  const FieldMapEntry* entry = Find(field);
  *value = entry ? entry->default_value : Variant();
  return entry ? S_OK : S_FALSE;
}

HRESULT RZClassFieldMap::RemoveField(std::wstring_view field) {
  const FieldMapEntry* entry = Find(field);
  if (!entry) return S_FALSE;
  // The distance from the start of the array turns the pointer into the iterator that erase needs.
  // The entries behind it move up, so their indexes in get_FieldName drop by one.
  entries_.erase(entries_.begin() + (entry - entries_.data()));
  return S_OK;
}

HRESULT RZClassFieldMap::get_FieldName(int32_t index, std::wstring* field) {
  // The cast also rejects negative indexes: -1 becomes the largest size_t, which is never below
  // the number of entries.
  return static_cast<size_t>(index) < entries_.size() ? Give(field, entries_[index].field) : E_INVALIDARG;
}

HRESULT RZClassFieldMap::get_MappedFieldNames(std::vector<std::wstring>* mapped_fields) {
  return Guard([&] {
    Out(mapped_fields).clear();
    for (const FieldMapEntry& entry : entries_) mapped_fields->push_back(entry.mapped_field);
  });
}

HRESULT RZClassFieldMap::SetFieldMapping(IRZClassFieldMapProperty* mapping) {
  return mapping ? Guard([&] { Put(EntryOf(*mapping)); }) : E_INVALIDARG;
}

// Adds entries for the class fields that have none yet. The candidates are tried in the order of
// the definition, and the first that the input contains wins: with candidates A and B and an input
// that has both, A is taken. A field without a match gets no entry.
void RZClassFieldMap::MapRemainingFields(IRZClassDefinition& definition, const Fields& input) {
  const Ref<Fields> fields = Get(definition, &IRZClassDefinition::get_Fields);
  if (!fields) return;
  for (const Field& field : *fields) {
    std::vector<std::wstring> candidates;
    // Existing entries are left alone, which keeps mappings set by hand through UpdateMapping. A
    // field whose candidates cannot be read is skipped and does not end the matching.
    if (Find(field.name) || Failed(definition.get_FieldStringArray(field.name, &candidates))) continue;
    const auto match =
        std::ranges::find_if(candidates, [&](const std::wstring& name) { return input.Find(name) >= 0; });
    if (match != candidates.end()) entries_.push_back({field.name, *match, TypedDefault(field)});
  }
}

HRESULT RZClassFieldMap::CreateMapping(IRZClassDefinition* definition, const Fields* input) {
  if (!definition) return E_POINTER;
  // The old entries go even when there is no input, and a null input then succeeds with an empty
  // map.
  Empty();
  return input ? Guard([&] { MapRemainingFields(*definition, *input); }) : S_OK;
}

HRESULT RZClassFieldMap::UpdateMapping(IRZClassDefinition* definition, const Fields* input) {
  if (!definition || !input) return E_POINTER;
  return Guard([&] {
    const Ref<Fields> fields = Get(definition, &IRZClassDefinition::get_Fields);
    // Erasing has to come before the matching, which passes over fields that still have an entry.
    // A field whose input column is gone can thus be matched to another column, and its new entry
    // goes to the end.
    std::erase_if(entries_, [&](const FieldMapEntry& entry) {
      // Entries that only carry a default do not depend on the input, so they stay whatever fields
      // it has.
      const bool is_mapped = !entry.mapped_field.empty() && entry.mapped_field != field_map_text::kAbsent;
      return is_mapped && (!fields || fields->Find(entry.field) < 0 || input->Find(entry.mapped_field) < 0);
    });
    MapRemainingFields(*definition, *input);
  });
}

std::wstring RZClassFieldMap::GetAsText() const {
  std::vector<std::wstring> items;
  std::ranges::transform(entries_, std::back_inserter(items), field_map_text::FormatItem);
  return Join(items, L";");
}

GPMessage RZClassFieldMap::SetAsText(std::wstring_view text) {
  Empty();
  const std::vector<std::wstring> items =
      field_map_text::SplitItems(Trim(text) == field_map_text::kAbsent ? L"" : text);
  if (items.empty()) SetModified();
  for (const std::wstring& item : items) {
    if (item == field_map_text::kAbsent) return Rejection(Message::PropertyNameDefaulted);
    const std::optional<FieldMapEntry> entry = field_map_text::ParseItem(item);
    if (!entry) return Rejection(Message::BadFieldMapTokenCount);
    // A second item for the same field overwrites the values of the first and adds no entry.
    Put(*entry);
  }
  return {};
}

void RZClassFieldMap::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  SaveBase(stream);
  stream.WriteCount(entries_.size());
  // Load reads the three values back in this order, so a change here needs a new version and a
  // matching change there.
  for (const FieldMapEntry& entry : entries_) stream.Write(entry.field, entry.mapped_field, entry.default_value);
}

void RZClassFieldMap::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadBase(stream);
  // The braces matter: they evaluate the three reads from left to right, whereas the arguments of
  // a function call could be read in another order.
  for (size_t left = stream.ReadCount(); left > 0; --left)
    Put({stream.Read<std::wstring>(), stream.Read<std::wstring>(), stream.Read<Variant>()});
  ClearDirty();
}

void RZClassFieldMap::Serialize(XMLSerializeData& data) const {
  data.SetType(kClass.name);
  SerializeBase(data);
  // An empty map writes no element for its entries. Deserialize clears the map before it reads, so
  // old entries do not survive there.
  if (entries_.empty()) return;
  const auto properties = Make<ObjectArray>(RZClassFieldMapProperty::kClass.name);
  for (const FieldMapEntry& entry : entries_) properties->push_back(Make<RZClassFieldMapProperty>(entry));
  data.Add(kEntriesElement, properties);
}

void RZClassFieldMap::Deserialize(const XMLSerializeData& data) {
  DeserializeBase(data);
  Empty();
  const auto properties = Make<ObjectArray>(RZClassFieldMapProperty::kClass.name);
  data.ReadInto(kEntriesElement, *properties);
  for (const auto& property : properties->ElementsWithInterface<IRZClassFieldMapProperty>()) Put(EntryOf(*property));
}

void RZClassFieldMap::Assign(const IClone* source) {
  const auto other = As<RZClassFieldMap>(source);
  // A null source gives E_POINTER and an object of another class E_INVALIDARG; the entries are
  // untouched in both cases.
  if (!other) throw HrException(source ? E_INVALIDARG : E_POINTER);
  entries_ = other->entries_;
}

// The same entries in another order make the maps unequal, while a difference in case of either
// name does not.
bool RZClassFieldMap::IsEqual(const IClone* other) const {
  const auto map = As<RZClassFieldMap>(other);
  return map && std::ranges::equal(entries_, map->entries_, [](const FieldMapEntry& a, const FieldMapEntry& b) {
           return EqualsNoCase(a.field, b.field) && EqualsNoCase(a.mapped_field, b.mapped_field) &&
                  a.default_value == b.default_value;
         });
}

void RZClassFieldMapProperty::Serialize(XMLSerializeData& data) const {
  data.Add(L"FieldName", entry_.field)
      .Add(L"MappedFieldName", entry_.mapped_field)
      .Add(L"DefaultValue", entry_.default_value);
}

void RZClassFieldMapProperty::Deserialize(const XMLSerializeData& data) {
  entry_ = {data.Get<std::wstring>(L"FieldName"), data.Get<std::wstring>(L"MappedFieldName"),
            data.Get<Variant>(L"DefaultValue")};
}

}  // namespace kovu
