/*
 * Runs one speed update from provider to tables. It drains the provider's enumerator into a
 * collector, region by region, while errors go to a message handler, and only then opens an editor
 * and writes the collected grid. Because writing starts after the last region, a cancel or a
 * failure during loading leaves the output untouched.
 */
#include "travexor/traffic/providers/speed_update.h"

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/traffic_messages.h"
#include "travexor/traffic/speed_collector.h"

namespace kovu {
namespace {

/// Gathers the speeds of every region; counts the regions and the speed files read.
RegionCounts LoadRegionSpeeds(RegionSpeedEnumerator& regions, TrafficSpeedCollector& collector,
                              TrafficMessagesHandler& handler, TrackCancel* cancel) {
  RegionCounts counts{.seen = regions.RegionCount()};
  RegionSpeeds entry;
  regions.StopOnCancel(cancel);
  while (regions.Next(entry)) {
    // Tested before the entry is used, so a cancelled run throws here and its partial speeds are
    // never written.
    if (cancel != nullptr && !cancel->Continue()) throw HrException(E_ABORT);
    if (entry.records) {
      collector.AddSpeeds(*entry.records);
      ++counts.read;
    }
    // Independent of the test above: an entry may carry both records and an error, and then counts
    // as read and is reported too.
    if (entry.error) handler.AddError(entry.region, *entry.error);
  }
  return counts;
}

/// Lays the speeds of the regions, in `provider_units`, onto one grid and writes them.
void WriteRegionSpeeds(RegionSpeedEnumerator& speeds, SpeedUnit provider_units, const SpeedUpdateRequest& request,
                       Messages* messages, TrackCancel* cancel) {
  TrafficSpeedCollector collector;
  TrafficMessagesHandler handler(TrafficUpdateKind::kSpeeds);
  const RegionCounts counts = LoadRegionSpeeds(speeds, collector, handler, cancel);
  // Must stay ahead of the editor, since it throws when no region could be read.
  ForwardRegionMessages(handler, counts, messages, L"No region gave traffic speeds.");

  const std::unique_ptr<SpeedTableEditor> editor =
      MakeSpeedUpdateEditor(request.output_folder, request.folder, messages);
  collector.Write(*editor, provider_units, request.unit);
}

}  // namespace

void UpdateTrafficSpeedData(ITrafficProvider2& provider, ITrafficProviderCredentials* credentials,
                            const ObjectArray* regions, const SpeedUpdateRequest& request, Messages* messages,
                            TrackCancel* cancel) {
  const std::unique_ptr<RegionSpeedEnumerator> speeds =
      Get(provider, &ITrafficProvider::GetRegionSpeeds, request.prediction_cutoff_minutes, regions, credentials);
  const auto provider_units = static_cast<SpeedUnit>(Get(provider, &ITrafficProvider2::get_SpeedUnits));
  // Without an enumerator the update ends quietly, with nothing written.
  if (speeds) WriteRegionSpeeds(*speeds, provider_units, request, messages, cancel);
}

}  // namespace kovu
