#include "travexor/traffic/openlr/config/traffic_config.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/com/utf8.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/download/downloader.h"

namespace kovu::openlr {
namespace {

using Json = nlohmann::json;

constexpr std::chrono::seconds kDefaultCleanup{604800};
constexpr std::chrono::seconds kDefaultSchedule{180};

[[noreturn]] void ThrowTypeError(const Json& value, std::string_view expected) {
  throw Json::type_error::create(302, "type must be " + std::string(expected) + ", but is " + value.type_name(),
                                 &value);
}

/// The value of `key` when the object has it and it is not null.
const Json* Find(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::wstring Text(const Json& value) { return FromUtf8(value.get<std::string>()); }

void Read(const Json& object, const char* key, std::wstring& member) {
  if (const Json* value = Find(object, key)) member = Text(*value);
}

void Read(const Json& object, const char* key, std::filesystem::path& member) {
  if (const Json* value = Find(object, key)) member = Text(*value);
}

int64_t Number(const Json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());  // truncated toward zero
  ThrowTypeError(value, "number");
}

void Read(const Json& object, const char* key, std::optional<std::chrono::seconds>& member) {
  if (const Json* value = Find(object, key)) member = std::chrono::seconds(Number(*value));
}

/// A count or level: a number, or a boolean as 0 or 1.
int32_t Count(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return static_cast<int32_t>(Number(value));
}

void Read(const Json& object, const char* key, uint32_t& member) {
  if (const Json* value = Find(object, key)) member = static_cast<uint32_t>(Count(*value));
}

void Read(const Json& object, const char* key, std::optional<int32_t>& member) {
  if (const Json* value = Find(object, key)) member = Count(*value);
}

template <class Element, class ReadElement>
void ReadList(const Json& object, const char* key, std::vector<Element>& list, ReadElement read_element) {
  const Json* value = Find(object, key);
  if (!value) return;
  if (!value->is_array()) ThrowTypeError(*value, "array");
  for (const Json& element : *value) list.push_back(read_element(element));
}

TrafficServiceConfig ReadService(const Json& json) {
  TrafficServiceConfig service;
  Read(json, "id", service.id);
  Read(json, "name", service.name);
  Read(json, "url", service.url);
  Read(json, "lqsPath", service.lqs_path);
  Read(json, "lqsServiceName", service.lqs_service_name);
  Read(json, "lqsServiceTaskName", service.lqs_service_task_name);
  Read(json, "path", service.path);
  return service;
}

/// The feed types by their JSON forms, compared as JSON values in this order.
FeedType ReadFeedType(const Json* value) {
  static const std::pair<Json, FeedType> kForms[] = {
      {Json(nullptr), FeedType::kOwn},
      {Json("Kovu"), FeedType::kOwn},
      {Json("TomTom"), FeedType::kTomTom},
      {Json("HERE"), FeedType::kHere},
  };
  const Json& form = value ? *value : kForms[0].first;
  for (const auto& [json, type] : kForms)
    if (json == form) return type;
  return FeedType::kOwn;
}

TrafficFeedConfig ReadFeed(const Json& json) {
  TrafficFeedConfig feed;
  Read(json, "id", feed.id);
  Read(json, "name", feed.name);
  Read(json, "ffUrl", feed.urls[DataKind::kFreeFlow]);
  Read(json, "nffUrl", feed.urls[DataKind::kNonFreeFlow]);
  Read(json, "incidentsUrl", feed.incidents_url);
  feed.type = ReadFeedType(Find(json, "type"));
  Read(json, "s3BucketName", feed.s3_bucket_name);
  Read(json, "s3Region", feed.s3_region);
  Read(json, "s3Prefix", feed.s3_prefix);
  Read(json, "ffPath", feed.paths[DataKind::kFreeFlow]);
  Read(json, "nffPath", feed.paths[DataKind::kNonFreeFlow]);
  Read(json, "incidentsPath", feed.incidents_path);
  Read(json, "tdsPath", feed.tds_path);
  return feed;
}

std::wstring ValidateService(const TrafficServiceConfig& service) {
  if (service.id.empty() || service.name.empty()) return L"ID or name is missed.";
  const int sources = !service.url.empty() + !service.path.empty() + !service.lqs_path.empty();
  if (sources != 1) return L"Url and local path are specified simultaneously.";
  const bool names_given = !service.lqs_service_name.empty() && !service.lqs_service_task_name.empty();
  const bool names_absent = service.lqs_service_name.empty() && service.lqs_service_task_name.empty();
  if (!service.lqs_path.empty() ? !names_given : !names_absent) return L"LQS file configuration is invalid.";
  return {};
}

/// "[id : message]" for each failing entry, joined by ",".
template <class Entry, class Validate>
std::wstring FailureList(const std::vector<Entry>& entries, Validate validate) {
  std::wstring list;
  for (const Entry& entry : entries) {
    const std::wstring message = validate(entry);
    if (message.empty()) continue;
    if (!list.empty()) list += L',';
    list += L'[';
    if (!entry.id.empty()) list += entry.id + L" : ";
    list += message + L']';
  }
  return list;
}

}  // namespace

TrafficConfig::TrafficConfig() : tds_creating_thread_count(std::thread::hardware_concurrency()) {}

TrafficConfig TrafficConfig::Default(std::wstring service_id) {
  TrafficConfig config;
  config.traffic_services.push_back({.id = std::move(service_id)});
  config.cache_cleanup_schedule = kDefaultCleanup;
  config.cron_schedule = kDefaultSchedule;
  return config;
}

bool ReadJsonFile(const std::filesystem::path& path, Json& json) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return false;
  try {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return false;
    json = Json::parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TrafficConfig ReadTrafficManagerConfig(const std::filesystem::path& path) {
  if (path.empty()) throw Exception(ErrorCode::kConfigPathInvalid);
  Json root;
  if (!ReadJsonFile(path, root)) throw Exception(ErrorCode::kConfigFileInvalid);

  TrafficConfig config;
  ReadList(root, "trafficServices", config.traffic_services, ReadService);
  ReadList(root, "trafficFeeds", config.traffic_feeds, ReadFeed);
  Read(root, "certPath", config.cert_path);
  Read(root, "cacheCleanupScheduleSeconds", config.cache_cleanup_schedule);
  Read(root, "tdsCreatingThreadCount", config.tds_creating_thread_count);
  Read(root, "tdsCompressionLevel", config.tds_compression_level);
  Read(root, "tdsAddSyntheticSlices", config.tds_add_synthetic_slices);
  Read(root, "trafficHistorySeconds", config.traffic_history);
  Read(root, "cronScheduleSeconds", config.cron_schedule);
  Read(root, "trafficCachePath", config.traffic_cache_path);
  ReadList(root, "networkDatasetPaths", config.network_dataset_paths,
           [](const Json& element) { return std::filesystem::path(Text(element)); });
  Read(root, "logLevel", config.log_level);
  Read(root, "logPath", config.log_path);
  if (const Json* gzip = Find(root, "acceptGZipEncoding")) {
    if (!gzip->is_boolean()) ThrowTypeError(*gzip, "boolean");
    SetAcceptGzipEncoding(gzip->get<bool>());
  }

  if (std::wstring failures = FailureList(config.traffic_services, ValidateService); !failures.empty())
    throw Exception(ErrorCode::kConfigServicesInvalid, {}, std::move(failures));
  if (std::wstring failures = FailureList(config.traffic_feeds, ValidateTrafficFeed); !failures.empty())
    throw Exception(ErrorCode::kConfigFeedsInvalid, {}, std::move(failures));

  if (!config.cert_path.empty()) {
    for (TrafficServiceConfig& service : config.traffic_services) service.cert_path = config.cert_path;
    for (TrafficFeedConfig& feed : config.traffic_feeds) feed.cert_path = config.cert_path;
  }
  return config;
}

std::wstring ValidateTrafficFeed(const TrafficFeedConfig& feed) {
  const auto given = [](const auto& map, DataKind kind) {
    auto found = map.find(kind);
    return found != map.end() && !found->second.empty();
  };
  if (feed.type != FeedType::kTomTom) return L"Traffic feed's \"type\" is invalid.";
  if (feed.id.empty() || feed.name.empty()) return L"ID or name is missed.";
  if (given(feed.urls, DataKind::kFreeFlow) == given(feed.paths, DataKind::kFreeFlow))
    return L"FF configuration is invalid.";
  if (given(feed.urls, DataKind::kNonFreeFlow) == given(feed.paths, DataKind::kNonFreeFlow))
    return L"NFF configuration is invalid.";
  if (!feed.incidents_url.empty() && !feed.incidents_path.empty()) return L"Incidents configuration is invalid.";
  if (!feed.s3_bucket_name.empty() && !feed.s3_region.empty() && !feed.tds_path.empty())
    return L"S3 bucket and local path are specified simultaneously.";
  if (!feed.tds_path.empty()) {
    const std::filesystem::file_status status = std::filesystem::status(feed.tds_path);  // throws but for "not found"
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
      return L"\"tds_path=" + feed.tds_path + L"\" is invalid.";
  }
  return {};
}

NetworkTrafficConfig ParseNetworkTrafficConfig(std::string_view text) {
  const Json root = Json::parse(text);
  NetworkTrafficConfig config;
  Read(root, "serviceId", config.service_id);
  ReadList(root, "feedIds", config.feed_ids, Text);
  if (const Json* mapping = Find(root, "attributeMapping")) {
    Read(*mapping, "frc", config.frc);
    Read(*mapping, "fow", config.fow);
    Read(*mapping, "trafficAllowed", config.traffic_allowed);
    Read(*mapping, "distanceCost", config.distance_cost);
  }
  return config;
}

}  // namespace kovu::openlr
