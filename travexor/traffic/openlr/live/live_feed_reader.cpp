#include "travexor/traffic/openlr/live/live_feed_reader.h"

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/traffic_manager.h"
#include "travexor/traffic/openlr/decode/network_coverage.h"
#include "travexor/traffic/openlr/feeds/decode_runner.h"
#include "travexor/traffic/openlr/feeds/incidents.h"

namespace kovu::openlr {
namespace {

constexpr double kUnixEpochDays = 25569;  // 1970-01-01 as an OLE date
/// The vendors' slice, for a feed that gives a single prediction time and no slice length.
constexpr uint32_t kUsualSliceMinutes = 15;
/// A solve waits no longer than this for one feed.
constexpr std::chrono::seconds kFeedTimeout{60};

double OleDateOfUnix(uint32_t seconds) { return kUnixEpochDays + seconds / kSecondsPerDay; }

/// The reader of the feed's live speeds: its non-free-flow data, else its free-flow data.
std::shared_ptr<DecodeRunner> LiveRunnerOf(const FeedRecord& record) {
  for (const DataKind kind : {DataKind::kNonFreeFlow, DataKind::kFreeFlow}) {
    const auto runner = record.runners.find(kind);
    if (runner != record.runners.end() && runner->second) return runner->second;
  }
  return nullptr;
}

void ReadSpeeds(DecodeRunner& runner, const CancellationToken& cancellation, LiveFeedContent& content) {
  runner.cancellation = cancellation;
  if (runner.Init(kFeedTimeout) != 0) return;
  FeedHeader header = runner.feed_header;
  runner.GetFeedHeader([&](const FeedHeader& read) { header = read; });
  runner.DecodeSpeeds([&](const OpenLrSpeed& speed) { content.speeds.push_back(SlicesOf(speed, header)); });
}

void ReadClosures(Incidents& incidents, const CancellationToken& cancellation, LiveFeedContent& content) {
  incidents.cancellation = cancellation;
  if (incidents.Init(kFeedTimeout) != 0) return;
  incidents.DecodeRoadClosures([&](std::string_view openlr, const RoadClosureAttrs& attributes) {
    content.closures.push_back(ClosureOf(openlr, attributes));
  });
}

/// A configuration file that cannot be read fails the solve with its reason, since no feed could be had from it.
TrafficConfig ReadConfiguration() {
  const std::filesystem::path path = TrafficManager::GetConfigPath();
  try {
    return TrafficManager::LoadConfig(path);
  } catch (const Exception& error) {
    throw HrException(E_FAIL, Format(L"The live traffic feeds cannot be read from \"{}\": {}", PathText(path),
                                     OpenLrErrorMessage(error.code())));
  } catch (const HrException&) {
    throw;
  } catch (const std::exception& error) {
    throw HrException(E_FAIL, Format(L"The live traffic feeds cannot be read from \"{}\": {}", PathText(path),
                                     FromUtf8(error.what())));
  }
}

}  // namespace

FeedLocationSpeeds SlicesOf(const OpenLrSpeed& speed, const FeedHeader& header) {
  FeedLocationSpeeds location{.openlr = speed.openlr};
  const double start = OleDateOfUnix(header.start_time_utc_seconds);
  for (auto at = speed.speeds.begin(); at != speed.speeds.end(); ++at) {
    const auto& [minutes, sections] = *at;
    if (sections.empty()) continue;  // a prediction time of another location
    const auto next = std::next(at);
    uint32_t length = header.slice_duration_minutes;
    if (next != speed.speeds.end()) {
      length = next->first - minutes;
    } else if (length == 0) {
      length = at != speed.speeds.begin() ? minutes - std::prev(at)->first : kUsualSliceMinutes;
    }
    FeedSlice& slice = location.slices.emplace_back(
        FeedSlice{.begin = start + minutes / kMinutesPerDay, .end = start + (minutes + length) / kMinutesPerDay});
    for (const SectionSpeed& section : sections)
      slice.sections.push_back({section.offset_meters, static_cast<double>(section.speed_kmph)});
  }
  return location;
}

FeedClosure ClosureOf(std::string_view openlr, const RoadClosureAttrs& attributes) {
  FeedClosure closure{.openlr = std::string(openlr)};
  if (attributes.start_seconds != 0) closure.begin = OleDateOfUnix(attributes.start_seconds);
  if (attributes.end_seconds != 0) closure.end = OleDateOfUnix(attributes.end_seconds);
  return closure;
}

LiveFeedContent LiveFeedReader::ReadLiveFeeds(const NetworkDataset& network, TrackCancel* cancel) {
  LiveFeedContent content;
  std::optional<NetworkTrafficConfig> settings;
  if (Failed(TrafficManager::GetNetworkTrafficConfig(&network, settings)) || !settings) return content;
  const NetworkFeeds chosen = ChooseNetworkFeeds(ReadConfiguration(), *settings);

  std::vector<FeedRecord> records;
  TrafficManager::MakeFeedRecords(chosen.feeds, records);
  const CancellationToken cancellation = MakeCancellationToken(cancel);
  try {
    std::optional<CoverageRaster> no_coverage;
    TrafficManager::MakeServiceFeedRecords(chosen.services, no_coverage, cancellation, records);
  } catch (const Exception& error) {
    // A service whose index cannot be had gives no feeds this time; after a cancel no feed is read at all.
    if (error.code() == ErrorCode::kCanceled) return content;
  }
  // A cancel ends the download under way, and no feed is read after it.
  for (const FeedRecord& record : records) {
    if (IsCanceled(cancellation)) return content;
    if (const std::shared_ptr<DecodeRunner> runner = LiveRunnerOf(record)) ReadSpeeds(*runner, cancellation, content);
    if (IsCanceled(cancellation)) return content;
    if (record.incidents) ReadClosures(*record.incidents, cancellation, content);
  }
  return content;
}

}  // namespace kovu::openlr
