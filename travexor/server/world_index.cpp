/*
 * Sends a request for a world layer to the region that holds its inputs, and reaches regions kept
 * on other servers. Load finds the index polygons in the map, resolves their fields and the layer
 * name formats, and has ReadIndexTable fill the maps of providers and remote layers that later
 * lookups share. SwizzleToRegion collects input geometries, lets FindRegion test them against the
 * polygons and writes the regional name back into the parameters. For a remote layer,
 * GetRemoteServer turns its map entry into a proxy, and the LoadCached methods look for a file
 * beside the index before they ask that proxy.
 */
#include "travexor/server/world_index.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ranges>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/map.h"
#include "platform/cartography/table_view.h"
#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/topology.h"
#include "platform/http/http_client.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/server/map_lookups.h"
#include "travexor/server/messages.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/server_proxy.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

constexpr std::wstring_view kConstructSource = L"RZServer.Construct";
constexpr std::wstring_view kLocateSource = L"RZServer.Locate";
// Entries about the index itself carry the first code and those about remote layers the second,
// whichever source name they are logged under.
constexpr int32_t kWorldIndexLogCode = 13025;
constexpr int32_t kRemoteLayerLogCode = 13036;

/// The REST resource of a remote layer, "networkLayers/{layer}" and then the operation if any, with the layer's name
/// percent-encoded: it may hold blanks, "#", "/" or letters beyond ASCII.
std::wstring RemoteLayerResource(std::wstring_view layer_name, std::wstring_view operation = {}) {
  // The name is encoded before the operation is added, so a slash inside it cannot split the path:
  // layer "A/B" with "locate" gives "networkLayers/A%2FB/locate".
  std::wstring resource = L"networkLayers/" + FromUtf8(http::PercentEncode(ToUtf8(layer_name)));
  if (!operation.empty()) resource += L"/" + std::wstring(operation);
  return resource;
}

/// A remote service's place in its server's addresses, "{folder}/{service}" or "{service}", with each part
/// percent-encoded: the index names the service as its server does, and a name may hold blanks, "#", "%" or letters
/// beyond ASCII.
std::wstring ServicePath(std::wstring_view service_name) {
  std::vector<std::wstring> parts;
  // Splitting comes before encoding, so the slash between folder and service stays a separator
  // while the other special characters are escaped.
  for (const auto part : std::views::split(service_name, L'/')) {
    parts.push_back(FromUtf8(http::PercentEncode(ToUtf8(std::wstring_view(part.begin(), part.end())))));
  }
  return Join(parts, L"/");
}

/// A layer's name as the start of a file name: as it stands, but for "/", which would lead into a folder, NUL, which
/// would end the name, and "%", so that no two names give one file; each of them is percent-encoded.
std::wstring CacheFileStem(std::wstring_view layer_name) {
  std::wstring stem;
  for (const wchar_t character : layer_name) {
    if (character == L'%' || character == L'/' || character == L'\0') {
      // "A/B" becomes "A%2FB", while a layer really named "A%2FB" becomes "A%252FB", so the two
      // keep separate files.
      stem += Format(L"%{:02X}", static_cast<unsigned>(character));
    } else {
      stem += character;
    }
  }
  return stem;
}

/// Whether a cache file is there. One that the folder cannot name, as where the encoding makes a name too long, is not:
/// such a file can be neither read nor made, and the remote server answers.
bool IsCacheFile(const std::filesystem::path& file) {
  // With an error code the check answers false on failure. The throwing overload would raise a
  // filesystem error, which the handlers for HrException in this code do not catch.
  std::error_code unnamed;
  return std::filesystem::is_regular_file(file, unnamed);
}

