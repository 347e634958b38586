/*
 * Finds and loads the traffic configuration, reads a network's own settings, and turns the feeds
 * and services the two select into feed records that say where each kind of data is fetched. Feeds
 * from the file become records directly; a service is first asked for its feed index, and each
 * listed feed that passes the coverage test becomes a record. Sign-ons for a portal or server are
 * made on first need and handed on by reference, so the index and the data files share them. The
 * functions that answer an HRESULT catch standard exceptions, while those that build records let
 * them through.
 */
#include "travexor/traffic/openlr/config/traffic_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/http/http_client.h"
#include "platform/network/network_dataset.h"
#include "travexor/traffic/openlr/cache/openlr_cache.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/openlr_log.h"
#include "travexor/traffic/openlr/decode/network_coverage.h"
#include "travexor/traffic/openlr/download/downloader.h"
#include "travexor/traffic/openlr/feeds/decode_runner.h"
#include "travexor/traffic/openlr/feeds/feed_sign_on.h"
#include "travexor/traffic/openlr/feeds/incidents.h"
#include "travexor/traffic/openlr/feeds/tds_files.h"

namespace kovu::openlr {
namespace {

constexpr wchar_t kNetworkDatasetSettings[] = L"Software\\KOVU\\Loomstore\\NetworkDataset";
constexpr wchar_t kFeedIndexFile[] = L"feed_info.tds";
// Given to each service's index download separately, so several services can together take longer.
constexpr std::chrono::seconds kFeedIndexTimeout{300};
/// What a JSON parse error of the network's settings answers.
constexpr HRESULT kSettingsNoJson = static_cast<HRESULT>(0x80042259);
/// What a network without a cache table answers.
constexpr HRESULT kNoCacheTable = static_cast<HRESULT>(0x80040351);

/// Whether something is at `path`; a failure to look other than "not found" throws the file system's error.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // An absent file is an ordinary answer. `MakeFeedRecords` relies on this when it asks about the
  // empty path of a kind that was not given.
  if (error && error != std::errc::no_such_file_or_directory) {
    throw std::filesystem::filesystem_error("status", path, error);
  }
  return std::filesystem::exists(status);
}

/// `where` is a service's address, named without its user part and the values of its query as the downloads name it,
/// or a folder's file, named as it is.
void LogMissingFeedIndex(std::wstring_view where) {
  const OpenLrLog log = LogOpenLr(LogLevel::kWarning);
  // Leaves before the address is masked and the text built, work that a disabled log would waste.
  if (!log.enabled()) return;
  const bool is_url = where.find(L"://") != std::wstring_view::npos;
  log.Write(std::wstring(L"URL or local traffic file is missed: ") +
            (is_url ? FromUtf8(http::MaskUserInfo(http::MaskQuery(ToUtf8(where)))) : std::wstring(where)));
}

/// The names that the settings map, all of which the network must have, spelt as it spells them.
bool NetworkHasMappedAttributes(const NetworkDataset& network, const NetworkTrafficConfig& settings) {
  // A mapping that the settings leave out stays an empty name and is looked up like the others, so
  // it does not count as fulfilled by being absent.
  const std::wstring_view wanted[] = {settings.fow, settings.frc, settings.traffic_allowed, settings.distance_cost};
  for (const std::wstring_view name : wanted) {
    const auto& attributes = network.schema().attributes;
    if (std::ranges::none_of(attributes, [&](const NetworkAttribute& each) { return each.name == name; })) return false;
  }
  return true;
}

}  // namespace

// The result follows the order of the configuration file, not that of the network's ids. With
// feeds A, B, C in the file and the ids C, A, C, it holds A and then C, each once. Ids without an
// entry in the file are passed over silently.
NetworkFeeds ChooseNetworkFeeds(const TrafficConfig& config, const NetworkTrafficConfig& settings) {
  NetworkFeeds chosen;
  for (const TrafficFeedConfig& feed : config.traffic_feeds) {
    if (std::ranges::find(settings.feed_ids, feed.id) != settings.feed_ids.end()) chosen.feeds.push_back(feed);
  }
  for (const TrafficServiceConfig& service : config.traffic_services) {
    if (service.id == settings.service_id) chosen.services.push_back(service);
  }
  return chosen;
}

