/*
 * Words the items one by one: the derived class chooses the requests in ItemText, and Compose
 * looks up the template of each and expands it for display and for voice.
 */
#include "travexor/directions/core/text/text_generator.h"

#include "travexor/directions/core/text/voice_names.h"

namespace kovu::travexor::directions {

void text_generator_base::GenerateTexts(item_list& items) {
  for (DirectionItem& item : items) {
    data_.check_cancel();
    // Must come before ItemText, because the requests copy the voice form of the names.
    if (settings_.voice()) FillVoiceNames(data_, language(), item);
    text_pair text = ItemText(item);
    item.display_text = std::move(text.display);
    item.voice_instruction = std::move(text.voice);
  }
}

text_pair text_generator_base::Compose(const text_request& request) {
  try {
    const string_ref tokens = resources_.LookupDirectionsString(language(), request.key);
    return {ExpandDirectionsTemplate(tokens, request.display_arguments),
            settings_.voice() ? ExpandDirectionsTemplate(tokens, request.voice_arguments) : L""};
  } catch (const code_exception& failure) {
    // Other failures end the whole run. A missing string empties both texts of this request, even
    // if the display text was already expanded.
    if (failure.code() != error_code::missing_string) throw;
    messages_.AddWarning(failure.code(), GetTextTypeName(request.key.stringId));
    return {};
  }
}

text_pair text_generator_base::ComposeTimeChange(const DirectionItem& item, const time_change_text_types& types) {
  // If this phrase fails it is empty, and the shown sentence is then built like the spoken one.
  const std::wstring phrase = Compose(BuildTimeZoneChangeRequest(item, types)).display;
  return {Compose(BuildTimeChangedRequest(phrase, types)).display,
          settings_.voice() ? Compose(BuildTimeChangedRequest({}, types)).voice : L""};
}

}  // namespace kovu::travexor::directions