/// The service properties that name the index's fields and layers, with their defaults, by kind.
struct KindProperties {
  std::wstring_view service_field;
  std::wstring_view service_field_default;
  std::wstring_view layer_format;
  std::wstring_view layer_format_default;
};
// The position in the array is the kind's number. Kinds 4 and 5 are blank and kKindOrder leaves
// them out. The last format is a bare "%s", so by default a network dataset layer is named as its
// region.
constexpr std::array<KindProperties, WorldIndex::kKinds> kKindProperties = {{
    {L"WorldIndex_RZRouteServiceFieldName", L"RZRouteService", L"WorldIndex_RouteLayerFormat", L"Route_%s"},
    {L"WorldIndex_RZClosestFacilityServiceFieldName", L"RZClosestFacilityService",
     L"WorldIndex_ClosestFacilityLayerFormat", L"ClosestFacility_%s"},
    {L"WorldIndex_RZServiceAreaServiceFieldName", L"RZServiceAreaService", L"WorldIndex_ServiceAreaLayerFormat",
     L"ServiceArea_%s"},
    {L"WorldIndex_RZODCostMatrixServiceFieldName", L"RZOriginDestinationCostMatrixService",
     L"WorldIndex_ODCostMatrixLayerFormat", L"OriginDestinationCostMatrix_%s"},
    {},
    {},
    {L"WorldIndex_RZLocateServiceFieldName", L"RZLocateService", L"WorldIndex_NetworkDatasetLayerFormat", L"%s"},
}};
/// The order in which the kinds are visited.
constexpr size_t kKindOrder[] = {0, 1, 2, 3, 6};

std::wstring Property(IRZServerProperties& properties, std::wstring_view name, std::wstring_view fallback) {
  std::wstring value;
  // A property set to an empty string counts as not set, so the result is empty only if the
  // fallback is.
  properties.GetStringProperty(name, fallback, &value);
  return value.empty() ? std::wstring(fallback) : value;
}

std::wstring Formatted(std::wstring_view format, std::wstring_view region) {
  std::wstring name(format);
  // Only the first "%s" is filled in: "Route_%s" with "Europe" gives "Route_Europe". A format
  // without one gives the same name for every region.
  if (const size_t at = name.find(L"%s"); at != std::wstring::npos) name.replace(at, 2, region);
  return name;
}

/// The feature layers of the map, through its group layers, in the map's order.
void VisitFeatureLayers(carto::Map& map, const std::function<void(carto::TableView&)>& visit) {
  // A std::function, because the lambda has to call itself for the members of a group. Groups are
  // tested first, so they are descended into and not visited themselves.
  std::function<void(carto::Layer&)> walk = [&](carto::Layer& layer) {
    if (auto* group = dynamic_cast<carto::CompositeLayer*>(&layer)) {
      for (const Ref<carto::Layer>& member : group->Layers()) walk(*member);
    } else if (auto* view = dynamic_cast<carto::TableView*>(&layer)) {
      visit(*view);
    }
  };
  for (const std::wstring& name : map.LayerNames()) {
    if (const Ref<carto::Layer> layer = map.FindLayer(name)) walk(*layer);
  }
}

// Appends to what is already in the list. A table without rows adds nothing, but a row without a
// shape fails the whole request.
void AddShapes(Cursor& cursor, bool first_only, std::vector<Ref<Geometry>>& geometries) {
  while (const Ref<Row> row = cursor.Next()) {
    const Ref<Geometry> shape = row->Shape();
    if (!shape) throw HrException(E_UNEXPECTED);
    geometries.push_back(shape);
    if (first_only) return;
  }
}

}  // namespace

std::wstring OpenServerConnectionFile(const std::filesystem::path& path) {
  std::error_code unnamed;
  if (!std::filesystem::is_regular_file(path, unnamed)) throw HrException(E_UNEXPECTED);
  const Json connection = Json::ParseUtf8(ReadFile(path));
  const Json* url = connection.IsObject() ? connection.Find(L"url") : nullptr;
  // An empty url is refused like a missing one, since only a relative path could be built from it.
  if (!url || !url->IsString() || url->AsString().empty()) {
    throw HrException(E_INVALIDARG, Format(L"The connection file {} names no \"url\".", PathText(path)));
  }
  // GetRemoteServer appends "/services/" to this address, so trailing slashes are dropped to avoid
  // doubled ones: an address ending in "/root//" comes back ending in "/root".
  std::wstring address = url->AsString();
  while (address.ends_with(L'/')) address.pop_back();
  return address;
}

