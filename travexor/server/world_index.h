#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/ref.h"
#include "platform/framework/text.h"

// Regional routing: one service answers for the whole world while its data lies in regions. The world index, a
// polygon layer of the service's map, says which region covers which places; a request for a world layer is solved on
// the layer of the region that holds its inputs.

namespace kovu {

class Geometry;
class Json;
class RZServerIP;
class RZServerProxyBase;
class Table;
struct IRZServerHost;
struct IRZServerLocations;
struct IRZServerProperties;
struct IRZServerSolverParams;
struct RemoteReply;

namespace carto {
class Map;
}  // namespace carto

/// The answer when the inputs of a request lie in no one region.
inline constexpr HRESULT kNotInOneRegion = static_cast<HRESULT>(0x80045055);

class WorldIndex {
 public:
  /// The kinds of layer, by the numbers of the index: route, closest facility, service area, OD cost matrix, and 6
  /// for network dataset layers.
  static constexpr size_t kKinds = 7;
  static constexpr size_t kNetworkDatasetKind = 6;

  /// Reads the index layer of the map, as the service's properties name it and its fields. Without one regional
  /// routing stays off; nothing here fails the start of the service.
  void Load(carto::Map& map, IRZServerProperties& properties, IRZServerHost* host);
  bool Loaded() const { return loaded_; }

  /// The world name under which a layer of the default region is published too; none for any other layer.
  std::optional<std::wstring> GetWorldLayerName(std::wstring_view layer_name) const;
  /// A request for a world layer gets the layer of the region that holds its inputs; a request without inputs keeps
  /// the world layer. Throws HrException(kNotInOneRegion) when no one region holds them.
  void SwizzleToRegion(IRZServerSolverParams& parameters);
  /// A locate request for the world network dataset layer goes to the region of its first location.
  std::wstring SwizzleLocateToRegion(const std::vector<Ref<Geometry>>& locations, std::wstring_view layer_name);
  /// The region of lowest rank whose polygon holds every geometry, and whether another one holds them too.
  std::pair<std::wstring, bool> FindRegion(const std::vector<Ref<Geometry>>& geometries) const;

  /// Whether a regional layer lies on another server.
  bool IsRemoteLayer(std::wstring_view layer_name) const { return remote_layers_.contains(std::wstring(layer_name)); }
  /// The server object of a remote layer, reached through the connection file that the index names for its region;
  /// the connection is kept for later requests of the same name. Throws HrException.
  Ref<RZServerProxyBase> GetRemoteServer(std::wstring_view layer_name, IRZServerHost* host);
  /// The regional layers of a kind that lie on other servers.
  std::vector<std::wstring> GetRemoteLayerNames(size_t kind) const;
  /// A remote layer's solver parameters and network description, as its server answers them; with
  /// "WorldIndex_UsePersistentCache" the first answer is kept in a file beside the index and answers from then on.
  Ref<IRZServerSolverParams> LoadCachedSolverParams(std::wstring_view layer_name, IRZServerHost* host);
  Ref<IUnknown> LoadCachedNetworkDescription(std::wstring_view layer_name, IRZServerHost* host);
  /// The description of a remote network dataset layer, as its server's REST face gives it; cached the same way, as
  /// JSON text.
  Json LoadCachedLocateDescription(std::wstring_view layer_name, IRZServerHost* host);
  /// Sends a locate request for a remote layer to its server, with every member of the request and "f" = "json", and
  /// gives back that server's answer as it came. Throws HrException when the server cannot be asked.
  RemoteReply BrokerLocate(std::wstring_view layer_name, const Json& request, IRZServerHost* host);

  /// The data provider of a regional layer; empty when the index names none.
  std::wstring ProviderOf(std::wstring_view layer_name) const;

 private:
  struct RemoteLayer {
    size_t kind = 0;
    std::wstring connection_file;
    std::wstring service_name;
  };

  void ReadIndexTable(IRZServerHost* host);
  /// The cache file of a remote layer, named by the layer as the index spells it, with "%", "/" and NUL
  /// percent-encoded; or one named by the layer as it stands, which a name with "%" gave before.
  std::filesystem::path CacheFile(std::wstring_view layer_name, std::wstring_view suffix) const;
  /// The object that a cache file holds; null when the cache is off or has none.
  Ref<IUnknown> ReadCacheFile(const std::filesystem::path& file) const;
  void WriteCacheFile(const std::filesystem::path& file, const IUnknown& object) const;
  /// The same for a file of JSON text; null JSON when there is none.
  Json ReadJsonCacheFile(const std::filesystem::path& file) const;
  void WriteJsonCacheFile(const std::filesystem::path& file, const Json& object) const;
  /// The proxy of a remote layer's server, which must be one on another machine: only that has a REST face.
  Ref<RZServerIP> GetRemoteRestServer(std::wstring_view layer_name, IRZServerHost* host);
  std::wstring RegionalLayerName(size_t kind, std::wstring_view region) const;
  /// The input geometries of a request: its first set of inputs and, for closest facility and cost matrices, its
  /// second; with `first_only`, the first location of each.
  std::vector<Ref<Geometry>> CollectInputGeometries(IRZServerSolverParams& parameters, bool first_only) const;
  void AddGeometries(IRZServerLocations* locations, bool first_only, std::vector<Ref<Geometry>>& geometries) const;

  bool loaded_ = false;
  bool use_persistent_cache_ = false;
  Ref<carto::Map> map_;
  Ref<Table> index_;
  int region_field_ = -1;
  int provider_field_ = -1;
  int connection_field_ = -1;
  std::array<int, kKinds> service_fields_{-1, -1, -1, -1, 0, 0, -1};
  std::array<std::wstring, kKinds> layer_formats_;
  std::array<std::wstring, kKinds> world_layer_names_;
  std::wstring default_region_;
  std::wstring index_folder_;
  NoCaseMap<RemoteLayer> remote_layers_;
  NoCaseMap<std::wstring> providers_;
  /// By the layer name as the request spells it.
  std::unordered_map<std::wstring, Ref<RZServerProxyBase>> remote_servers_;
};

/// The address of the server that a connection file names: a JSON object {"url": "http://host:port/root"}, under
/// which each service answers SOAP at "/services/{service}/RZServer". Throws E_UNEXPECTED for a path that is no file.
std::wstring OpenServerConnectionFile(const std::filesystem::path& path);

}  // namespace kovu
