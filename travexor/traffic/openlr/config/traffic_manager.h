#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/ref.h"
#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/traffic_config.h"

namespace kovu {
class NetworkDataset;
class Table;
}  // namespace kovu

namespace kovu::openlr {

class CoverageRaster;
class DataSource;
class DecodeRunner;
class Incidents;
class LqsSignOn;
class PortalSignOn;
struct TdsFeedInfo;

/// One traffic feed as the OpenLR cache build and the live traffic of a solve take it: the readers of its speed
/// files, by data kind, and of its closures. The readers are filled in but not yet fetched.
struct FeedRecord {
  std::wstring name;  ///< The feed's id.
  std::map<DataKind, std::shared_ptr<DecodeRunner>> runners;
  std::shared_ptr<Incidents> incidents;  ///< May be empty.
};

/// The feeds and services of a configuration that a network's settings name, in the configuration's order. Ids match
/// exactly, case included.
struct NetworkFeeds {
  std::vector<TrafficFeedConfig> feeds;
  std::vector<TrafficServiceConfig> services;

  bool empty() const { return feeds.empty() && services.empty(); }
};
NetworkFeeds ChooseNetworkFeeds(const TrafficConfig& config, const NetworkTrafficConfig& settings);

/// The service id that names the traffic service of the active portal.
inline constexpr std::wstring_view kActivePortalServiceId = L"ActivePortal";

/// Connects the configuration of live traffic with what uses it: the configuration file, a network's own traffic
/// settings, and the readers of each configured feed and traffic service. It holds no state.
class TrafficManager {
 public:
  /// TRAFFIC_MANAGER_CONFIG_PATH when it is set, even to nothing; else "TrafficManagerClientConfig.json" among the
  /// product's resources.
  static std::filesystem::path GetConfigPath();

  /// The default configuration, with the active portal's service, when there is no file at `path`; otherwise the
  /// file's, with its "ActivePortal" services replaced by one plain one at the end. The cache path falls back to the
  /// setting OpenlrTrafficCachePath. Throws what reading the file throws.
  static TrafficConfig LoadConfig(const std::filesystem::path& path);

  /// The path by which the network's workers open it again: workspace, feature dataset and name. Empty for none.
  static std::wstring GetNetworkCatalogPath(const NetworkDataset* network);

  /// Reads the network's own settings. S_OK with nothing when the network has none, names an attribute that it
  /// lacks, or names both a service and feeds; 0x80042259 for settings that are no JSON; E_UNEXPECTED otherwise.
  /// Never throws.
  static HRESULT GetNetworkTrafficConfig(const NetworkDataset* network, std::optional<NetworkTrafficConfig>& config);

  /// Appends one record for each configured feed: a reader for each kind that has a URL or a file that exists, a URL
  /// before a file, and one for its incidents. Throws the file system's error for a path it cannot look at.
  static void MakeFeedRecords(const std::vector<TrafficFeedConfig>& feeds, std::vector<FeedRecord>& records);

  /// Appends the records of the feeds that each service's index lists, but for those whose extent misses every
  /// covered cell of `coverage`. The services of one call share one portal sign-on and one server sign-on. Throws
  /// `kFeedInfoDownloadFailed` for an index that cannot be had, and `kCanceled`.
  static void MakeServiceFeedRecords(const std::vector<TrafficServiceConfig>& services,
                                     std::optional<CoverageRaster>& coverage, const CancellationToken& cancellation,
                                     std::vector<FeedRecord>& records);

  /// Points `source` at one file of a service: under its URL, in its folder, or through its sign-on, which is made
  /// on first need and then shared.
  static void SetServiceSource(std::optional<PortalSignOn>& portal, std::optional<LqsSignOn>& server,
                               const TrafficServiceConfig& service, std::wstring_view file_name, DataSource& source);

  /// The network's OpenLR cache table: 0x80040351 when it has none, E_UNEXPECTED for a null network. Never throws.
  static HRESULT OpenOpenLrCacheTable(const NetworkDataset* network, Ref<Table>& table);

 private:
  static std::vector<TdsFeedInfo> GetTdsFeedInfos(const TrafficServiceConfig& service,
                                                  const CancellationToken& cancellation, std::chrono::seconds timeout,
                                                  std::optional<PortalSignOn>& portal,
                                                  std::optional<LqsSignOn>& server);
};

}  // namespace kovu::openlr