Ref<RZServerProxyBase> WorldIndex::GetRemoteServer(std::wstring_view layer_name, IRZServerHost* host) {
  // The lookup inserts a null entry for a new name. If a later step throws, that null stays, and
  // the next call for the name tries again.
  Ref<RZServerProxyBase>& cached = remote_servers_[std::wstring(layer_name)];
  if (cached) return cached;
  // This map ignores case, unlike the map of proxies, so "route_europe" and "Route_Europe" share
  // one index entry but get a proxy each.
  const auto entry = remote_layers_.find(std::wstring(layer_name));
  if (entry == remote_layers_.end()) throw HrException(E_UNEXPECTED);
  std::wstring server;
  try {
    server = OpenServerConnectionFile(ToPath(entry->second.connection_file));
  } catch (const HrException&) {
    // The failure is logged here, where the file's path is known, and then rethrown unchanged so
    // that the caller still gets the original error code.
    LogToHost(host, ServerLogLevel::kError, kConstructSource, kRemoteLayerLogCode,
              L"Error opening LQS File " + entry->second.connection_file);
    throw;
  }
  const auto proxy = Make<RZServerIP>();
  // The service name comes from the index row, and each of its parts is encoded on its own by
  // ServicePath.
  Check(proxy->put_ServiceUrl(server + L"/services/" + ServicePath(entry->second.service_name) + L"/RZServer"));
  LogToHost(host, ServerLogLevel::kFine, kConstructSource, kRemoteLayerLogCode,
            Format(L"Caching connection to remote layer [{}].", std::wstring(layer_name)));
  // Stored only once the address has been accepted, so a half-made proxy is never handed out
  // later.
  cached = proxy;
  return cached;
}

// Names come back as the index spells them, in the map's own order. The list is empty until
// ReadIndexTable has found a remote layer.
std::vector<std::wstring> WorldIndex::GetRemoteLayerNames(size_t kind) const {
  std::vector<std::wstring> names;
  for (const auto& [name, layer] : remote_layers_) {
    if (layer.kind == kind) names.push_back(name);
  }
  return names;
}

std::filesystem::path WorldIndex::CacheFile(std::wstring_view layer_name, std::wstring_view suffix) const {
  const auto entry = remote_layers_.find(std::wstring(layer_name));
  if (entry == remote_layers_.end()) throw HrException(E_UNEXPECTED);
  // The index's spelling is used, not the request's, so requests that differ only in case share
  // one cache file.
  const std::wstring& name = entry->first;
  const std::filesystem::path folder = ToPath(index_folder_);
  const std::wstring stem = CacheFileStem(name);
  const std::filesystem::path file = folder / ToPath(stem + std::wstring(suffix));
  // Files of names with a "%" but no "/" or NUL were once kept under the name as it stands. Such a file answers still,
  // while none is kept under the encoded name and no other region's file is named so.
  if (stem == name || name.find_first_of(std::wstring_view(L"/\0", 2)) != std::wstring::npos) return file;
  // For a layer "A%B" the encoded file starts with "A%25B" and this older one with "A%B".
  const std::filesystem::path kept = folder / ToPath(name + std::wstring(suffix));
  std::error_code unnamed;
  // The encoded file wins as soon as it exists. If neither exists the encoded path is returned
  // too, so new files are written under that name.
  if (std::filesystem::exists(file, unnamed) || !IsCacheFile(kept)) return file;
  // With layers "A%2FB" and "A/B" in the index, a file starting with "A%2FB" belongs to the
  // second, whose encoded name it is. The first must then use "A%252FB", or it would read the
  // other region's answer.
  const bool taken =
      std::ranges::any_of(remote_layers_, [&](const auto& other) { return CacheFileStem(other.first) == name; });
  return taken ? file : kept;
}

