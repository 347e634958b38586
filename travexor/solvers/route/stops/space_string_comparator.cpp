#include "travexor/solvers/route/stops/space_string_comparator.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

template <class T>
int Order(const T& a, const T& b) {
  return (b < a) - (a < b);
}

std::pair<bool, int32_t> SequenceKey(const Variant& value) {
  const int32_t number = value.TryInt32().value_or(0);
  return {number == 0, number};
}

}  // namespace

int SpaceStringComparator::Compare(const Variant& a, const Variant& b, int field_index, int) {
  if (field_index == sequence_field_) return Order(SequenceKey(a), SequenceKey(b));
  if (field_index == string_field_) return CompareTexts(TextOf(a), TextOf(b));
  return kUsualOrder;
}

std::wstring SpaceStringComparator::TextOf(const Variant& value) const {
  std::wstring text = value.TryString().value_or(L"");
  if (whitespace_is_empty_ && Trim(text).empty()) text.clear();
  return text;
}

int SpaceStringComparator::CompareTexts(const std::wstring& a, const std::wstring& b) const {
  if (a.empty() || b.empty()) return empty_first_ ? Order(b.empty(), a.empty()) : Order(a.empty(), b.empty());
  // As the C library compares wide texts: by their UTF-16 code units, and without regard to case by their lower-case
  // forms, so that "Route_2" comes before "RouteA".
  if (case_sensitive_) return Order(ToUtf16(a), ToUtf16(b));
  // The lower case of the upper, so that texts of one route, whose upper-case forms are the same, stay together.
  const auto folded = [](const std::wstring& text) { return ToUtf16(ToLower(ToUpper(text))); };
  const int order = Order(folded(a), folded(b));
  return order != 0 ? order : CompareNoCase(a, b);
}

}  // namespace kovu
