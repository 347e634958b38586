#pragma once

#include "platform/store/field.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/interfaces/field_mappings_helper.h"

namespace kovu {

inline constexpr HRESULT kFieldTypeNotMappable = MakeHResult(0x80040203);

/// Shows the entry of one class field in a field map, and edits it.
class RZClassFieldMapItemHelper final : public Implements<Unknown, IRZClassFieldMapItemHelperImpl> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"RZClassFieldMapItemHelper"};

  RZClassFieldMapItemHelper(Field field, IRZClassFieldMap& map);

  const std::wstring& Name() const { return field_.name; }
  /// Empty when no input field is mapped.
  std::wstring MappedField() const;

  HRESULT get_Name(std::wstring* name) override { return Give(name, field_.name); }
  HRESULT GetMappingText(std::wstring* text) override;
  HRESULT get_IsDefault(bool* is_default) override;
  HRESULT put_MappedFieldName(std::wstring_view name) override { return map_->put_MappedFieldName(field_.name, name); }
  HRESULT get_MappedFieldName(std::wstring* name) override { return map_->get_MappedFieldName(field_.name, name); }
  HRESULT put_Value(const Variant& value) override;
  HRESULT get_Value(Variant* value) override {
    return Guard([&] { Out(value) = Value(); });
  }
  HRESULT ResetValue() override { return put_Value(field_.default_value); }

 private:
  Variant Value() const;

  /// Its default is null where it has none.
  Field field_;
  Ref<IRZClassFieldMap> map_;
};

}  // namespace kovu