Ref<IUnknown> WorldIndex::ReadCacheFile(const std::filesystem::path& file) const {
  // Null stands for a miss of every sort, whether the cache is off, the file is absent or its
  // content does not load. Callers then ask the server.
  if (!use_persistent_cache_ || !IsCacheFile(file)) return nullptr;
  try {
    const std::string bytes = ReadFile(file);
    return LoadObject(Bytes(bytes.begin(), bytes.end()));
  } catch (const HrException&) {
    // A file that cannot be read is asked of the remote server again.
    return nullptr;
  }
}

void WorldIndex::WriteCacheFile(const std::filesystem::path& file, const IUnknown& object) const {
  if (!use_persistent_cache_) return;
  try {
    // Saving the object is inside the try as well, so one that cannot be serialized costs only the
    // cache file and not the answer.
    const Bytes bytes = SaveObject(&object);
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
  } catch (const HrException&) {
    // The answer holds without its copy.
  }
}

Ref<IRZServerSolverParams> WorldIndex::LoadCachedSolverParams(std::wstring_view layer_name, IRZServerHost* host) {
  const std::filesystem::path file = CacheFile(layer_name, L"_SolverParams.cached");
  // A file that holds an object of another type counts as a miss and is overwritten by the
  // server's answer.
  if (const auto cached = As<IRZServerSolverParams>(ReadCacheFile(file))) return cached;
  const Ref<IRZServerSolverParams> answer =
      Get(GetRemoteServer(layer_name, host), &IRZServer::GetSolverParameters, layer_name);
  // A null answer is not kept, so the next call asks the server again.
  if (answer) WriteCacheFile(file, *answer);
  return answer;
}

Ref<IUnknown> WorldIndex::LoadCachedNetworkDescription(std::wstring_view layer_name, IRZServerHost* host) {
  const std::filesystem::path file = CacheFile(layer_name, L"_NetworkDescription.cached");
  // Unlike the solver parameters, the cached object is returned without a check of its type.
  if (const Ref<IUnknown> cached = ReadCacheFile(file)) return cached;
  const Ref<IUnknown> answer = Get(GetRemoteServer(layer_name, host), &IRZServer::GetNetworkDescription, layer_name);
  if (answer) WriteCacheFile(file, *answer);
  return answer;
}

Json WorldIndex::ReadJsonCacheFile(const std::filesystem::path& file) const {
  if (!use_persistent_cache_ || !IsCacheFile(file)) return {};
  // A file that cannot be read, or that holds no object, is asked of the remote server again.
  try {
    const std::optional<Json> cached = Json::TryParse(FromUtf8(ReadFile(file)));
    // A null Json marks a miss. Callers test IsObject, so text that parses to an array or a number
    // is treated as if there were no file.
    return cached && cached->IsObject() ? *cached : Json();
  } catch (const HrException&) {
    return {};
  }
}

void WorldIndex::WriteJsonCacheFile(const std::filesystem::path& file, const Json& object) const {
  if (!use_persistent_cache_) return;
  try {
    // Written as UTF-8 because ReadJsonCacheFile decodes the file as such.
    WriteFile(file, object.ToUtf8());
  } catch (const HrException&) {
    // The answer holds without its copy.
  }
}

Ref<RZServerIP> WorldIndex::GetRemoteRestServer(std::wstring_view layer_name, IRZServerHost* host) {
  const auto proxy = As<RZServerIP>(GetRemoteServer(layer_name, host));
  // GetRemoteServer makes proxies of this type, so the cast is expected to hold. The address check
  // spares callers one of their own before they send a REST request.
  if (!proxy || proxy->RestUrl().empty()) throw HrException(E_UNEXPECTED);
  return proxy;
}

Json WorldIndex::LoadCachedLocateDescription(std::wstring_view layer_name, IRZServerHost* host) {
  const std::filesystem::path file = CacheFile(layer_name, L"_LocateServiceDescription.cached");
  if (Json cached = ReadJsonCacheFile(file); cached.IsObject()) return cached;
  const RemoteReply reply =
      GetRemoteRestServer(layer_name, host)->SendRestRequest(RemoteLayerResource(layer_name), {{"f", "json"}});
  const std::optional<Json> answer = Json::TryParse(FromUtf8(reply.body));
  // The answer is checked before it is written. An error status, or a body that is not a JSON
  // object, throws here and leaves no file behind to answer later requests.
  if (reply.status != 200 || !answer || !answer->IsObject()) {
    throw HrException(E_FAIL, Format(L"The server of the remote layer [{}] did not describe it.", layer_name));
  }
  WriteJsonCacheFile(file, *answer);
  return *answer;
}

