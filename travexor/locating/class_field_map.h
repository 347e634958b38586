#pragma once

#include <vector>

#include "platform/geoprocessing/value.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {

struct Field;

struct FieldMapEntry {
  std::wstring field;
  std::wstring mapped_field;
  Variant default_value = Variant::Null();
};

/// The default value of a field as an entry holds it: that of a whole-number field has the field's type.
Variant TypedDefault(const Field& field);

/// The tool value that says where each field of an analysis class takes its value from. Its text form is
/// "Name NAME #;Attr_Minutes # 2.5": the class field, the input field and the default, with "#" for none.
class RZClassFieldMap final : public gp::GPValue<Unknown, IRZClassFieldMap, IRZClassFieldMapImpl, IRZClassFieldMapPy> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassFieldMap, L"RZClassFieldMap"};

  RZClassFieldMap() { empty_ = false; }

  /// In the order in which they were added.
  const std::vector<FieldMapEntry>& Entries() const { return entries_; }
  /// Null when the field has none.
  const FieldMapEntry* FindEntry(std::wstring_view field) const;

  HRESULT put_MappedFieldName(std::wstring_view field, std::wstring_view mapped_field) override;
  HRESULT get_MappedFieldName(std::wstring_view field, std::wstring* mapped_field) override;
  HRESULT put_DefaultValue(std::wstring_view field, const Variant& value) override;
  HRESULT get_DefaultValue(std::wstring_view field, Variant* value) override;
  HRESULT RemoveField(std::wstring_view field) override;
  HRESULT CreateMapping(IRZClassDefinition* definition, const Fields* input) override;
  HRESULT get_FieldCount(int32_t* count) override { return Give(count, entries_.size()); }
  HRESULT get_FieldName(int32_t index, std::wstring* field) override;
  HRESULT UpdateMapping(IRZClassDefinition* definition, const Fields* input) override;
  HRESULT get_MappedFieldNames(std::vector<std::wstring>* mapped_fields) override;
  HRESULT SetFieldMapping(IRZClassFieldMapProperty* mapping) override;

  /// A map without entries is still a value.
  bool IsEmpty() const override { return false; }
  void Empty() override { entries_.clear(); }
  std::wstring GetAsText() const override;
  /// The entries before one that is rejected stay.
  GPMessage SetAsText(std::wstring_view text) override;

  void Save(ObjectStream& stream) const override;
  /// Merges into the entries that are there.
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void Assign(const IClone* source) override;
  bool IsEqual(const IClone* other) const override;

 private:
  FieldMapEntry* Find(std::wstring_view field);
  FieldMapEntry& FindOrAdd(std::wstring_view field);
  /// An entry that is there keeps its place and its spelling. One without a name is passed over.
  void Put(const FieldMapEntry& entry);
  void MapRemainingFields(IRZClassDefinition& definition, const Fields& input);

  std::vector<FieldMapEntry> entries_;
};

/// One entry of a field map as an XML element.
class RZClassFieldMapProperty final : public Implements<Unknown, IRZClassFieldMapProperty, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassFieldMapProperty, L"RZClassFieldMapProperty"};

  explicit RZClassFieldMapProperty(FieldMapEntry entry = {.default_value = {}}) : entry_(std::move(entry)) {}

  HRESULT get_FieldName(std::wstring* field) override { return Give(field, entry_.field); }
  HRESULT put_FieldName(std::wstring_view field) override { return Keep(entry_.field, field); }
  HRESULT get_MappedFieldName(std::wstring* mapped_field) override { return Give(mapped_field, entry_.mapped_field); }
  HRESULT put_MappedFieldName(std::wstring_view mapped_field) override {
    return Keep(entry_.mapped_field, mapped_field);
  }
  HRESULT get_DefaultValue(Variant* value) override { return Give(value, entry_.default_value); }
  HRESULT put_DefaultValue(const Variant& value) override { return Keep(entry_.default_value, value); }

  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  FieldMapEntry entry_;
};

}  // namespace kovu
