/*
 * Rewords what the regions of an update report and decides at the end whether the update fails.
 * The handler stores each message with the region's name in it, and the region itself in a list
 * that runs in step with the messages. Once the regions are done, the forwarding function reads
 * both lists. If some region gave data, errors go on as warnings; if none did, it throws, and how
 * the regions' error codes agree decides which text is thrown.
 */
#include "travexor/traffic/providers/traffic_messages.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "travexor/traffic/providers/messages.h"

namespace kovu {
namespace {

// The texts that differ between speeds and incidents. The first four are filled with the region's
// name and the message; the last is used as it stands, as the start of a reason.
struct KindTexts {
  ResourceString aborted;
  ResourceString failed;
  ResourceString warning;
  ResourceString information;
  ResourceString storage_unusable;
};

constexpr KindTexts kSpeedTexts{Message::TrafficDataRegionAborted, Message::TrafficDataRegionFailed,
                                Message::TrafficDataRegionWarning, Message::TrafficDataRegionInformation,
                                Message::TrafficStorageUnusable};
constexpr KindTexts kIncidentTexts{Message::TrafficIncidentsRegionAborted, Message::TrafficIncidentsRegionFailed,
                                   Message::TrafficIncidentsRegionWarning, Message::TrafficIncidentsRegionInformation,
                                   Message::TrafficIncidentStorageUnusable};

// Anything that is not informative goes on as a warning, an abort included. Errors are left out
// without `with_errors`, for a caller that tells them by throwing.
void Forward(const std::vector<GPMessage>& collected, Messages* messages, bool with_errors) {
  if (messages == nullptr) return;
  for (const GPMessage& message : collected) {
    if (message.severity == Severity::kInformative) {
      messages->Add(message);
    } else if (with_errors || message.severity != Severity::kError) {
      messages->AddWarning(message.text, message.code);
    }
  }
}

/// The code that every failed region shares, when there are any and they agree.
std::optional<HRESULT> SharedFailure(const std::vector<GPMessage>& collected) {
  std::optional<HRESULT> shared;
  for (const GPMessage& message : collected) {
    if (message.severity != Severity::kError) continue;
    // None therefore means either no error at all or two that differ. Aborts and warnings have no
    // say.
    if (shared && *shared != message.code) return std::nullopt;
    shared = message.code;
  }
  return shared;
}

/// The kind's own text for a feed that cannot be downloaded, followed by the reason that the download gave after the
/// speeds' text, which the loaders use for both kinds.
std::wstring StorageUnusable(const KindTexts& texts, std::wstring_view text) {
  const std::wstring_view loaders_text(Message::TrafficStorageUnusable);
  std::wstring own(texts.storage_unusable);
  // Only the part after the speeds' text is carried over. A text that begins otherwise is replaced
  // as a whole, and its reason is dropped.
  if (text.starts_with(loaders_text)) own += text.substr(loaders_text.size());
  return own;
}

}  // namespace

void TrafficMessagesHandler::AddMessage(std::wstring_view region, const GPMessage& message) {
  const KindTexts& texts = kind_ == TrafficUpdateKind::kSpeeds ? kSpeedTexts : kIncidentTexts;
  const std::wstring name(region);
  // Each case below adds one message, which keeps this list in step with the messages.
  // ForwardRegionMessages looks up regions by message index, so a new severity needs a case here.
  regions_.push_back(name);
  switch (message.severity) {
    case Severity::kAbort:
      return messages_.Add(Severity::kAbort, message.code, texts.aborted(name, message.text));
    case Severity::kError: {
      std::wstring reason = message.text;
      // For these codes the text is replaced but the code is kept, because ForwardRegionMessages
      // compares codes to find a shared cause.
      if (message.code == kTrafficSignInRefused) reason = Message::TrafficSignInRefused;
      if (message.code == kTrafficStorageUnusable) reason = StorageUnusable(texts, message.text);
      if (message.code == kTrafficFileForbidden) reason = Message::TrafficFileForbidden;
      return messages_.AddError(message.code, texts.failed(name, reason));
    }
    case Severity::kWarning:
      return messages_.AddWarning(texts.warning(name, message.text), message.code);
    case Severity::kInformative:
      return messages_.Add(Severity::kInformative, message.code, texts.information(name, message.text));
  }
}

void TrafficMessagesHandler::AddError(std::wstring_view region, const TrafficRegionError& error) {
  AddMessage(region, {Severity::kError, error.code, error.text});
}

void ForwardRegionMessages(const TrafficMessagesHandler& handler, RegionCounts regions, Messages* messages,
                           std::wstring_view nothing_read) {
  // The provider leaves out the regions that have no feed in the providers file.
  if (regions.seen == 0) throw HrException(E_FAIL, L"None of the chosen regions has a feed in the providers file.");
  const std::vector<GPMessage> collected = handler.messages().All();
  const std::optional<HRESULT> shared = SharedFailure(collected);
  // An unusable storage is not thrown as a shared cause: it takes the ordinary way below, where
  // each region's reason becomes a warning and `nothing_read` is thrown.
  if (regions.read == 0 && shared && Failed(*shared) && *shared != kTrafficStorageUnusable) {
    Forward(collected, messages, false);
    // There is always a match, since a shared code can only come from an error.
    const auto first_error = std::ranges::find(collected, Severity::kError, &GPMessage::severity);
    // With a specific code the regions have the same cause, so the first region's text stands for
    // the rest.
    if (*shared != E_FAIL) throw HrException(*shared, first_error->text);
    // E_FAIL is the code of any failure, no cause that the regions share: each region's reason is told, in the order
    // of the regions' names rather than that in which their downloads ended.
    std::vector<size_t> errors;
    // Indexes are sorted rather than messages, because each one leads both to a message and to its
    // region.
    for (size_t i = 0; i < collected.size(); ++i) {
      if (collected[i].severity == Severity::kError) errors.push_back(i);
    }
    const std::vector<std::wstring>& regions_of = handler.regions();
    // Stable, so that several errors of one region stay in the order in which they came.
    std::ranges::stable_sort(errors,
                             [&](size_t a, size_t b) { return CompareNoCase(regions_of[a], regions_of[b]) < 0; });
    if (messages != nullptr) {
      // All but the last, which the throw below tells: if B, A and C failed, A and B are added
      // here and C is thrown. The list is not empty, as a shared code needs an error, so the
      // subtraction cannot wrap.
      for (const size_t error : std::span(errors).first(errors.size() - 1))
        messages->AddError(collected[error].code, collected[error].text);
    }
    throw HrException(*shared, collected[errors.back()].text);
  }
  // Forwarded before the throw, so that the reasons are told even when nothing was read.
  Forward(collected, messages, true);
  if (regions.read == 0) throw HrException(E_FAIL, std::wstring(nothing_read));
}

}  // namespace kovu
