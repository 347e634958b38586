#pragma once

// Where the fields of an analysis class take their values from when rows are loaded into it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"

namespace kovu {

class Fields;
struct IRZClassDefinition;

/// For each class field that has an entry: the input field that supplies it, and a default. Names match without regard
/// to case. An empty name, and reading or removing a field without an entry, answer S_FALSE.
struct IRZClassFieldMap : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMap> kIid{"{CAB2FF06-6D86-405D-982F-6F30F3BC58AC}"};

  /// An empty name or "#" means that no input field supplies it.
  virtual HRESULT put_MappedFieldName(std::wstring_view field, std::wstring_view mapped_field) = 0;
  virtual HRESULT get_MappedFieldName(std::wstring_view field, std::wstring* mapped_field) = 0;
  /// Null means that there is none.
  virtual HRESULT put_DefaultValue(std::wstring_view field, const Variant& value) = 0;
  virtual HRESULT get_DefaultValue(std::wstring_view field, Variant* value) = 0;
  virtual HRESULT RemoveField(std::wstring_view field) = 0;
  /// Starts afresh, with an entry for each class field of which the input has a candidate. `input` may be null.
  virtual HRESULT CreateMapping(IRZClassDefinition* definition, const Fields* input) = 0;
  virtual HRESULT get_FieldCount(int32_t* count) = 0;
  virtual HRESULT get_FieldName(int32_t index, std::wstring* field) = 0;
  /// Keeps the entries that still fit, and adds those that CreateMapping would.
  virtual HRESULT UpdateMapping(IRZClassDefinition* definition, const Fields* input) = 0;
};

struct IRZClassFieldMapImpl : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMapImpl> kIid{"{81FE4693-739F-4AAE-A63B-9390EF3186D9}"};

  /// One for each entry, the empty ones included.
  virtual HRESULT get_MappedFieldNames(std::vector<std::wstring>* mapped_fields) = 0;
};

/// One entry of a field map, as it travels in XML and comes from scripts.
struct IRZClassFieldMapProperty : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMapProperty> kIid{"{3CC55821-17C4-49FE-AC95-6A3FAD78C311}"};

  virtual HRESULT get_FieldName(std::wstring* field) = 0;
  virtual HRESULT put_FieldName(std::wstring_view field) = 0;
  virtual HRESULT get_MappedFieldName(std::wstring* mapped_field) = 0;
  virtual HRESULT put_MappedFieldName(std::wstring_view mapped_field) = 0;
  virtual HRESULT get_DefaultValue(Variant* value) = 0;
  virtual HRESULT put_DefaultValue(const Variant& value) = 0;
};

struct IRZClassFieldMapPy : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMapPy> kIid{"{F7D24F07-328E-414C-82F3-34AB115C87D9}"};

  virtual HRESULT SetFieldMapping(IRZClassFieldMapProperty* mapping) = 0;
};

/// Marks the data type of field maps.
struct IRZClassFieldMapType : virtual IUnknown {
  static constexpr Iid<IRZClassFieldMapType> kIid{"{DCBD5188-962E-4423-B97E-3D141C95575B}"};
};

}  // namespace kovu
