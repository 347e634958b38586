#pragma once

#include <string>
#include <string_view>

// The sign-ons through which the files of a traffic service are reached: each learns the base URL of the feed files
// once, and gives a token before each download.
namespace kovu::openlr {

/// Through the user's active portal: its "trafficData" helper service names the feed location.
class PortalSignOn {
 public:
  /// Signs on. Throws `Exception` with `kActivePortalFailed` when the portal is not signed in or does not answer,
  /// `kPortalConnectionFailed` when it has no traffic service or that service gives no feed location.
  static PortalSignOn Create();

  /// The portal's token; empty when none could be had. Throws `kActivePortalFailed` when the portal is no longer
  /// signed in.
  std::wstring GetToken() const;

  std::wstring portal_url;
  std::wstring feed_url;  ///< Base URL of the feed files.
};

/// Through a server connection file: a geoprocessing service on that server names the feed location.
class LqsSignOn {
 public:
  /// Throws `Exception` with `kServerConnectionFailed` on failure.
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
