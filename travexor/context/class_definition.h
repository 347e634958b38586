#pragma once

#include <string>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/store/fields.h"
#include "travexor/context/class_field_type.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// The schema of one analysis class: its name, role and fields, and what each field is for.
///
/// Once an in-memory class has been made from it, it reads its fields from that class, so that fields added later are
/// seen. The class holds the definition, not the other way round.
class RZClassDefinition final
    : public Implements<Unknown, IRZClassDefinition, IRZClassDefinitionEdit, IRZClassDefinitionImpl, IPersistStream,
                        IDocumentVersionSupport, IXMLSerialize, IClone> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassDefinition, L"RZClassDefinition"};

  struct Header {
    std::wstring name;
    Guid row_class;
    int32_t lower_bound = 0;
    int32_t upper_bound = 0;
    bool is_input = false;
    bool is_output = false;

    bool operator==(const Header&) const = default;
  };

  RZClassDefinition() = default;
  RZClassDefinition(Header header, Fields* fields) : header_(std::move(header)), fields_(fields) {}

  const std::wstring& Name() const { return header_.name; }
  const Guid& RowClass() const { return header_.row_class; }
  bool IsInput() const { return header_.is_input; }
  bool IsOutput() const { return header_.is_output; }
  /// Null until fields are given.
  Ref<Fields> GetFields() const;
  /// FieldUsage bits; a field that was never given any is an input field.
  int32_t UsageOf(std::wstring_view field) const;
  /// The position of the group or of the sequence field, or -1.
  int GroupFieldIndex() const { return IndexOfRole(FieldUsage::kGroup); }
  int SequenceFieldIndex() const { return IndexOfRole(FieldUsage::kSequence); }
  bool HasLocationFields() const;
  int LocationRangesFieldIndex() const;

  HRESULT get_Name(std::wstring* name) override { return Give(name, header_.name); }
  HRESULT get_ClassCLSID(Guid* row_class) override { return Give(row_class, header_.row_class); }
  HRESULT get_Fields(Ref<Fields>* fields) override { return Give(fields, GetFields()); }
  HRESULT get_FieldType(std::wstring_view field, int32_t* usage) override;
  HRESULT get_FieldStringArray(std::wstring_view field, std::vector<std::wstring>* candidates) override;
  HRESULT get_HasLocationFields(bool* has_location) override;
  HRESULT get_LowerBound(int32_t* rows) override { return Give(rows, header_.lower_bound); }
  HRESULT get_UpperBound(int32_t* rows) override { return Give(rows, header_.upper_bound); }
  HRESULT get_IsInput(bool* is_input) override { return Give(is_input, header_.is_input); }
  HRESULT get_IsOutput(bool* is_output) override { return Give(is_output, header_.is_output); }
  HRESULT get_LocationRangesFieldIndex(int32_t* index) override;

  HRESULT put_Name(std::wstring_view name) override { return Keep(header_.name, name); }
  HRESULT putref_ClassCLSID(const Guid& row_class) override { return Keep(header_.row_class, row_class); }
  HRESULT putref_Fields(Fields* fields) override;
  HRESULT put_FieldType(std::wstring_view field, int32_t usage) override;
  HRESULT putref_FieldStringArray(std::wstring_view field, const std::vector<std::wstring>& candidates) override;
  HRESULT put_LowerBound(int32_t rows) override { return Keep(header_.lower_bound, rows); }
  HRESULT put_UpperBound(int32_t rows) override { return Keep(header_.upper_bound, rows); }
  HRESULT put_IsInput(bool is_input) override { return Keep(header_.is_input, is_input); }
  HRESULT put_IsOutput(bool is_output) override { return Keep(header_.is_output, is_output); }

  HRESULT put_OwnerClass(Table* owner) override;
  HRESULT ReplaceFields(Fields* fields) override { return Keep(fields_, fields); }
  HRESULT get_ForeignRelationship(std::wstring_view field, Ref<IRZClassRelationshipImpl>* relationship) override;
  HRESULT get_PrimaryRelationshipCount(std::wstring_view field, int32_t* count) override;
  HRESULT get_PrimaryRelationship(std::wstring_view field, int32_t index,
                                  Ref<IRZClassRelationshipImpl>* relationship) override;
  HRESULT AddRelationship(std::wstring_view primary_class, std::wstring_view primary_field,
                          std::wstring_view foreign_class, std::wstring_view foreign_field, int32_t kind) override;
  HRESULT ClearRelationships() override;

  /// Ends the tie to `owner`, if that is the class it belongs to, and keeps the fields as they are now.
  void Detach(const Table& owner);

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

  /// A copy belongs to no class and has no relationships.
  Ref<IClone> Clone() const override;
  void Assign(const IClone* source) override;
  bool IsEqual(const IClone* other) const override;

 private:
  struct FieldTypeEntry : FieldSettings {
    Ref<IRZClassRelationshipImpl> foreign_relationship;
    std::vector<Ref<IRZClassRelationshipImpl>> primary_relationships;
  };

  /// That of an input field when nothing was set.
  const FieldTypeEntry& FindEntry(std::wstring_view field) const;
  /// These two throw E_FAIL when there is no such field.
  const FieldTypeEntry& Entry(std::wstring_view field) const;
  FieldTypeEntry& EditEntry(std::wstring_view field);
  int IndexOfRole(int32_t role) const;

  Header header_;
  Ref<Fields> fields_;
  Table* owner_ = nullptr;
  std::vector<FieldTypeEntry> entries_;
};

}  // namespace kovu
