#include "travexor/traffic/openlr/cache/cache_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/traffic/openlr/cache/diagnostic_output.h"
#include "travexor/traffic/openlr/cache/openlr_cache.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/openlr_log.h"
#include "travexor/traffic/openlr/config/traffic_manager.h"
#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/network_coverage.h"
#include "travexor/traffic/openlr/feeds/decode_runner.h"

namespace kovu::openlr {
namespace {

constexpr wchar_t kNetworkDatasetSettings[] = L"Software\\KOVU\\Loomstore\\NetworkDataset";
constexpr std::chrono::seconds kFeedTimeout{300};
constexpr uint64_t kDefaultChunkSize = 10000;

void LogDownload(const std::wstring& feed) {
  if (const OpenLrLog log = LogOpenLr(LogLevel::kDetail); log.enabled())
    log.Write(L"Downloading feed for build openlr cache: " + feed);
}

/// A version 4 UUID from the system's random source, as 36 lower-case characters.
std::string RandomUuid() {
  std::random_device random;
  std::array<uint8_t, 16> bytes;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02x}", bytes[i]);
  }
  return text;
}

/// Writes the texts, each with a CR LF; false when the file cannot be written whole.
bool WriteUnmatched(const std::filesystem::path& path, const std::vector<std::string>& texts) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const std::string& text : texts) file << text << "\r\n";
  file.close();
  return !file.fail();
}

/// The free-flow feeds that could be opened, and those that could not.
struct OpenedFeeds {
  std::vector<std::shared_ptr<DecodeRunner>> runners;
  std::vector<std::wstring> unread;
  /// Cached rows are removed only when every feed was read in full: a feed that is missing this time would otherwise
  /// lose all its locations.
  bool every_feed_read = true;
};

OpenedFeeds OpenFreeFlowFeeds(const std::vector<FeedRecord>& records, const CancellationToken& cancellation,
                              DecodeStat& stat) {
  OpenedFeeds feeds;
  for (const FeedRecord& record : records) {
    LogDownload(record.name);
    const auto free_flow = record.runners.find(DataKind::kFreeFlow);
    // A feed without a reader, such as one whose local file is not there, is not read either.
    const bool has_reader = free_flow != record.runners.end() && free_flow->second;
    if (has_reader) {
      const std::shared_ptr<DecodeRunner>& runner = free_flow->second;
      runner->cancellation = cancellation;
      if (runner->Init(kFeedTimeout) == S_OK) {
        feeds.runners.push_back(runner);
        continue;
      }
    }
    feeds.every_feed_read = false;
    feeds.unread.push_back(L"'" + record.name + L"'");
    stat.messages.push_back(
        fmt::format("The feed '{}' could not be read; the locations cached for it are kept.", ToUtf8(record.name)));
  }
  return feeds;
}

/// The warnings of the feeds end with the build, so the failure names them. Without a feed record, the indexes of
/// the services listed no feed that meets the network, or were of a newer version, whose feeds are not read.
[[noreturn]] void ThrowForNoFeed(const std::vector<FeedRecord>& records, const OpenedFeeds& feeds) {
  std::wstring why;
  if (records.empty()) {
    why = L"the traffic service lists no feed over the network, or its feed_info.tds is of a newer version";
  } else if (!feeds.unread.empty()) {
    why = (feeds.unread.size() == 1 ? L"the feed " : L"the feeds ") + Join(feeds.unread, L", ") + L" could not be read";
  }
  throw Exception(ErrorCode::kNoCacheBuildData, {}, why);
}

/// The distinct location texts of the feeds' speeds. A cancel stops the collection, and then not every feed was read.
std::set<std::string> CollectLocations(OpenedFeeds& feeds, const CancellationToken& cancellation) {
  std::set<std::string> current;
  for (const std::shared_ptr<DecodeRunner>& runner : feeds.runners) {
    if (IsCanceled(cancellation)) {
      feeds.every_feed_read = false;
      break;
    }
    runner->DecodeSpeeds([&](const OpenLrSpeed& speed) { current.insert(speed.openlr); });
  }
  return current;
}

/// The locations that the cache does not hold yet; those it holds are counted.
std::deque<std::string> NewLocations(const std::set<std::string>& current, const std::set<std::string>& cached,
                                     DecodeStat& stat) {
  std::deque<std::string> to_decode;
  for (const std::string& text : current) {
    if (cached.contains(text)) {
      ++stat.already_cached;
    } else {
      to_decode.push_back(text);
    }
  }
  return to_decode;
}

/// Stores every match in the cache; a row that cannot be stored is told of, and the others are still stored.
void StoreDecoded(const DecodeResults& results, NetworkCache& cache, DecodeStat& stat) {
  for (const DecodedLocation& location : results.decoded) {
    if (location.text.empty() || location.lines.empty() || !cache.table()) continue;
    try {
      cache.Insert(location.text, location.lines);
    } catch (const std::exception&) {
      stat.messages.push_back(fmt::format("Fail to insert OpenLR location into cache table: '{}'", location.text));
    }
  }
  cache.Flush();
}

void WriteUnmatchedLocations(const DecodeResults& results, DecodeStat& stat) {
  const std::filesystem::path path = UnmatchedLocationsPath();
  std::filesystem::create_directories(path.parent_path());
  if (WriteUnmatched(path, results.failed)) {
    stat.log_path = PathText(path);
  } else {
    stat.messages.push_back(
        fmt::format("The unmatched OpenLR locations could not be written to '{}'.", ToUtf8(PathText(path))));
  }
}

}  // namespace

