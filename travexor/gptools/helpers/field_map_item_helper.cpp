/*
 * Presents one class field's entry in a field map as text, as a test for the default and as an
 * editable value. The mapped name and the value are read from the map at each call and not kept
 * here, so a change made to the map by another route shows in the next answer.
 */
#include "travexor/gptools/helpers/field_map_item_helper.h"

#include "platform/framework/text.h"
#include "travexor/gptools/helpers/mappable_fields.h"
#include "travexor/locating/field_map_text.h"

namespace kovu {
namespace {

using field_map_text::kAbsent;

std::wstring QuotedIfItHolds(std::wstring_view text, std::wstring_view characters) {
  if (text.empty()) return std::wstring(kAbsent);
  return text.find_first_of(characters) == text.npos ? std::wstring(text) : Format(L"'{}'", text);
}

}  // namespace

RZClassFieldMapItemHelper::RZClassFieldMapItemHelper(Field field, IRZClassFieldMap& map)
    : field_(std::move(field)), map_(&map) {
  // An empty default becomes null so that it can match the null that Value() gives for a nullable
  // field with nothing stored.
  if (!field_.default_value.HasValue()) field_.default_value = Variant::Null();
}

std::wstring RZClassFieldMapItemHelper::MappedField() const {
  const std::wstring name(Trim(Get(map_, &IRZClassFieldMap::get_MappedFieldName, field_.name)));
  // The map may hold the mark for "no input field" instead of a name; callers get an empty text
  // for it.
  return name == kAbsent ? L"" : name;
}

Variant RZClassFieldMapItemHelper::Value() const {
  Variant stored;
  if (Check(map_->get_DefaultValue(field_.name, &stored)) != S_OK) return field_.default_value;
  // An entry without a value means null for a nullable field, but the field's default for one that
  // cannot hold null.
  if (stored.HasValue()) return stored;
  return field_.nullable ? Variant::Null() : field_.default_value;
}

HRESULT RZClassFieldMapItemHelper::GetMappingText(std::wstring* text) {
  return Guard([&] {
    // A value equal to the default becomes empty text, which QuotedIfItHolds then writes as
    // kAbsent. So does a value with no text form.
    const std::wstring value = Value() == field_.default_value ? L"" : Value().TryString().value_or(L"");
    // A semicolon would end the item.
    Out(text) = Format(L"{} {} {}", QuotedIfItHolds(field_.name, L" "), QuotedIfItHolds(MappedField(), L" "),
                       QuotedIfItHolds(Trim(value), L" ';"));
  });
}

HRESULT RZClassFieldMapItemHelper::get_IsDefault(bool* is_default) {
  return Guard([&] { Out(is_default) = MappedField().empty() && Value() == field_.default_value; });
}

HRESULT RZClassFieldMapItemHelper::put_Value(const Variant& value) {
  if (!IsMappableType(field_.type)) return kFieldTypeNotMappable;
  // Null, an empty variant and an empty text all ask to clear the value, which only a nullable
  // field allows.
  if (!value.HasValue() || (value.IsText() && value.Text().empty())) {
    return field_.nullable ? map_->put_DefaultValue(field_.name, Variant::Null()) : E_INVALIDARG;
  }
  // A time with an offset is an object, which no text converts to; it is read when the rows are loaded.
  const bool converts = field_.ValueType() != VT_UNKNOWN;
  return Guard(
      [&] { return map_->put_DefaultValue(field_.name, converts ? value.ChangeType(field_.ValueType()) : value); });
}

}  // namespace kovu
