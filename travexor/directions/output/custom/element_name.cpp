/*
 * Converts between name records, whose texts lie in a route's string pool, and name objects, which
 * own theirs. A record is copied into an object, changed there part by part, and written back as a
 * new record with the changes laid over the original texts.
 */
#include "travexor/directions/output/custom/element_name.h"

#include "travexor/directions/core/access/street_names.h"

namespace kovu::DirectionsX {
namespace {

/// By NamePart.
constexpr std::wstring_view name_record::*kParts[] = {
    &name_record::display,           &name_record::name,   &name_record::prefix_type, &name_record::suffix_type,
    &name_record::compass_direction, &name_record::prefix, &name_record::suffix,      &name_record::phrase};

}  // namespace

RZElementName::RZElementName(const name_record& record)
    : voice_(record.voice),
      base_(record.base),
      language_(record.language),
      name_class_(record.name_class ? static_cast<int32_t>(*record.name_class) : -1) {
  // The table is indexed by NamePart, so its order must follow the enum, and it must have an entry
  // for each part before kLanguage.
  for (size_t i = 0; i < original_.size(); ++i) original_[i] = record.*kParts[i];
}

const std::wstring& RZElementName::Text(NamePart part) const {
  const auto i = static_cast<size_t>(part);
  // An empty change counts as no change: with "Main St" as the original, putting "Oak Ave" and
  // then an empty text reads "Main St" again.
  return changed_[i].empty() ? original_[i] : changed_[i];
}

name_record RZElementName::MaterializeElementName(directions_route& route) const {
  name_record record;
  // The texts go into the pool of the route passed in, so the object may have come from another
  // route or from none.
  for (size_t i = 0; i < original_.size(); ++i) record.*kParts[i] = route.InternTrimmedName(Text(NamePart(i)));
  record.voice = route.InternTrimmedName(voice_);
  record.base = route.InternTrimmedName(base_);
  record.language = language_;
  if (name_class_ != -1) record.name_class = name_class_;
  // The outputs pass over a name without a base text, which is what one that was made from nothing has.
  if (record.base.empty()) ComposeNames(route, record);
  // If composing gave no base either, the display text serves: a new name with just the display
  // "Oak Ave" gets that as its base.
  if (record.base.empty()) record.base = record.display;
  return record;
}

Ref<ObjectArray> CreateElementNameArray(const name_list& names) {
  const auto array = Make<ObjectArray>();
  for (const name_record& name : names) array->push_back(Make<RZElementName>(name));
  return array;
}

name_list ReadElementNames(const ObjectArray& names, directions_route& route) {
  name_list records;
  for (const Ref<IUnknown>& item : names) {
    const auto name = As<RZElementName>(item);
    // The empty record holds the place, so three items give three records even if the second is no
    // element name.
    records.push_back(name ? name->MaterializeElementName(route) : kNoName);
  }
  return records;
}

std::wstring GetNameComponentText(const name_record& name, NamePart part, std::wstring_view fallback) {
  std::wstring text;
  // The language is no text of the record and has no entry in kParts, so it is formatted apart. A
  // part beyond the table leaves the text empty and gets the fallback.
  if (part == NamePart::kLanguage) text = FormatLanguageTag(name.language);
  if (const auto i = static_cast<size_t>(part); i < std::size(kParts)) text = name.*kParts[i];
  return text.empty() ? std::wstring(fallback) : text;
}

Ref<StringArray> GetNameComponentTexts(const name_list& names, NamePart part, std::wstring_view fallback) {
  const auto texts = Make<StringArray>();
  for (const name_record& name : names) texts->push_back(GetNameComponentText(name, part, fallback));
  return texts;
}

}  // namespace kovu::DirectionsX