RemoteReply WorldIndex::BrokerLocate(std::wstring_view layer_name, const Json& request, IRZServerHost* host) {
  // Taken before the proxy is looked up, so the logged time includes reading the connection file
  // on the first request for a layer.
  const int64_t start = PerformanceMetrics::Now();
  const Ref<RZServerIP> server = GetRemoteRestServer(layer_name, host);
  std::vector<std::pair<std::string, std::string>> parameters;
  for (const auto& [name, value] : request.members()) {
    // The caller's own format is dropped, however its letters are cased, because the "f" added
    // below must be the only one.
    if (EqualsNoCase(name, L"f")) continue;
    // Strings are sent bare, without JSON quotes. Other values go as their JSON text, so the
    // number 5 is sent as "5" and an object as its serialized form.
    parameters.emplace_back(ToUtf8(name), value.IsString() ? ToUtf8(value.AsString()) : value.ToUtf8());
  }
  parameters.emplace_back("f", "json");
  // The status is not examined here. An error reply from the remote server is returned like any
  // other, and the caller must look at it.
  RemoteReply reply = server->SendRestRequest(RemoteLayerResource(layer_name, L"locate"), parameters);
  LogToHost(host, ServerLogLevel::kVerbose, kLocateSource, kRemoteLayerLogCode,
            L"Brokered locate request to remote service.",
            static_cast<double>(PerformanceMetrics::Now() - start) / 1e7);
  return reply;
}

void WorldIndex::Load(carto::Map& map, IRZServerProperties& properties, IRZServerHost* host) {
  properties.GetBooleanProperty(L"WorldIndex_UsePersistentCache", false, &use_persistent_cache_);
  const std::wstring layer_name = Property(properties, L"WorldIndex_LayerName", L"Network Dataset Extents");
  VisitFeatureLayers(map, [&](carto::TableView& layer) {
    if (!EqualsNoCase(layer.Name(), layer_name)) return;
    try {
      Table& table = layer.GetTable();
      if (table.ShapeFieldName().empty()) return;
      const auto field = [&](std::wstring_view property, std::wstring_view fallback) {
        return table.FindField(Property(properties, property, fallback));
      };
      const int region = field(L"WorldIndex_RegionFieldName", L"RegionName");
      const int connection = field(L"WorldIndex_RemoteConnectionFieldName", L"RemoteConnection");
      // Both fields must exist in the table, though a single row may leave its connection empty.
      // Without them the layer is not taken as an index.
      if (region < 0 || connection < 0) return;
      // Filled as a local copy so that a table lacking one of the service fields leaves the
      // members untouched. Kinds 4 and 5 are not visited and keep their initial 0.
      std::array<int, kKinds> services = service_fields_;
      for (const size_t kind : kKindOrder) {
        services[kind] = field(kKindProperties[kind].service_field, kKindProperties[kind].service_field_default);
        if (services[kind] < 0) return;
      }
      // From here on the members are set, and they must be in place before ReadIndexTable, which
      // uses the table, the field positions and the layer formats.
      index_ = Ref<Table>(&table);
      region_field_ = region;
      connection_field_ = connection;
      service_fields_ = services;
      // This field is optional. Its position stays negative when the table has none, and every
      // provider is then read as empty.
      provider_field_ = field(L"WorldIndex_ProviderFieldName", L"Provider");
      default_region_ = Property(properties, L"WorldIndex_DefaultRegionName", L"NorthAmerica");
      const std::wstring world = Property(properties, L"WorldIndex_WorldRegionName", L"World");
      for (const size_t kind : kKindOrder) {
        layer_formats_[kind] =
            Property(properties, kKindProperties[kind].layer_format, kKindProperties[kind].layer_format_default);
        // With the defaults the world layer for routes is "Route_World" and the one for network
        // datasets is plain "World".
        world_layer_names_[kind] = layer_formats_[kind].empty() ? L"" : Formatted(layer_formats_[kind], world);
      }
      ReadIndexTable(host);
      LogToHost(host, ServerLogLevel::kDebug, kConstructSource, kWorldIndexLogCode,
                Message::WorldIndexInitialized(layer_name, (*table.GetFields())[region].name, default_region_));
      map_ = Ref<carto::Map>(&map);
      // Set last, so an exception thrown on the way here does not turn regional routing on.
      loaded_ = true;
    } catch (const HrException&) {
      // An index that cannot be read leaves regional routing off.
    }
  });
}

