#pragma once

#include <string>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/geometry/geometry.h"

// What an editor of field maps works with.

namespace kovu {

class Fields;
class StringArray;
class Table;
struct IRZClassFieldMap;

/// The mapping of one field of an analysis class.
struct IRZClassFieldMapItemHelperImpl : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMapItemHelperImpl> kIid{"{C6B50935-7778-488C-9B71-88B2BA4FB54F}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  /// One item of a field map's text, in which "#" also stands for the field's own default.
  virtual HRESULT GetMappingText(std::wstring* text) = 0;
  /// Whether no input field is mapped and the value is the field's own default.
  virtual HRESULT get_IsDefault(bool* is_default) = 0;
  virtual HRESULT put_MappedFieldName(std::wstring_view name) = 0;
  virtual HRESULT get_MappedFieldName(std::wstring* name) = 0;
  /// The constant for when no input field is mapped. It is converted to the field's type.
  virtual HRESULT put_Value(const Variant& value) = 0;
  virtual HRESULT get_Value(Variant* value) = 0;
  virtual HRESULT ResetValue() = 0;
};

/// The shape type that matches every class, and that a class without shapes has.
inline constexpr auto kAnyShapeType = static_cast<GeometryType>(7);

struct AnalysisClassInfo {
  bool is_input = false;
  bool is_output = false;
  bool is_location = false;
  GeometryType shape_type = kAnyShapeType;
};

struct FieldMappingOptions {
  bool include_location_fields = false;
  /// May be null.
  const Fields* input_fields = nullptr;
  /// Fields that the class is yet to be given; may be null. With them, the fields that are named for a network
  /// attribute are left out, and the input's other fields are offered too; but neither with `initialize`.
  const Fields* extra_fields = nullptr;
  /// Starts from the class's candidate field names.
  bool initialize = false;
  /// With extra fields, also leaves out those that only the output of a solve has.
  bool omit_reserved_fields = false;
};

struct IRZClassFieldMappingsHelperImpl : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMappingsHelperImpl> kIid{"{DB1CC986-AAC9-4ECE-BB87-4F9C60AFD16B}"};

  /// The names of the tables of a layer's classes. `direction` is "ANY", "INPUT" or "OUTPUT", and `location` is "ANY",
  /// "LOCATION" or "NOT_LOCATION".
  virtual HRESULT GetClassNames(IUnknown* layer, std::wstring_view direction, std::wstring_view location,
                                GeometryType shape_type, Ref<StringArray>* names) = 0;
  /// By the name of the class or of its table.
  virtual HRESULT GetClass(IUnknown* layer, std::wstring_view name, Ref<Table>* analysis_class) = 0;
  /// S_FALSE for a class without a definition.
  virtual HRESULT GetClassInfo(Table* analysis_class, AnalysisClassInfo* info) = 0;
  /// Each replaces all that the helper holds. The first takes input classes only.
  virtual HRESULT BuildClassMappings(IUnknown* layer, std::wstring_view name, bool include_location_fields,
                                     const Fields* input_fields) = 0;
  virtual HRESULT BuildMappings(Table* analysis_class, const FieldMappingOptions& options) = 0;
  virtual HRESULT get_IsValid(bool* valid) = 0;
  virtual HRESULT GetFieldNames(Ref<StringArray>* names) = 0;
  /// These answer S_FALSE with null when there is none. The items edit this very map.
  virtual HRESULT GetItem(std::wstring_view field, Ref<IRZClassFieldMapItemHelperImpl>* item) = 0;
  virtual HRESULT GetFieldMap(Ref<IRZClassFieldMap>* map) = 0;
};

}  // namespace kovu
