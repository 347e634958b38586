#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"

// Analysis classes, the tables of a context, and the definitions that describe them.

namespace kovu {

class Fields;
class Table;
struct TableSort;
struct IRZClassDefinition;

/// Marks a table as an analysis class, in memory or in a database.
struct IRZClass : virtual IUnknown {
  static constexpr Iid<IRZClass> kIid{"{A66EFA8F-D508-4AE0-B17F-696BD4550123}"};
};

/// Answered by in-memory classes only. IRZClassHelper does the same for classes of both kinds.
struct IRZClass2 : virtual IUnknown {
  static constexpr Iid<IRZClass2> kIid{"{11F830F2-1355-42AE-9865-03D411C118A9}"};

  virtual HRESULT get_ClassDefinition(Ref<IRZClassDefinition>* definition) = 0;
  virtual HRESULT DeleteAllRows() = 0;
  virtual HRESULT put_SaveRowsOnPersist(bool save) = 0;
  virtual HRESULT get_SaveRowsOnPersist(bool* save) = 0;
};

/// Answered by in-memory classes only.
struct IRZClassImpl : virtual IUnknown {
  static constexpr Iid<IRZClassImpl> kIid{"{2C209F6F-87F7-48B7-A678-4894AD4CEEC8}"};

  virtual HRESULT putref_ClassDefinition(IRZClassDefinition* definition) = 0;
  /// Silences the row events, but not the schema events.
  virtual HRESULT put_SuppressEvents(bool suppress) = 0;
  virtual HRESULT get_SuppressEvents(bool* suppress) = 0;
};

/// The schema of one analysis class. Whatever takes a field name answers E_FAIL when there is no such field.
struct IRZClassDefinition : virtual IUnknown {
  static constexpr Iid<IRZClassDefinition> kIid{"{33BD1554-F6AF-408F-BEE9-CB8226DFD4AD}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  /// The class of the rows; all zero when it is left to the context.
  virtual HRESULT get_ClassCLSID(Guid* row_class) = 0;
  /// Once an in-memory class has been made from the definition, these are that class's fields.
  virtual HRESULT get_Fields(Ref<Fields>* fields) = 0;
  /// FieldUsage bits; a field that was never given any is an input field.
  virtual HRESULT get_FieldType(std::wstring_view field, int32_t* usage) = 0;
  /// The names of the input fields that are loaded into this field when no mapping is given.
  virtual HRESULT get_FieldStringArray(std::wstring_view field, std::vector<std::wstring>* candidates) = 0;
  /// Whether the rows carry a point's network location.
  virtual HRESULT get_HasLocationFields(bool* has_location) = 0;
  /// The fewest rows that a solve needs.
  virtual HRESULT get_LowerBound(int32_t* rows) = 0;
  virtual HRESULT get_UpperBound(int32_t* rows) = 0;
  virtual HRESULT get_IsInput(bool* is_input) = 0;
  virtual HRESULT get_IsOutput(bool* is_output) = 0;
  /// The position of the blob field "Locations", or -1.
  virtual HRESULT get_LocationRangesFieldIndex(int32_t* index) = 0;
};

struct IRZClassDefinitionEdit : virtual IUnknown {
  static constexpr Iid<IRZClassDefinitionEdit> kIid{"{A69D3AC5-54F6-4BF0-BBC6-336BA02317EC}"};

  virtual HRESULT put_Name(std::wstring_view name) = 0;
  virtual HRESULT putref_ClassCLSID(const Guid& row_class) = 0;
  /// Forgets all that was set for the previous fields. E_FAIL once the definition belongs to a class.
  virtual HRESULT putref_Fields(Fields* fields) = 0;
  virtual HRESULT put_FieldType(std::wstring_view field, int32_t usage) = 0;
  virtual HRESULT putref_FieldStringArray(std::wstring_view field, const std::vector<std::wstring>& candidates) = 0;
  virtual HRESULT put_LowerBound(int32_t rows) = 0;
  virtual HRESULT put_UpperBound(int32_t rows) = 0;
  virtual HRESULT put_IsInput(bool is_input) = 0;
  virtual HRESULT put_IsOutput(bool is_output) = 0;
};

/// A field of the foreign class whose values name rows of the primary class.
struct IRZClassRelationshipImpl : virtual IUnknown {
  static constexpr Iid<IRZClassRelationshipImpl> kIid{"{7B6179EE-440A-4CAF-AF43-2092A26227A0}"};

