#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The traffic manager's configuration file "TrafficManagerClientConfig.json": the traffic services and feeds that
// live traffic comes from, and the network dataset's own OpenLR traffic settings.
namespace kovu::openlr {

/// A traffic service: a server whose feed index "feed_info.tds" lists the system's own TDS feeds. Exactly one of
/// `url`, `path` and `lqs_path` is set in a file; a service with none of them is reached through the active portal.
struct TrafficServiceConfig {
  std::wstring id;  ///< What a network's "serviceId" selects; "ActivePortal" is the portal's.
  std::wstring name;
  std::wstring url;       ///< Base URL of the service's files.
  std::wstring lqs_path;  ///< A server connection file through which the service is reached.
  std::wstring lqs_service_name;
  std::wstring lqs_service_task_name;
  std::wstring path;       ///< Local folder of the service's files.
  std::wstring cert_path;  ///< Client certificate (PEM); copied from the file's top-level "certPath".
};

/// Which reader a feed's files need. The JSON forms are null or "Kovu", "TomTom" and "HERE".
enum class FeedType : int {
  kOwn = 0,  ///< The system's own TDS files.
  kTomTom = 1,
  kHere = 2,  ///< No reader exists.
};

/// The two data kinds of a vendor feed.
enum class DataKind : int {
  kFreeFlow = 0,     ///< "ff"
  kNonFreeFlow = 1,  ///< "nff"
};

/// A traffic feed of a vendor's files. `urls` and `paths` always hold both data kinds, empty when not given.
struct TrafficFeedConfig {
  std::wstring id;  ///< What a network's "feedIds" select.
  std::wstring name;
  std::map<DataKind, std::wstring> urls;
  FeedType type = FeedType::kOwn;
  std::wstring incidents_url;
  std::wstring s3_bucket_name;  ///< The three storage members take part in validation only.
  std::wstring s3_region;
  std::wstring s3_prefix;
  std::map<DataKind, std::filesystem::path> paths;
  std::filesystem::path incidents_path;
  std::wstring tds_path;   ///< Local folder of TDS files.
  std::wstring cert_path;  ///< Copied from the file's top-level "certPath".
};

/// The whole file. The members marked kept are read, checked for their JSON type and stored, and nothing else uses
/// them.
struct TrafficConfig {
  /// The defaults of a file: no services or feeds, one TDS thread per hardware thread.
  TrafficConfig();
  /// What the traffic manager uses when there is no file: the one service `service_id`, everything else of it empty,
  /// cleanup every seven days and the schedule every 180 seconds.
  static TrafficConfig Default(std::wstring service_id);

  std::vector<TrafficServiceConfig> traffic_services;
  std::vector<TrafficFeedConfig> traffic_feeds;
  std::wstring cert_path;
  std::optional<std::chrono::seconds> cache_cleanup_schedule;  ///< Kept.
  uint32_t tds_creating_thread_count = 1;                      ///< Kept.
  std::optional<int32_t> tds_compression_level;                ///< Kept.
  uint32_t tds_add_synthetic_slices = 0;                       ///< Kept.
  std::optional<std::chrono::seconds> traffic_history;         ///< Kept.
  std::optional<std::chrono::seconds> cron_schedule;           ///< Kept.
  std::filesystem::path traffic_cache_path;                    ///< Filled by the traffic manager when empty.
  std::vector<std::filesystem::path> network_dataset_paths;    ///< Kept.
  std::wstring log_level;                                      ///< Kept.
  std::filesystem::path log_path;                              ///< Kept.
};

/// The network dataset's own settings: which service or feeds it takes traffic from and which of its attributes
/// decoding reads.
struct NetworkTrafficConfig {
  std::wstring service_id;
  std::vector<std::wstring> feed_ids;  ///< As written; the traffic manager drops empty ones.
  std::wstring fow;                    ///< Attribute of the form of way.
  std::wstring frc;                    ///< Attribute of the functional road class.
  std::wstring traffic_allowed;
  std::wstring distance_cost;
};

/// Reads and checks the file, reporting every bad entry at once in the exception's detail. Throws `Exception` with
/// `kConfigPathInvalid` for an empty path, `kConfigFileInvalid` for a missing or unparseable file,
/// `kConfigServicesInvalid` or else `kConfigFeedsInvalid` for bad entries, and the JSON library's type error for a
/// value of the wrong type. A file with "acceptGZipEncoding" sets the downloader's flag.
TrafficConfig ReadTrafficManagerConfig(const std::filesystem::path& path);

/// False when nothing is at the path or it cannot be read or parsed.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& json);

/// The network's settings from their UTF-8 JSON text; the JSON library's parse and type errors pass through, and so
/// does its range error for a number too large for a double.
NetworkTrafficConfig ParseNetworkTrafficConfig(std::string_view text);

/// Empty for a valid feed, else the one message of the first rule it breaks.
std::wstring ValidateTrafficFeed(const TrafficFeedConfig& feed);

}  // namespace kovu::openlr
