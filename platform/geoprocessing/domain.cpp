/*
 * Tests a text against a parameter's keywords and then its numeric range, and builds keyword
 * domains.
 */
#include "platform/geoprocessing/domain.h"

#include "platform/framework/number_text.h"
#include "platform/geoprocessing/nearest_words.h"
#include "platform/geoprocessing/tool_messages.h"

namespace kovu::gp {

const std::wstring* Domain::Find(std::wstring_view text) const {
  const std::optional<double> number = ParseDouble(text);
  const auto found = std::ranges::find_if(keywords, [&](const std::wstring& keyword) {
    // Without the test of number, two texts that are not numbers would compare equal as empty
    // optionals, and any word would match the first such keyword. As numbers, "1.0" finds the
    // keyword "1".
    return EqualsNoCase(keyword, text) || (number && number == ParseDouble(keyword));
  });
  return found == keywords.end() ? nullptr : &*found;
}

GPMessage Domain::Check(std::wstring_view text) const {
  if (!keywords.empty() && !Find(text)) {
    GPMessage message = Error(msg::kNotInDomain, Join(keywords, L" | "));
    message.text += DidYouMean(text, keywords);
    return message;
  }
  const std::optional<double> number = ParseDouble(text);
  // A text that is not a number passes here. With a range of 0 to 10, 10 is accepted and 10.5 is
  // refused.
  if (range && number && (*number < range->first || *number > range->second)) {
    return Error(msg::kOutOfRange, range->first, range->second);
  }
  return {};
}

GPMessage Domain::CheckItem(std::wstring_view item) const {
  GPMessage message = Check(item);
  // A range error keeps its own wording.
  if (message.code == msg::kNotInDomain) {
    message.text = Format(L"\"{}\" is not one of: {}.", item, Join(keywords, L" | ")) + DidYouMean(item, keywords);
  }
  return message;
}

Domain Keywords(std::vector<std::wstring> keywords) { return {.keywords = std::move(keywords)}; }

Domain MakeBooleanDomain(std::wstring true_keyword, std::wstring false_keyword) {
  return Keywords({std::move(true_keyword), std::move(false_keyword)});
}

}  // namespace kovu::gp
