#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/framework/json.h"
#include "platform/geoprocessing/gp_server.h"

// What travexor-server serves and how: from the command line for one project, or from a configuration file.

namespace kovu::server {

/// One published service: the layers of one project's map.
struct ServiceConfig {
  /// The {service} of the URL; the project folder's name by default.
  std::wstring name;
  std::filesystem::path project;
  std::wstring description;
  /// The server object's properties, such as "CheckPrivilege" or "Route_MaxStops", as texts.
  std::map<std::wstring, std::wstring> properties;
  /// The service's own output folder, such as layer packages go to, and the path under which it is served, which ends
  /// in "/"; both set by PrepareOutputFolders.
  std::filesystem::path output_directory;
  std::wstring output_url;
};

/// A user that the host knows by a token: the privileges the host hands the server object for its requests.
struct KnownUser {
  std::wstring name;
  std::vector<std::wstring> privileges;
};

/// How long a connection may stay idle before it is closed.
inline constexpr std::chrono::milliseconds kIdleLimit{5'000};

struct ServerConfig {
  uint16_t port = 0;
  /// The part of the URL before "/rest/services", such as "/travexor"; empty for none.
  std::wstring root;
  int workers = 2;
  /// Connections that may wait for a worker; the system has those beyond wait to connect.
  int queue_limit = 64;
  /// A request that takes longer is cancelled; one that will not stop ends its worker, which is then replaced.
  std::chrono::milliseconds request_time_limit{60'000};
  size_t max_request_bytes = 8u << 20;
  /// A connection on which nothing moves for this long is closed, so that it does not hold its worker: one whose client
  /// sends no next request, or takes none of its answer, or sends on for so long after a refusal.
  std::chrono::milliseconds idle_limit = kIdleLimit;
  /// A worker keeps every coordinate system that a request brings for its life, and ends after the answer past which
  /// they take more than this, so that another takes its place. Far more than ordinary use reads: a definition of a few
  /// hundred bytes takes about 1.5 KB, and every system that a well-known ID names, each read once, about 15 MB. No
  /// member of the file sets it.
  size_t max_coordinate_system_bytes = 64u << 20;
  /// Hosts from which inputs given by URL may be fetched; none when empty.
  std::vector<std::wstring> fetch_hosts;
  /// Users by token, from the file that the configuration names.
  std::map<std::wstring, KnownUser> users;
  /// The portal that owns the server and the server's sign-in to it; its URL is empty when the server stands alone.
  gp::PortalSignIn owning_system;
  /// The folder that holds a folder of output for each service; a temporary one for the server's life when empty.
  std::filesystem::path output_directory;
  std::vector<ServiceConfig> services;
  /// What the file holds that the server does not use, such as a misspelt member; the server starts and says so.
  std::vector<std::wstring> warnings;
};

/// Where the output folder of a service is served: {root}/rest/directories/output/{service}/.
std::wstring OutputUrlPrefix(const ServerConfig& config);

/// Makes each service's folder under the configured output folder and sets the service's output folder and URL.
/// Throws E_INVALIDARG, naming the folder, when one cannot be made.
void PrepareOutputFolders(ServerConfig& config);

/// A configuration that serves one project under the name of its folder.
ServerConfig ConfigForProject(const std::filesystem::path& project);

/// Reads the configuration file; paths in it are relative to its folder. Throws E_INVALIDARG, naming the file and
/// the member, for a file that cannot be used, such as one with a member of the wrong kind; a member that it does not
/// know becomes a warning.
ServerConfig ReadConfigFile(const std::filesystem::path& file);

}  // namespace kovu::server