void WorldIndex::ReadIndexTable(IRZServerHost* host) {
  const Ref<Workspace> workspace = index_->GetWorkspace();
  std::wstring store = workspace ? workspace->Path() : std::wstring();
  while (store.ends_with(L'/') || store.ends_with(L'\\')) store.pop_back();
  // Connection and cache files lie beside the store, not in it. Trailing slashes had to go first,
  // since the parent path of "data/index/" is "data/index" and not "data".
  index_folder_ = PathText(ToPath(store).parent_path());
  const Ref<Cursor> rows = index_->Search();
  while (const Ref<Row> row = rows->Next()) {
    if (row->IsNull(region_field_)) continue;
    const std::wstring region = row->Text(region_field_);
    const std::wstring provider = provider_field_ >= 0 ? row->Text(provider_field_) : std::wstring();
    std::wstring connection;
    // The field holds a file name relative to the index folder; the full path is what gets stored.
    if (!row->IsNull(connection_field_) && !row->Text(connection_field_).empty()) {
      const std::filesystem::path file = ToPath(index_folder_) / ToPath(row->Text(connection_field_));
      // A name that the folder cannot hold names no file either.
      std::error_code unnamed;
      // A missing file is logged but does not stop the load. The row can still supply its
      // provider, but its layers do not become remote.
      if (std::filesystem::is_regular_file(file, unnamed)) {
        connection = PathText(file);
      } else {
        LogToHost(host, ServerLogLevel::kError, kConstructSource, kRemoteLayerLogCode,
                  L"Invalid LQS File: " + PathText(file));
      }
    }
    // Such a row needs no entry in either map. Its region can still be chosen, because FindRegion
    // reads the polygons from the table itself.
    if (provider.empty() && connection.empty()) continue;
    for (const size_t kind : kKindOrder) {
      const std::wstring name = RegionalLayerName(kind, region);
      // The first row for a name wins; later rows that give the same layer name change nothing.
      if (!provider.empty()) providers_.try_emplace(name, provider);
      // A null service field means that the region's server offers no service of this kind, so the
      // layer is not listed as remote.
      if (!connection.empty() && !row->IsNull(service_fields_[kind])) {
        remote_layers_.try_emplace(name, RemoteLayer{kind, connection, row->Text(service_fields_[kind])});
      }
    }
  }
}

std::wstring WorldIndex::RegionalLayerName(size_t kind, std::wstring_view region) const {
  return Formatted(layer_formats_[kind], region);
}

std::optional<std::wstring> WorldIndex::GetWorldLayerName(std::wstring_view layer_name) const {
  if (!loaded_) return std::nullopt;
  for (const size_t kind : kKindOrder) {
    if (layer_formats_[kind].empty() || world_layer_names_[kind].empty()) continue;
    // With the defaults "route_northamerica" matches and gives "Route_World", while "Route_Europe"
    // matches no kind and gives nothing.
    if (EqualsNoCase(RegionalLayerName(kind, default_region_), layer_name)) return world_layer_names_[kind];
  }
  return std::nullopt;
}

std::wstring WorldIndex::ProviderOf(std::wstring_view layer_name) const {
  const auto found = providers_.find(std::wstring(layer_name));
  return found == providers_.end() ? std::wstring() : found->second;
}