std::filesystem::path TrafficManager::GetConfigPath() {
  // A variable that is set but empty gives an empty path, for which `LoadConfig` falls back to the
  // defaults.
  if (const char* chosen = std::getenv("TRAFFIC_MANAGER_CONFIG_PATH")) return std::filesystem::path(chosen);
  return ResourceFolder() / "TrafficManagerClientConfig.json";
}

TrafficConfig TrafficManager::LoadConfig(const std::filesystem::path& path) {
  std::error_code missing;
  // Tested here because `ReadTrafficManagerConfig` throws for an empty path or a missing file,
  // while here both mean the defaults. A file that exists but is malformed still throws.
  if (path.empty() || !std::filesystem::exists(path, missing)) {
    return TrafficConfig::Default(std::wstring(kActivePortalServiceId));
  }
  TrafficConfig config = ReadTrafficManagerConfig(path);
  // The portal's id is reserved: an entry of the file that uses it is dropped and replaced by one
  // without a source, which `SetServiceSource` and `GetTdsFeedInfos` take as the portal. This has
  // to follow the reading, whose validation refuses entries without a source.
  std::erase_if(config.traffic_services,
                [](const TrafficServiceConfig& service) { return service.id == kActivePortalServiceId; });
  config.traffic_services.push_back({.id = std::wstring(kActivePortalServiceId)});
  // The path in the file takes precedence over the registry value. When neither is given, the
  // member stays empty.
  if (config.traffic_cache_path.empty()) {
    const std::wstring chosen = GetRegString(kNetworkDatasetSettings, L"OpenlrTrafficCachePath");
    if (!chosen.empty()) config.traffic_cache_path = ToPath(chosen);
  }
  return config;
}

std::wstring TrafficManager::GetNetworkCatalogPath(const NetworkDataset* network) {
  return network ? network->CatalogPath() : std::wstring();
}

HRESULT TrafficManager::GetNetworkTrafficConfig(const NetworkDataset* network,
                                                std::optional<NetworkTrafficConfig>& config) {
  // Emptied first, so a failure never leaves old settings behind. S_OK alone does not mean that
  // there are settings: a network without any, or with unusable ones, answers S_OK with an empty
  // `config`, so callers must test both.
  config.reset();
  if (!network) return E_UNEXPECTED;
  try {
    const std::wstring& text = network->schema().live_feed_settings;
    if (text.empty()) return S_OK;
    NetworkTrafficConfig settings = ParseNetworkTrafficConfig(ToUtf8(text));
    // Has to come before the test for service and feeds together: a service id with "feedIds":
    // [""] counts as a service alone and is accepted.
    std::erase_if(settings.feed_ids, [](const std::wstring& id) { return id.empty(); });
    if (!NetworkHasMappedAttributes(*network, settings)) return S_OK;
    // A network takes its traffic from one service or from feeds, never from both.
    if (!settings.service_id.empty() && !settings.feed_ids.empty()) return S_OK;
    config = std::move(settings);
    return S_OK;
  } catch (const nlohmann::json::parse_error&) {
    // Must stand before the handler for `std::exception`, its base class, which would otherwise
    // take it. Type errors of the JSON library go to that second handler and answer E_UNEXPECTED.
    return kSettingsNoJson;
  } catch (const std::exception& error) {
    if (const OpenLrLog log = LogOpenLr(LogLevel::kWarning); log.enabled()) {
      log.Write(L"Failed to get OpenLR traffic configuration for network dataset: " + FromUtf8(error.what()));
    }
    return E_UNEXPECTED;
  }
}

