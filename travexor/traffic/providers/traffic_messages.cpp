#include "travexor/traffic/providers/traffic_messages.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/com/error.h"
#include "travexor/traffic/providers/messages.h"

namespace kovu {
namespace {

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
  if (text.starts_with(loaders_text)) own += text.substr(loaders_text.size());
  return own;
}

}  // namespace

void TrafficMessagesHandler::AddMessage(std::wstring_view region, const GPMessage& message) {
  const KindTexts& texts = kind_ == TrafficUpdateKind::kSpeeds ? kSpeedTexts : kIncidentTexts;
  const std::wstring name(region);
  switch (message.severity) {
    case Severity::kAbort:
      return messages_.Add(Severity::kAbort, message.code, texts.aborted(name, message.text));
    case Severity::kError: {
      std::wstring reason = message.text;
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
  if (regions.read == 0 && shared && Failed(*shared) && *shared != kTrafficStorageUnusable) {
    Forward(collected, messages, false);
    const auto first_error = std::ranges::find(collected, Severity::kError, &GPMessage::severity);
    // E_FAIL is the code of any failure, no cause that the regions share: each of them is told, the first by the throw.
    if (*shared == E_FAIL && messages != nullptr) {
      for (auto error = std::next(first_error); error != collected.end(); ++error) {
        if (error->severity == Severity::kError) messages->AddError(error->code, error->text);
      }
    }
    throw HrException(*shared, first_error->text);
  }
  Forward(collected, messages, true);
  if (regions.read == 0) throw HrException(E_FAIL, std::wstring(nothing_read));
}

}  // namespace kovu
