#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/feeds/feed_sign_on.h"

namespace kovu::openlr {

/// Where one file of one traffic feed comes from, and the reader of its bytes. The traffic manager fills the source;
/// its user gives it a cancellation token, calls `Init` once and then asks the derived reader for what it read.
class DataSource {
 public:
  virtual ~DataSource() = default;

  /// Fetches the file and reads it: from `url`, else through the portal, else through the server connection, else
  /// from `local_path`. Returns the status of `Read`, or of the fetch when the bytes did not arrive; E_UNEXPECTED when
  /// no source applies. Exceptions of a sign-on pass through.
  long Init(std::chrono::seconds timeout);

  std::wstring local_path;
  std::wstring url;               ///< Direct download URL.
  std::wstring certificate_path;  ///< Client certificate for the direct URL and the portal.
  std::optional<PortalSignOn> portal_sign_on;
  std::optional<LqsSignOn> server_sign_on;
  std::wstring file_name;  ///< Under the base URL of a sign-on, or of `url`; may be empty.
  CancellationToken cancellation;

  /// Reads the fetched bytes; 0 on success. What it read stays until the next read.
  virtual long Read(std::istream& content) = 0;
};

/// `base`, then "/" unless it is empty or ends with one, then `file_name`; `base` alone for an empty file name.
std::wstring JoinFeedUrl(std::wstring_view base, std::wstring_view file_name);

}  // namespace kovu::openlr