void TrafficManager::MakeFeedRecords(const std::vector<TrafficFeedConfig>& feeds, std::vector<FeedRecord>& records) {
  for (const TrafficFeedConfig& feed : feeds) {
    // Appends to what the caller already has. Each feed gets a record, even one that ends up with
    // no runner. The reference stays valid because nothing else is appended during the round.
    FeedRecord& record = records.emplace_back(FeedRecord{.name = feed.id});
    for (const auto& [kind, url] : feed.urls) {
      if (url.empty()) continue;
      // No runner may come back for a type; the kind is then left out here, and the loop over the
      // paths can still fill it.
      if (std::shared_ptr<DecodeRunner> runner = MakeDecodeRunner(feed.type)) {
        runner->url = url;
        runner->certificate_path = feed.cert_path;
        record.runners[kind] = std::move(runner);
      }
    }
    for (const auto& [kind, path] : feed.paths) {
      // A kind already served by a URL keeps that runner. A local path where nothing exists is
      // skipped without an error.
      if (record.runners.contains(kind) || !Exists(path)) continue;
      if (std::shared_ptr<DecodeRunner> runner = MakeDecodeRunner(feed.type)) {
        runner->local_path = PathText(path);
        record.runners[kind] = std::move(runner);
      }
    }
    if (!feed.incidents_url.empty()) {
      record.incidents = MakeIncidents(feed.type);
      if (record.incidents) {
        record.incidents->url = feed.incidents_url;
        record.incidents->certificate_path = feed.cert_path;
      }
    } else if (!feed.incidents_path.empty() && Exists(feed.incidents_path)) {
      // Reached only without an incidents URL, so the address wins over the path here as well.
      record.incidents = MakeIncidents(feed.type);
      if (record.incidents) record.incidents->local_path = PathText(feed.incidents_path);
    }
  }
}

void TrafficManager::MakeServiceFeedRecords(const std::vector<TrafficServiceConfig>& services,
                                            std::optional<CoverageRaster>& coverage,
                                            const CancellationToken& cancellation, std::vector<FeedRecord>& records) {
  // Declared outside the loop so that a sign-on made for fetching an index is used again by
  // `SetServiceSource` for the data files.
  std::optional<PortalSignOn> portal;
  std::optional<LqsSignOn> server;
  for (const TrafficServiceConfig& service : services) {
    std::vector<TdsFeedInfo> infos = GetTdsFeedInfos(service, cancellation, kFeedIndexTimeout, portal, server);
    // Stops before any records are made for this service; those of earlier services are already in
    // `records`.
    ThrowIfCanceled(cancellation);
    // Without a coverage raster no feed is filtered out. With one, a feed stays only when the
    // answer for its bounding box is `kCovered`; any other answer drops it.
    if (coverage) {
      std::erase_if(infos, [&](const TdsFeedInfo& info) {
        return coverage->Test(info.x_min, info.y_min, info.x_max, info.y_max) != CoverageRaster::Answer::kCovered;
      });
    }
    for (const TdsFeedInfo& info : infos) {
      FeedRecord& record = records.emplace_back(FeedRecord{.name = info.feed_id});
      const FeedHeader header = info.Header();
      const auto speeds_of = [&](const std::wstring& file_name, DataKind kind) {
        // The index may lack a file for a kind, and the record then has no runner for it.
        if (file_name.empty()) return;
        auto runner = std::make_shared<DecodeRunnerTds>();
        SetServiceSource(portal, server, service, file_name, *runner);
        runner->feed_header = header;
        record.runners[kind] = std::move(runner);
      };
      speeds_of(info.file_name_ff, DataKind::kFreeFlow);
      speeds_of(info.file_name_nff, DataKind::kNonFreeFlow);
      if (!info.file_name_road_closures.empty()) {
        auto closures = std::make_shared<IncidentsTds>();
        SetServiceSource(portal, server, service, info.file_name_road_closures, *closures);
        record.incidents = std::move(closures);
      }
    }
  }
}