void WorldIndex::SwizzleToRegion(IRZServerSolverParams& parameters) {
  if (!loaded_) return;
  const std::wstring layer_name = Get(&parameters, &IRZServerSolverParams::get_RZLayerName);
  const size_t* chosen = nullptr;
  // Iterates by reference because the address of the element is kept. A copy would be gone once
  // the loop ends.
  for (const size_t& kind : kKindOrder) {
    if (!layer_formats_[kind].empty() && EqualsNoCase(world_layer_names_[kind], layer_name)) {
      chosen = &kind;
      break;
    }
  }
  // Names that are not a world layer, including names that are already regional, leave the request
  // as it is.
  if (!chosen) return;
  GetPerformanceMetrics().Start(RequestStage::kSwizzle);
  // The first location of each input set decides when it lies in one region only.
  auto [region, more] = FindRegion(CollectInputGeometries(parameters, true));
  // Several regions hold the first locations, as where polygons overlap, so all inputs are
  // collected and tested again. The result is the region of lowest rank that holds every one of
  // them, or an exception if there is none.
  if (more) region = FindRegion(CollectInputGeometries(parameters, false)).first;
  // The region is empty only when no input geometry was found.
  if (region.empty()) return;
  const std::wstring regional = RegionalLayerName(*chosen, region);
  Check(parameters.put_RZLayerName(regional));
  GetPerformanceMetrics().SetSwizzledTo(regional);
}

std::wstring WorldIndex::SwizzleLocateToRegion(const std::vector<Ref<Geometry>>& locations,
                                               std::wstring_view layer_name) {
  // Without an index this name is empty and the request's layer name is returned unchanged.
  const std::wstring& world = world_layer_names_[kNetworkDatasetKind];
  if (world.empty() || !EqualsNoCase(world, layer_name) || layer_formats_[kNetworkDatasetKind].empty() ||
      locations.empty()) {
    return std::wstring(layer_name);
  }
  GetPerformanceMetrics().Start(RequestStage::kSwizzle);
  // Only the first location is tested, so later ones have no say in the choice. A first location
  // outside every region throws.
  const std::wstring region = FindRegion({locations.front()}).first;
  if (region.empty()) return std::wstring(layer_name);
  const std::wstring regional = RegionalLayerName(kNetworkDatasetKind, region);
  GetPerformanceMetrics().SetSwizzledTo(regional);
  return regional;
}

std::pair<std::wstring, bool> WorldIndex::FindRegion(const std::vector<Ref<Geometry>>& geometries) const {
  // Returns before the index table is touched.
  if (geometries.empty()) return {};
  std::vector<Ref<Geometry>> projected;
  for (const Ref<Geometry>& geometry : geometries) {
    // Project changes a geometry in place, so copies are projected and the request's own inputs
    // keep their coordinates.
    projected.push_back(geometry->Copy());
    projected.back()->Project(index_->GetSpatialReference());
  }
  // The regions whose polygon holds every geometry, the one of lowest rank first.
  const Ref<Cursor> rows = index_->Search({.shape = projected.front(), .order_by = L"RANK"});
  // Rows are kept in the order of the cursor, so the front one has the lowest rank. Searching by
  // the first geometry loses no candidate, since a polygon that holds them all must hold that one.
  std::vector<Ref<Row>> holding;
  while (const Ref<Row> row = rows->Next()) {
    const Ref<Geometry> area = row->Shape();
    // Containment is required of each geometry. A region that holds three stops out of four is not
    // a candidate.
    const bool holds = area && std::ranges::all_of(projected, [&](const Ref<Geometry>& geometry) {
                         return Contains(*area, *geometry);
                       });
    if (holds) holding.push_back(row);
  }
  if (holding.empty()) {
    // The code is the same in both cases; only the message tells one uncovered location from
    // several that share no region.
    throw HrException(kNotInOneRegion,
                      geometries.size() == 1 ? Message::NotInCoverageArea() : Message::NotInOneRegion());
  }
  const std::wstring region = holding.front()->Text(region_field_);
  if (region.empty()) throw HrException(E_UNEXPECTED);
  // If regions of rank 1 and 2 both hold the inputs, the result is the first one's name and true.
  return {region, holding.size() > 1};
}

