#include "travexor/traffic/providers/speed_update.h"

#include <algorithm>

#include "platform/com/error.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/traffic_messages.h"
#include "travexor/traffic/speed_collector.h"

namespace kovu {
namespace {

/// Gathers the speeds of every region; returns how many speed files were read.
size_t LoadRegionSpeeds(RegionSpeedEnumerator& regions, TrafficSpeedCollector& collector,
                        TrafficMessagesHandler& handler, TrackCancel* cancel) {
  size_t merged = 0;
  RegionSpeeds entry;
  while (regions.Next(entry)) {
    if (cancel != nullptr && !cancel->Continue()) throw HrException(E_ABORT);
    if (entry.records) {
      collector.AddSpeeds(*entry.records);
      ++merged;
    }
    if (entry.error) handler.AddError(entry.region, *entry.error);
  }
  return merged;
}

/// Hands the regions' messages on to the tool, each at most a warning: a region's failure does not fail the update.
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

}  // namespace

void UpdateTrafficSpeedData(TrafficProvider& provider, const TrafficCredentialTexts& credentials,
                            const TrafficRegions& regions, const SpeedUpdateRequest& request, Messages* messages,
                            TrackCancel* cancel) {
  const std::unique_ptr<RegionSpeedEnumerator> speeds =
      provider.GetRegionSpeeds(request.prediction_cutoff_minutes, regions, credentials);
  if (!speeds) return;

  TrafficSpeedCollector collector;
  TrafficMessagesHandler handler(TrafficUpdateKind::kSpeeds);
  const size_t merged = LoadRegionSpeeds(*speeds, collector, handler, cancel);
  const std::vector<GPMessage> collected = handler.messages().All();
  const std::optional<HRESULT> shared = SharedFailure(collected);
  if (merged == 0 && shared && Failed(*shared) && *shared != kTrafficStorageUnusable) {
    Forward(collected, messages, false);
    const auto first_error = std::ranges::find(collected, Severity::kError, &GPMessage::severity);
    throw HrException(*shared, first_error->text);
  }
  Forward(collected, messages, true);
  if (merged == 0) throw HrException(E_FAIL, L"No region gave traffic speeds.");

  const std::unique_ptr<SpeedTableEditor> editor = MakeSpeedUpdateEditor(request.output_folder, request.folder);
  collector.Write(*editor, provider.SpeedUnits(), request.unit);
}

}  // namespace kovu
