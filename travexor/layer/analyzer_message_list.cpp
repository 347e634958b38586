/*
 * Filters messages on their way to a shared sink. The sink is read only once, so messages that
 * others add to it later are not recognized as duplicates.
 */
#include "travexor/layer/analyzer_message_list.h"

namespace kovu {

void AnalyzerMessageList::ReportMessage(int32_t code, std::wstring_view text) {
  if (!sink_ || !IsCodeRequested(code)) return;
  if (!reported_) {
    reported_.emplace();
    for (const carto::AnalyzerMessage& message : sink_->items) {
      if (IsCodeRequested(message.code)) reported_->emplace(message.code, message.text);
    }
  }
  if (!reported_->emplace(code, text).second) return;
  // The check at the top guarantees that the code is registered, so at() finds it.
  const auto [level, kind] = codes_.at(code);
  sink_->items.push_back({code, level, kind, std::wstring(text), subject_name_, subjects_});
}

}  // namespace kovu