  virtual HRESULT get_PrimaryClassName(std::wstring* name) = 0;
  virtual HRESULT get_PrimaryFieldName(std::wstring* name) = 0;
  virtual HRESULT get_ForeignClassName(std::wstring* name) = 0;
  virtual HRESULT get_ForeignFieldName(std::wstring* name) = 0;
  virtual HRESULT get_RelationshipKind(int32_t* kind) = 0;
};

struct IRZClassDefinitionImpl : virtual IUnknown {
  static constexpr Iid<IRZClassDefinitionImpl> kIid{"{A84FE125-1A50-4634-BCD1-A5E62CD1032E}"};

  /// Makes the definition read its fields from the class, on which it takes no reference. E_FAIL when
  /// it belongs to a class already.
  virtual HRESULT put_OwnerClass(Table* owner) = 0;
  /// Unlike putref_Fields, keeps what was set for each field.
  virtual HRESULT ReplaceFields(Fields* fields) = 0;
  /// The relationship in which the field refers to another class, if any.
  virtual HRESULT get_ForeignRelationship(std::wstring_view field, Ref<IRZClassRelationshipImpl>* relationship) = 0;
  /// The relationships in which other classes refer to the field.
  virtual HRESULT get_PrimaryRelationshipCount(std::wstring_view field, int32_t* count) = 0;
  virtual HRESULT get_PrimaryRelationship(std::wstring_view field, int32_t index,
                                          Ref<IRZClassRelationshipImpl>* relationship) = 0;
  /// This definition must be one of the two classes. Relationships are neither saved nor cloned.
  virtual HRESULT AddRelationship(std::wstring_view primary_class, std::wstring_view primary_field,
                                  std::wstring_view foreign_class, std::wstring_view foreign_field, int32_t kind) = 0;
  virtual HRESULT ClearRelationships() = 0;
};

/// What a definition holds for one field, as it travels in XML.
struct IRZClassFieldType : virtual IUnknown {
  static constexpr Iid<IRZClassFieldType> kIid{"{F3E112CF-4B33-436C-94DA-634DA9D4248B}"};

  virtual HRESULT get_FieldName(std::wstring* name) = 0;
  virtual HRESULT put_FieldName(std::wstring_view name) = 0;
  virtual HRESULT get_Type(int32_t* usage) = 0;
  virtual HRESULT put_Type(int32_t usage) = 0;
  virtual HRESULT get_StringArray(std::vector<std::wstring>* candidates) = 0;
  virtual HRESULT putref_StringArray(const std::vector<std::wstring>& candidates) = 0;
};

/// What every analysis class needs, whether it lies in memory or in a database.
struct IRZClassHelper : virtual IUnknown {
  static constexpr Iid<IRZClassHelper> kIid{"{0C199260-E112-4D52-9D28-42CC5BB5E964}"};

  virtual HRESULT PutClassDefinition(Table* table, IRZClassDefinition* definition) = 0;
  /// The helper keeps the definitions of stored classes, and hands out the same object again.
  virtual HRESULT GetClassDefinition(Table* table, Ref<IRZClassDefinition>* definition) = 0;
  virtual HRESULT DeleteAllRows(Table* table) = 0;
  /// Means nothing to a stored class, which always keeps its rows.
  virtual HRESULT SetSaveRowsOnPersist(Table* table, bool save) = 0;
  virtual HRESULT GetSaveRowsOnPersist(Table* table, bool* save) = 0;
  /// Attach a file's bytes to a stored class, write them to a file, and remove them.
  virtual HRESULT SetRouteData(Table* table, std::wstring_view path) = 0;
  virtual HRESULT GetRouteData(Table* table, std::wstring_view path) = 0;
  virtual HRESULT RemoveRouteData(Table* table) = 0;
};

struct IRZClassObjectComparator : virtual IUnknown {
  static constexpr Iid<IRZClassObjectComparator> kIid{"{2968F9DE-DC08-43AD-B836-3026F893C892}"};

  /// A sort of the class by group, then sequence, then object ID, ready to be run.
  virtual HRESULT CreateTableSort(Table* analysis_class, TableSort* sort) = 0;
};

}  // namespace kovu