std::vector<Ref<Geometry>> WorldIndex::CollectInputGeometries(IRZServerSolverParams& parameters,
                                                              bool first_only) const {
  std::vector<Ref<Geometry>> geometries;
  // Reads every given input set from one parameter type and reports whether the object was of that
  // type. A null pointer from the cast means that it was not.
  const auto add = [&](auto* kind, auto... getters) {
    if (!kind) return false;
    (AddGeometries(Get(kind, getters).get(), first_only, geometries), ...);
    return true;
  };
  // The chain stops at the first type that matches. Each temporary reference lives until the end
  // of the whole expression, so the raw pointers passed to the lambda stay valid. Parameters of no
  // listed type give an empty list, which leaves the layer name alone.
  add(As<IRZServerRouteParams>(&parameters).get(), &IRZServerRouteParams::get_Stops) ||
      add(As<IRZServerClosestFacilityParams>(&parameters).get(), &IRZServerClosestFacilityParams::get_Incidents,
          &IRZServerClosestFacilityParams::get_Facilities) ||
      add(As<IRZServerServiceAreaParams>(&parameters).get(), &IRZServerServiceAreaParams::get_Facilities) ||
      add(As<IRZServerODCostMatrixParams>(&parameters).get(), &IRZServerODCostMatrixParams::get_Origins,
          &IRZServerODCostMatrixParams::get_Destinations);
  return geometries;
}

void WorldIndex::AddGeometries(IRZServerLocations* locations, bool first_only,
                               std::vector<Ref<Geometry>>& geometries) const {
  // An input set that the request leaves out adds nothing and is no error.
  if (!locations) return;
  if (const auto records = As<IRZServerRecordSet>(locations)) {
    if (const Ref<Table> table = Get(records, &IRZServerRecordSet::get_RecordSet)) {
      AddShapes(*table->Search(), first_only, geometries);
    }
  } else if (const auto sets = As<IRZServerPropertySets>(locations)) {
    const Ref<ObjectArray> items = Get(sets, &IRZServerPropertySets::get_PropertySets);
    if (!items) throw HrException(E_UNEXPECTED);
    for (const Ref<IUnknown>& item : items->Items()) {
      const auto place = As<PropertySet>(item);
      // Items of other types are passed over without ending the search for a first location.
      if (!place) continue;
      const Variant* shape = place->Find(L"Shape");
      // A geometry under "Shape" takes precedence; "X" and "Y" are read only when there is none.
      if (const auto geometry = shape ? As<Geometry>(shape->GetObject()) : nullptr) {
        geometries.push_back(geometry);
      } else if (const Variant* x = place->Find(L"X"), *y = place->Find(L"Y"); x && y) {
        // Without this entry the point is made with a null spatial reference.
        const Variant* reference = place->Find(L"SpatialReference");
        try {
          geometries.push_back(MakePoint({x->ToDouble(), y->ToDouble()},
                                         reference ? As<SpatialReference>(reference->GetObject()) : nullptr));
        } catch (const HrException&) {
          // Coordinates that are not numbers drop the item. This also skips the return below, so
          // the next item can still be the first location.
          continue;
        }
      }
      if (first_only) return;
    }
  } else if (const auto layer = As<IRZServerDataLayer>(locations)) {
    const std::wstring name = Get(layer, &IRZServerDataLayer::get_DataLayerName);
    // The layer is looked up by name in the map kept by Load. An empty name, or no kept map, ends
    // in the same error as an unknown layer.
    const Ref<Table> table = name.empty() || !map_ ? nullptr : FindTableInMap(*map_, name);
    if (!table) throw HrException(E_UNEXPECTED);
    // Without a filter a default one is used. With one, the first location is the first row that
    // passes it.
    const std::optional<QueryFilter> filter = Get(layer, &IRZServerDataLayer::get_QueryFilter);
    AddShapes(*table->Search(filter.value_or(QueryFilter())), first_only, geometries);
  }
}

}  // namespace kovu
