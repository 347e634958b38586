/*
 * Builds the XML text that describes a field map to its editor. DescribeFieldMapControl fills one
 * fixed frame with three parts: whether the input's shapes can serve as locations, the input's
 * fields grouped by what they can supply, and the class's fields with their mappings, defaults and
 * choices. The parts are put together as plain text, so field names and values go through Escaped
 * first. Block drops the element around a list that has no lines.
 */
#include "travexor/gptools/framework/field_map_control.h"

#include "platform/framework/keywords.h"
#include "platform/store/domain.h"
#include "travexor/base/value_text.h"
#include "travexor/gptools/helpers/mappable_fields.h"

namespace kovu {
namespace {

using enum FieldType;

constexpr Keyword<FieldType> kTypeNames[] = {
    {L"SmallInteger", kSmallInteger},
    {L"Integer", kInteger},
    {L"Single", kSingle},
    {L"Double", kDouble},
    {L"String", kString},
    {L"Date", kDate},
    {L"Blob", kBlob},
    {L"GUID", kGuid},
    {L"BigInteger", kBigInteger},
    {L"DateOnly", kDateOnly},
    {L"TimeOnly", kTimeOnly},
    {L"TimestampOffset", kTimestampOffset},
};

struct FieldGroup {
  std::wstring_view opening;
  std::wstring_view closing;
  std::vector<FieldType> types;
};

std::wstring Escaped(std::wstring_view text) {
  // The ampersand has to be replaced first. Otherwise the ampersands of the other entities would
  // be escaped again, and a less-than sign would end as &amp;lt;.
  constexpr std::pair<std::wstring_view, std::wstring_view> kEntities[] = {
      {L"&", L"&amp;"}, {L"<", L"&lt;"}, {L">", L"&gt;"}, {L"\"", L"&quot;"}, {L"'", L"&apos;"}};
  std::wstring escaped(text);
  for (const auto& [character, entity] : kEntities) escaped = ReplaceAll(escaped, character, entity);
  return escaped;
}

/// Nothing for no lines.
std::wstring Block(std::wstring_view opening, const std::wstring& lines, std::wstring_view closing) {
  return lines.empty() ? lines : Format(L"{}\n{}{}\n", opening, lines, closing);
}

GeometryType ShapeTypeOf(const Fields& fields) {
  return fields.GetGeometryDef() ? fields.GetGeometryDef()->type : GeometryType::kNull;
}

std::wstring_view LocationAttributes(const RZClassDefinition& definition, GeometryType wanted, GeometryType given) {
  if (!IsLocationClass(definition)) return LR"(set_check="0" show_window="hide" enable_window="false")";
  // Shapes serve when the types agree or when multipoints feed a point class. For a point class,
  // multipoint input therefore gives the enabled control with set_check 0, while polylines, or a
  // table without shapes, give the disabled one with set_check 1.
  const bool shapes_serve = given != GeometryType::kNull &&
                            (given == wanted || (given == GeometryType::kMultipoint && wanted == GeometryType::kPoint));
  return shapes_serve ? LR"(set_check="0" show_window="show" enable_window="true")"
                      : LR"(set_check="1" show_window="show" enable_window="false")";
}

// A field is listed in each group whose types include its own, so a kString field appears under
// generic, date, dateonly and timestampoffset, but a kBlob field only under blob.
std::wstring InputGroups(const Fields& input) {
  const FieldGroup groups[] = {
      {L"  <generic>", L"</generic>", {kSmallInteger, kInteger, kBigInteger, kSingle, kDouble, kString, kOid, kGuid}},
      {L"  <date>", L"  </date>", {kDate, kTimeOnly, kString}},
      {L"  <dateonly>", L"  </dateonly>", {kDate, kDateOnly, kString}},
      {L"  <timestampoffset>", L"  </timestampoffset>", {kTimestampOffset, kString}},
      {L"  <blob>", L"  </blob>", {kBlob}},
  };
  std::wstring text;
  for (const FieldGroup& group : groups) {
    std::wstring lines;
    for (const Field& field : input) {
      if (std::ranges::count(group.types, field.type) > 0)
        lines += Format(L"<fieldName>{}</fieldName>\n", Escaped(field.name));
    }
    text += Block(group.opening, lines, group.closing);
  }
  return text;
}

std::wstring DefaultText(const Field& field, const Variant& value) {
  if (!value.HasValue()) return {};
  const Ref<ICodedValueDomain> codes = As<ICodedValueDomain>(field.domain);
  if (!codes) return FormatVariantAsText(value);
  for (int32_t i = 0; i < codes->CodeCount(); ++i) {
    // Each code is compared with a fresh copy of the value in that code's own type, so the text
    // "1" finds an integer code 1 and gives that code's name. A value that matches none of the
    // codes gives empty text.
    Variant converted = value;
    converted.TryChangeType(codes->CodeValue(i).Type());
    if (converted == codes->CodeValue(i)) return codes->CodeName(i);
  }
  return codes->CodeCount() == 0 ? L" " : L"";
}

std::wstring PropertyLine(const Field& field, IRZClassFieldMap& map, const Fields& input) {
  const bool is_location = IsLocationFieldName(field.name);
  std::wstring mapped;
  Variant value;
  // A result other than S_OK counts as no entry in the map. The mapping then falls back to an
  // input field of the same name, and the default to the class's own, which location fields go
  // without.
  if (map.get_MappedFieldName(field.name, &mapped) == S_OK) {
    value = Get(map, &IRZClassFieldMap::get_DefaultValue, field.name);
  } else {
    if (input.Find(field.name) >= 0) mapped = field.name;
    if (!is_location) value = field.default_value;
  }
  // A location field whose type is kBigInteger or above it in the enum is written as Unknown,
  // while a regular field keeps its keyword.
  const std::wstring_view type = is_location && field.type >= kBigInteger ? L"" : KeywordOf(kTypeNames, field.type);
  return Format(L"    <field prop_name=\"{}\" type=\"{}\" mapped_field=\"{}\" default_val=\"{}\" />\n",
                Escaped(field.name), type.empty() ? L"Unknown" : type, Escaped(mapped),
                Escaped(DefaultText(field, value)));
}

std::wstring ChoiceLine(std::wstring_view name, std::wstring_view code) {
  return Format(L"    <default value=\"{}\" code=\"{}\" />\n", Escaped(name), Escaped(code));
}

std::wstring Choices(const Field& field) {
  const Ref<ICodedValueDomain> codes = As<ICodedValueDomain>(field.domain);
  // A field without coded values gets no choices, not even the blank one.
  if (!codes) return {};
  std::wstring lines;
  for (int32_t i = 0; i < codes->CodeCount(); ++i)
    lines += ChoiceLine(codes->CodeName(i), FormatVariantAsText(codes->CodeValue(i)));
  // The blank choice of a field that may be null stands before that field's element.
  return (field.nullable ? ChoiceLine(L" ", L" ") : L"") +
         Block(Format(L"<field name=\"{}\">", Escaped(field.name)), lines, L"</field>");
}

std::wstring PropertyBlocks(IRZClassFieldMap& map, const RZClassDefinition& definition, const Fields& fields,
                            const Fields& input) {
  std::wstring regular;
  std::wstring location;
  // Stays unset until an editable field is met. Without one, defaults_domain is left out; with
  // editable fields that have no choices, it is written empty.
  std::optional<std::wstring> choices;
  for (const Field& field : fields) {
    if (field.type == kOid || field.type == kGeometry) continue;
    const bool is_editable = IsEditableInput(definition, field.name);
    if (is_editable) choices = choices.value_or(L"") + Choices(field);
    // Location fields are listed whether or not they are editable, regular ones only when they
    // are.
    if (IsLocationFieldName(field.name)) {
      location += PropertyLine(field, map, input);
    } else if (is_editable) {
      regular += PropertyLine(field, map, input);
    }
  }
  return Block(L"<regular_fields>", regular, L"</regular_fields>") +
         Block(L"<location_fields>", location, L"</location_fields>") +
         (choices ? Format(L"<defaults_domain>\n{}</defaults_domain>\n", *choices) : L"");
}

}  // namespace

std::wstring DescribeFieldMapControl(IRZClassFieldMap& map, const RZClassDefinition& definition,
                                     const Fields& class_fields, const Fields& input) {
  return Format(
      L"<domain_root>\n"
      L"  <location_fields>  <location {} />\n</location_fields>\n"
      L"  <field_domains>{}</field_domains>\n"
      L"  <fields>{}</fields>\n"
      L"</domain_root>\n",
      LocationAttributes(definition, ShapeTypeOf(class_fields), ShapeTypeOf(input)), InputGroups(input),
      PropertyBlocks(map, definition, class_fields, input));
}

}  // namespace kovu
