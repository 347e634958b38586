/*
 * Builds the name tables from the lists in the header and searches them in both directions.
 */
#include "travexor/directions/core/text/vocabulary.h"

#include <algorithm>
#include <utility>

namespace kovu::travexor::directions {
namespace {

#define TRAVEXOR_ROW(name) L"" #name,
// The empty first entry stands for `none`, so that a type's number is its index.
constexpr std::wstring_view kTextTypeNames[] = {L"", TRAVEXOR_TEXT_TYPES(TRAVEXOR_ROW)};
#undef TRAVEXOR_ROW

#define TRAVEXOR_ROW(id, sign, name) {placeholder::name, L"" sign #name},
// The sign joins the name: row 8 gives "%StreetName".
constexpr std::pair<placeholder, std::wstring_view> kPlaceholders[] = {TRAVEXOR_PLACEHOLDERS(TRAVEXOR_ROW)};
#undef TRAVEXOR_ROW

}  // namespace

std::wstring_view GetTextTypeName(text_type type) {
  const auto index = static_cast<size_t>(type);
  return index < std::size(kTextTypeNames) ? kTextTypeNames[index] : L"";
}

std::optional<text_type> FindTextType(std::wstring_view name) {
  const auto* found = std::ranges::find(kTextTypeNames, name);
  // An empty name would match entry 0, so it is turned away.
  if (name.empty() || found == std::end(kTextTypeNames)) return std::nullopt;
  return static_cast<text_type>(found - kTextTypeNames);
}

std::wstring_view PlaceholderName(placeholder id) {
  // Searched, not indexed, because the ids have gaps.
  for (const auto& [known, name] : kPlaceholders) {
    if (known == id) return name;
  }
  return {};
}

std::optional<placeholder> FindPlaceholder(std::wstring_view name) {
  for (const auto& [id, known] : kPlaceholders) {
    // Compares without the sign, so "StreetName" is found and "%StreetName" is not.
    if (known.substr(1) == name) return id;
  }
  return std::nullopt;
}

}  // namespace kovu::travexor::directions
