#include "travexor/traffic/providers/traffic_messages.h"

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
      if (message.code == kTrafficStorageUnusable) reason = texts.storage_unusable;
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

}  // namespace kovu
