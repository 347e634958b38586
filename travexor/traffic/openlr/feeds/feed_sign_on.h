#pragma once

#include <string>
#include <string_view>

// The sign-ons through which the files of a traffic service are reached: each learns the base URL of the feed files
// once, and gives a token before each download.
namespace kovu::openlr {

/// The request that a server answers, as a sign-on inside that server needs it: the sign-in of its sender, the
/// server's configuration and the properties that the server passes on with the request.
class ServerRequest {
 public:
  virtual ~ServerRequest() = default;
  virtual std::wstring Token() const = 0;
  virtual std::wstring Referer() const = 0;
  /// A configuration property of the server, such as "owningSystemUrl"; empty when it has none.
  virtual std::wstring ServerProperty(std::wstring_view name) const = 0;
  virtual void SetRequestProperty(std::wstring_view name, std::wstring value) = 0;
};

/// Through a portal: its "trafficData" helper service names the feed location. On a desktop that is the user's
/// active portal; inside a server, the portal that owns the server, reached with the identity of the request.
class PortalSignOn {
 public:
  /// Signs on, inside a server when `request` is given (it must outlive the sign-on). Throws `Exception` with
  /// `kActivePortalFailed` when the active portal is not signed in or does not answer, `kPortalConnectionFailed`
  /// when the portal has no traffic service or that service gives no feed location.
  static PortalSignOn Create(ServerRequest* request = nullptr);

  /// A token for the feed files; empty when none could be had. Throws `kActivePortalFailed` when the active portal
  /// is no longer signed in. Inside a server the token is generated for the feed location, and when it differs from
  /// the request's own the request carries it on in its "requestProperties".
  std::wstring GetToken() const;

  std::wstring portal_url;  ///< The active portal; empty inside a server.
  std::wstring feed_url;    ///< Base URL of the feed files.
  ServerRequest* request = nullptr;
};

/// Through a server connection file: a geoprocessing service on that server names the feed location.
class LqsSignOn {
 public:
  /// Throws `Exception` with `kServerConnectionFailed` on failure. Server connection files are not read yet.
  static LqsSignOn Create(std::wstring_view connection_file, std::wstring_view service_name,
                          std::wstring_view task_name);

  /// Empty when the connection gives none.
  std::wstring GetToken() const;

  std::wstring feed_url;  ///< Base URL of the feed files, as the service task returned it.
};

/// The feed location keeps the scheme, host and web path that the portal announced: `reference` up to its last
/// "/rest/", then `returned` from its last "/rest/" on. `returned` unchanged when either has no "/rest/".
std::wstring RebaseServiceUrl(std::wstring_view reference, std::wstring_view returned);

}  // namespace kovu::openlr