void TrafficManager::SetServiceSource(std::optional<PortalSignOn>& portal, std::optional<LqsSignOn>& server,
                                      const TrafficServiceConfig& service, std::wstring_view file_name,
                                      DataSource& source) {
  // The order of the tests, address, folder, connection file, portal, is the same as in
  // `GetTdsFeedInfos`. The two must stay alike, or the data files would be sought in another place
  // than the index that names them.
  if (!service.url.empty()) {
    source.url = service.url;
    source.certificate_path = service.cert_path;
    source.file_name = file_name;
  } else if (!service.path.empty()) {
    // Joined as text, as the service's own files name one another.
    source.local_path = service.path + L"/" + std::wstring(file_name);
  } else if (!service.lqs_path.empty()) {
    // Does nothing when the index was fetched through this sign-on already.
    if (!server) server = LqsSignOn::Create(service.lqs_path, service.lqs_service_name, service.lqs_service_task_name);
    source.server_sign_on = server;
    source.file_name = file_name;
  } else {
    // Reached by a service without any source, such as the entry that `LoadConfig` adds.
    if (!portal) portal = PortalSignOn::Create();
    source.portal_sign_on = portal;
    source.file_name = file_name;
  }
}

std::vector<TdsFeedInfo> TrafficManager::GetTdsFeedInfos(const TrafficServiceConfig& service,
                                                         const CancellationToken& cancellation,
                                                         std::chrono::seconds timeout,
                                                         std::optional<PortalSignOn>& portal,
                                                         std::optional<LqsSignOn>& server) {
  std::vector<TdsFeedInfo> infos;
  const ParseFunction parse = [&](std::istream& content) -> long {
    TdsFileFeedInfo index;
    // Entries reach `infos` only after the whole index was read successfully.
    if (!index.Read(content)) return E_UNEXPECTED;
    index.GetFeedEntries(infos);
    return S_OK;
  };
  std::wstring where;
  long status = E_FAIL;
  // A "/" goes between even when the address ends with one, as the services expect.
  if (!service.url.empty()) {
    where = service.url + L"/" + kFeedIndexFile;
    status = Downloader::DownloadFile(where, service.cert_path, {}, cancellation, timeout, parse);
  } else if (!service.path.empty()) {
    where = PathText(ToPath(service.path) / kFeedIndexFile);
    status = ParseLocalTrafficFile(where, parse);
  } else if (!service.lqs_path.empty()) {
    if (!server) server = LqsSignOn::Create(service.lqs_path, service.lqs_service_name, service.lqs_service_task_name);
    where = server->feed_url + L"/" + kFeedIndexFile;
    status = Downloader::DownloadFile(where, {}, server->GetToken(), cancellation, timeout, parse);
  } else {
    if (!portal) portal = PortalSignOn::Create();
    where = portal->feed_url + L"/" + kFeedIndexFile;
    status = Downloader::DownloadFile(where, {}, portal->GetToken(), cancellation, timeout, parse);
  }
  // Anything but S_OK counts as failure, other success codes included. The exception carries no
  // address, so the log is the one place that names it. `MakeServiceFeedRecords` does not catch
  // it, so one unreachable index also ends the work on the services after it.
  if (status != S_OK) {
    LogMissingFeedIndex(where);
    throw Exception(ErrorCode::kFeedInfoDownloadFailed);
  }
  return infos;
}

HRESULT TrafficManager::OpenOpenLrCacheTable(const NetworkDataset* network, Ref<Table>& table) {
  // Cleared first, so the caller holds a table only together with S_OK. A missing cache has its
  // own code, distinct from the E_UNEXPECTED for a null network or a lookup that threw.
  table = nullptr;
  if (!network) return E_UNEXPECTED;
  try {
    table = HasOpenLrCache(*network);
    return table ? S_OK : kNoCacheTable;
  } catch (const std::exception&) {
    return E_UNEXPECTED;
  }
}

}  // namespace kovu::openlr