std::filesystem::path UnmatchedLocationsPath() {
  return GetTempPath() / fmt::format("BuildOpenLRCache_{}.txt", RandomUuid());
}

UnmatchedLocationsFile::~UnmatchedLocationsFile() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(ToPath(path_), ignored);
}

OpenLrCacheBuilder::OpenLrCacheBuilder(Ref<NetworkDataset> network) : network_(std::move(network)) {
  if (!network_) throw HrException(E_POINTER, L"The OpenLR cache is built for a network dataset, and none was given.");
}

bool OpenLrCacheBuilder::LoadServiceConfig() {
  if (!service_config_) {
    if (Failed(TrafficManager::GetNetworkTrafficConfig(network_, service_config_)))
      throw Exception(ErrorCode::kNetworkConfigInvalid);
  }
  return service_config_.has_value();
}

DecodeStat OpenLrCacheBuilder::BuildOpenLrCache(const TrafficConfig& config, TrackCancel* track_cancel) {
  DecodeStat stat;
  const CancellationToken cancellation = MakeCancellationToken(track_cancel);
  const std::vector<FeedRecord> records = FeedRecords(config, cancellation);
  OpenedFeeds feeds = OpenFreeFlowFeeds(records, cancellation, stat);
  if (feeds.runners.empty()) ThrowForNoFeed(records, feeds);

  NetworkCache cache;
  cache.Load(*network_, cancellation);
  const std::set<std::string> cached = cache.Keys();
  const std::set<std::string> current = CollectLocations(feeds, cancellation);
  stat.total = current.size();
  std::deque<std::string> to_decode = NewLocations(current, cached, stat);
  if (feeds.every_feed_read) stat.removed = cache.RemoveStale(current, cancellation);

  const DecodeResults results = RunOpenLrDecoding(to_decode, cancellation);
  StoreDecoded(results, cache, stat);
  stat.matched = results.decoded.size();
  stat.outside_extent = results.outside_extent;
  stat.unmatched = results.failed.size();
  if (stat.unmatched != 0) WriteUnmatchedLocations(results, stat);
  UnmatchedLocationsFile unmatched(stat);
  if (GetRegInt(kNetworkDatasetSettings, L"OpenlrCacheLogging", 0) >= 1) WriteDiagnostics(results);
  unmatched.Keep();
  return stat;
}

std::vector<FeedRecord> OpenLrCacheBuilder::FeedRecords(const TrafficConfig& config,
                                                        const CancellationToken& cancellation) {
  const std::optional<CoverageBitmap> stored = network_->StoredCoverage();
  std::optional<CoverageRaster> coverage =
      stored ? BuildCoverageRaster(*network_, stored->bytes()) : BuildCoverageRaster(*network_);
  if (!LoadServiceConfig() || (service_config_->service_id.empty() && service_config_->feed_ids.empty()))
    throw Exception(ErrorCode::kNetworkConfigInvalid);
  const NetworkFeeds chosen = ChooseNetworkFeeds(config, *service_config_);
  if (chosen.empty()) throw Exception(ErrorCode::kNoServiceOrFeedsForNetwork);
  std::vector<FeedRecord> records;
  TrafficManager::MakeFeedRecords(chosen.feeds, records);
  TrafficManager::MakeServiceFeedRecords(chosen.services, coverage, cancellation, records);
  return records;
}

DecodeResults OpenLrCacheBuilder::RunOpenLrDecoding(std::deque<std::string>& texts,
                                                    const CancellationToken& cancellation) const {
  const std::optional<Wgs84Extent> extent = NetworkExtentWgs84(*network_);
  if (!extent) throw Exception(ErrorCode::kUnexpected);
  DecodeSettings settings{.limit = GetRegInt(kNetworkDatasetSettings, L"OpenlrCacheLimit", 0),
                          .chunk_size = kDefaultChunkSize,
                          // Every worker opens the network anew, and a built graph is shared by any number.
                          .use_all_cores = true,
                          .network_path = TrafficManager::GetNetworkCatalogPath(network_),
                          .service_config = service_config_.value_or(NetworkTrafficConfig{}),
                          .extent = *extent,
                          .cancellation = cancellation};
  if (const std::optional<CoverageBitmap> stored = network_->StoredCoverage())
    settings.stored_coverage.assign(stored->bytes().begin(), stored->bytes().end());
  if (const char* chunk = std::getenv("BUILD_OPENLR_CACHE_CHUNK_SIZE")) {
    // Widened with its sign, as the setting has always been read: a negative size is a very large one.
    settings.chunk_size = static_cast<uint64_t>(static_cast<int64_t>(ReadDecimalInt(chunk)));
  }
  DecodeResults results = RunDecodeWorkers(settings, texts);
  texts.clear();
  return results;
}

void OpenLrCacheBuilder::WriteDiagnostics(const DecodeResults& results) const {
  DecodeOutputCacheLogging output(
      std::make_shared<DataAccess>(network_, service_config_.value_or(NetworkTrafficConfig{})));
  try {
    output.CreateFeatureClasses(*network_->GetWorkspace(), network_->schema().name);
  } catch (const std::exception&) {
    throw Exception(ErrorCode::kUnexpected);
  }
  for (const DecodedLocation& location : results.decoded) ReportDecoded(output, location);
  for (const std::string& text : results.failed) ReportBegun(output, text);
  output.Finish();
}

}  // namespace kovu::openlr
