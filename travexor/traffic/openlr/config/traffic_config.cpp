/*
 * Reads traffic settings from JSON into plain structs by way of key tables, each pairing a JSON
 * name with the member it fills. `ReadKeys` walks a table, and the overload of `Read` for the
 * member's type converts the value or leaves the member alone when the key is absent or null.
 * Lists go through `ReadElement`, which comes back to `ReadKeys` for services and feeds. For the
 * manager's file, validation follows once everything is read, and the certificate path is then
 * copied into the entries.
 */
#include "travexor/traffic/openlr/config/traffic_config.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/download/downloader.h"

namespace kovu::openlr {
namespace {

using Json = nlohmann::json;

// Used by `Default` alone. A file that leaves these keys out keeps both optionals empty rather
// than getting these values.
constexpr std::chrono::seconds kDefaultCleanup{604800};
constexpr std::chrono::seconds kDefaultSchedule{180};

// Raises the same exception type as the library's own `get`, so a caller handles one kind of error
// for wrongly typed values.
[[noreturn]] void ThrowTypeError(const Json& value, std::string_view expected) {
  throw Json::type_error::create(302, "type must be " + std::string(expected) + ", but is " + value.type_name(),
                                 &value);
}

/// The value of `key` when the object has it and it is not null.
const Json* Find(const Json& object, const char* key) {
  // A null result makes the `Read` overloads leave the member as it was, which is how defaults
  // survive. The pointer refers into `object` and is valid only as long as that is neither changed
  // nor destroyed.
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// `get` throws the library's type error for anything but a string, so "name": 5 is refused and not
// converted.
std::wstring Text(const Json& value) { return FromUtf8(value.get<std::string>()); }

void Read(const Json& object, const char* key, std::wstring& member) {
  if (const Json* value = Find(object, key)) member = Text(*value);
}

void Read(const Json& object, const char* key, std::filesystem::path& member) {
  if (const Json* value = Find(object, key)) member = ToPath(Text(*value));
}

int64_t Number(const Json& value) {
  // Holds for signed and unsigned integers alike. Integers are taken directly because a detour
  // through double would lose digits above 2^53.
  if (value.is_number_integer()) return value.get<int64_t>();
  // For example, 90.9 seconds become 90.
  if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());  // truncated toward zero
  ThrowTypeError(value, "number");
}

void Read(const Json& object, const char* key, std::optional<std::chrono::seconds>& member) {
  if (const Json* value = Find(object, key)) member = std::chrono::seconds(Number(*value));
}

/// A count or level: a number, or a boolean as 0 or 1.
int32_t Count(const Json& value) {
  // Tested first because `Number` refuses booleans. "tdsAddSyntheticSlices": true therefore reads
  // as 1, while true for a key in seconds is a type error.
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return static_cast<int32_t>(Number(value));
}

void Read(const Json& object, const char* key, uint32_t& member) {
  if (const Json* value = Find(object, key)) member = static_cast<uint32_t>(Count(*value));
}

void Read(const Json& object, const char* key, std::optional<int32_t>& member) {
  if (const Json* value = Find(object, key)) member = Count(*value);
}

// This overload and the list template below must be declared before `ReadKey`. The call there
// depends on template types, and argument-dependent lookup would not find functions of this
// unnamed namespace for a `FeedType` or a `std::vector`.
void Read(const Json& object, const char* key, FeedType& member);

template <class Element>
void Read(const Json& object, const char* key, std::vector<Element>& list);

/// A key of a JSON object and the member it fills.
template <class Record, class Member>
struct Key {
  const char* name;
  Member Record::*member;
};

// Lets the tables omit the types: `Key{"id", &Service::id}` becomes `Key<TrafficServiceConfig,
// std::wstring>`, and the member type then selects the `Read` overload.
template <class Record, class Member>
Key(const char*, Member Record::*) -> Key<Record, Member>;

/// A key that fills the entry of one data kind in a map member.
template <class Record, class Value>
struct KindKey {
  const char* name;
  std::map<DataKind, Value> Record::*member;
  DataKind kind;
};
template <class Record, class Value>
KindKey(const char*, std::map<DataKind, Value> Record::*, DataKind) -> KindKey<Record, Value>;

/// Reads the keys in their order; an object that is no JSON object reads none.
template <class Record, class Keys>
void ReadKeys(const Json& object, Record& record, const Keys& keys) {
  // The comma fold runs from left to right, so the first wrongly typed key in table order is the
  // one reported. `ReadKey` is declared further down and still found, because its key argument
  // belongs to this same namespace.
  std::apply([&](const auto&... key) { (ReadKey(object, record, key), ...); }, keys);
}

template <class Record, class Member>
void ReadKey(const Json& object, Record& record, const Key<Record, Member>& key) {
  Read(object, key.name, record.*key.member);
}

template <class Record, class Value>
void ReadKey(const Json& object, Record& record, const KindKey<Record, Value>& key) {
  // The index operator creates the entry for the kind even when the JSON lacks the key.
  Read(object, key.name, (record.*key.member)[key.kind]);
}

using Service = TrafficServiceConfig;
using Feed = TrafficFeedConfig;

// A new setting needs a member and a line here. Names in the JSON that no table lists are ignored
// without an error.
constexpr std::tuple kServiceKeys{
    Key{"id", &Service::id},
    Key{"name", &Service::name},
    Key{"url", &Service::url},
    Key{"lqsPath", &Service::lqs_path},
    Key{"lqsServiceName", &Service::lqs_service_name},
    Key{"lqsServiceTaskName", &Service::lqs_service_task_name},
    Key{"path", &Service::path},
};

constexpr std::tuple kFeedKeys{
    Key{"id", &Feed::id},
    Key{"name", &Feed::name},
    KindKey{"ffUrl", &Feed::urls, DataKind::kFreeFlow},
    KindKey{"nffUrl", &Feed::urls, DataKind::kNonFreeFlow},
    Key{"incidentsUrl", &Feed::incidents_url},
    Key{"type", &Feed::type},
    Key{"s3BucketName", &Feed::s3_bucket_name},
    Key{"s3Region", &Feed::s3_region},
    Key{"s3Prefix", &Feed::s3_prefix},
    KindKey{"ffPath", &Feed::paths, DataKind::kFreeFlow},
    KindKey{"nffPath", &Feed::paths, DataKind::kNonFreeFlow},
    Key{"incidentsPath", &Feed::incidents_path},
    Key{"tdsPath", &Feed::tds_path},
};

constexpr std::tuple kConfigKeys{
    Key{"trafficServices", &TrafficConfig::traffic_services},
    Key{"trafficFeeds", &TrafficConfig::traffic_feeds},
    Key{"certPath", &TrafficConfig::cert_path},
    Key{"cacheCleanupScheduleSeconds", &TrafficConfig::cache_cleanup_schedule},
    Key{"tdsCreatingThreadCount", &TrafficConfig::tds_creating_thread_count},
    Key{"tdsCompressionLevel", &TrafficConfig::tds_compression_level},
    Key{"tdsAddSyntheticSlices", &TrafficConfig::tds_add_synthetic_slices},
    Key{"trafficHistorySeconds", &TrafficConfig::traffic_history},
    Key{"cronScheduleSeconds", &TrafficConfig::cron_schedule},
    Key{"trafficCachePath", &TrafficConfig::traffic_cache_path},
    Key{"networkDatasetPaths", &TrafficConfig::network_dataset_paths},
    Key{"logLevel", &TrafficConfig::log_level},
    Key{"logPath", &TrafficConfig::log_path},
};

constexpr std::tuple kNetworkKeys{
    Key{"serviceId", &NetworkTrafficConfig::service_id},
    Key{"feedIds", &NetworkTrafficConfig::feed_ids},
};

constexpr std::tuple kAttributeMappingKeys{
    Key{"frc", &NetworkTrafficConfig::frc},
    Key{"fow", &NetworkTrafficConfig::fow},
    Key{"trafficAllowed", &NetworkTrafficConfig::traffic_allowed},
    Key{"distanceCost", &NetworkTrafficConfig::distance_cost},
};

/// The feed types by their JSON forms, compared as JSON values in this order; null is read as absent.
void Read(const Json& object, const char* key, FeedType& member) {
  static const std::pair<Json, FeedType> kForms[] = {
      {Json("Kovu"), FeedType::kOwn},
      {Json("TomTom"), FeedType::kTomTom},
      {Json("HERE"), FeedType::kHere},
  };
  const Json* value = Find(object, key);
  if (!value) return;
  // Set before the comparison, so a value that matches no form ends as `kOwn`. "tomtom" differs in
  // case from "TomTom", becomes `kOwn`, and is then refused by `ValidateTrafficFeed`.
  member = FeedType::kOwn;
  for (const auto& [form, type] : kForms)
    if (form == *value) member = type;
}

void ReadElement(const Json& json, std::wstring& text) { text = Text(json); }
void ReadElement(const Json& json, std::filesystem::path& path) { path = ToPath(Text(json)); }
void ReadElement(const Json& json, Service& service) { ReadKeys(json, service, kServiceKeys); }
void ReadElement(const Json& json, Feed& feed) {
  // Both kinds are entered up front, so code that walks the maps meets an empty value rather than
  // an absent entry.
  feed.urls = {{DataKind::kFreeFlow, {}}, {DataKind::kNonFreeFlow, {}}};
  feed.paths = {{DataKind::kFreeFlow, {}}, {DataKind::kNonFreeFlow, {}}};
  ReadKeys(json, feed, kFeedKeys);
}

template <class Element>
void Read(const Json& object, const char* key, std::vector<Element>& list) {
  const Json* value = Find(object, key);
  if (!value) return;
  if (!value->is_array()) ThrowTypeError(*value, "array");
  // Appends to the list and fills the new element in place. A service or feed element that is no
  // object, such as null, stays at its defaults and fails validation later for its empty id; a
  // null in a list of texts is a type error at once.
  for (const Json& element : *value) ReadElement(element, list.emplace_back());
}

std::wstring ValidateService(const TrafficServiceConfig& service) {
  if (service.id.empty() || service.name.empty()) return L"ID or name is missed.";
  // Adds the three conditions as 0 or 1. Only a sum of 1 passes, so a service with no source is
  // refused with the same message as one with two.
  const int sources = !service.url.empty() + !service.path.empty() + !service.lqs_path.empty();
  if (sources != 1) return L"Url and local path are specified simultaneously.";
  const bool names_given = !service.lqs_service_name.empty() && !service.lqs_service_task_name.empty();
  const bool names_absent = service.lqs_service_name.empty() && service.lqs_service_task_name.empty();
  // With a connection file both names are required, without one both must be absent. Giving just
  // one of the two names fails in either case.
  if (!service.lqs_path.empty() ? !names_given : !names_absent) return L"LQS file configuration is invalid.";
  return {};
}

/// "[id : message]" for each failing entry, joined by ",".
template <class Entry, class Validate>
std::wstring FailureList(const std::vector<Entry>& entries, Validate validate) {
  // Two entries, one with the id "a" and no name and one without an id, give "[a : ID or name is
  // missed.],[ID or name is missed.]". An empty list means that the entries passed.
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

// The standard library may answer 0 here when it cannot tell the number of threads.
TrafficConfig::TrafficConfig() : tds_creating_thread_count(std::thread::hardware_concurrency()) {}

TrafficConfig TrafficConfig::Default(std::wstring service_id) {
  TrafficConfig config;
  // Not passed through `ValidateService`, which would refuse an entry without name and source.
  config.traffic_services.push_back({.id = std::move(service_id)});
  config.cache_cleanup_schedule = kDefaultCleanup;
  config.cron_schedule = kDefaultSchedule;
  return config;
}

bool ReadJsonFile(const std::filesystem::path& path, Json& json) {
  std::error_code error;
  // The overload with an error code does not throw, so a path that cannot be examined counts as
  // absent.
  if (!std::filesystem::exists(path, error)) return false;
  try {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return false;
    // Assigned only after parsing succeeded; on failure the caller's `json` keeps its former
    // value.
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
  ReadKeys(root, config, kConfigKeys);
  // Handled apart from the key table because it sets state in the downloader and has no member in
  // `TrafficConfig`. It takes effect before the entries are checked, so it holds even when the
  // file is then refused.
  if (const Json* gzip = Find(root, "acceptGZipEncoding")) {
    if (!gzip->is_boolean()) ThrowTypeError(*gzip, "boolean");
    SetAcceptGzipEncoding(gzip->get<bool>());
  }

  // When services and feeds both have bad entries, only the services are reported, as the throw
  // comes before the feeds are looked at.
  if (std::wstring failures = FailureList(config.traffic_services, ValidateService); !failures.empty())
    throw Exception(ErrorCode::kConfigServicesInvalid, {}, std::move(failures));
  if (std::wstring failures = FailureList(config.traffic_feeds, ValidateTrafficFeed); !failures.empty())
    throw Exception(ErrorCode::kConfigFeedsInvalid, {}, std::move(failures));

  // Entries have no certificate key of their own. The copy lets later code work from a single
  // service or feed without the whole configuration.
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
  // The other two types can be read from JSON but are refused here, whatever else the feed holds.
  if (feed.type != FeedType::kTomTom) return L"Traffic feed's \"type\" is invalid.";
  if (feed.id.empty() || feed.name.empty()) return L"ID or name is missed.";
  // Equal answers mean that both sources or neither are given, and both cases fail. A feed with
  // "ffUrl" alone gives true and false and passes; the same rule below makes the second kind
  // mandatory too.
  if (given(feed.urls, DataKind::kFreeFlow) == given(feed.paths, DataKind::kFreeFlow))
    return L"FF configuration is invalid.";
  if (given(feed.urls, DataKind::kNonFreeFlow) == given(feed.paths, DataKind::kNonFreeFlow))
    return L"NFF configuration is invalid.";
  // Unlike the speeds, incidents are optional: giving neither source passes, only giving both
  // fails.
  if (!feed.incidents_url.empty() && !feed.incidents_path.empty()) return L"Incidents configuration is invalid.";
  // A bucket name without a region, or the reverse, does not conflict with the local folder.
  if (!feed.s3_bucket_name.empty() && !feed.s3_region.empty() && !feed.tds_path.empty())
    return L"S3 bucket and local path are specified simultaneously.";
  if (!feed.tds_path.empty()) {
    const std::filesystem::file_status status =
        std::filesystem::status(ToPath(feed.tds_path));  // throws but for "not found"
    // A folder that does not exist yet is accepted; only something else in its place, such as a
    // plain file, is refused.
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
      return L"\"tds_path=" + feed.tds_path + L"\" is invalid.";
  }
  return {};
}

NetworkTrafficConfig ParseNetworkTrafficConfig(std::string_view text) {
  const Json root = Json::parse(text);
  NetworkTrafficConfig config;
  ReadKeys(root, config, kNetworkKeys);
  // The mapping is a nested object but fills the same record. In
  // {"serviceId":"A","attributeMapping":{"frc":"X"}} the first table sets `service_id` to "A" and
  // the second sets `frc` to "X", while the other members stay empty.
  if (const Json* mapping = Find(root, "attributeMapping")) ReadKeys(*mapping, config, kAttributeMappingKeys);
  return config;
}

}  // namespace kovu::openlr
