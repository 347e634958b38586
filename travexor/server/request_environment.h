#pragma once

#include <string>

namespace kovu {

/// What the host that carries a request knows of it. The host fills it from its own sign-in of the user, never from
/// the request itself.
struct RequestEnvironment {
  /// The request's properties as JSON text; its array "privileges" holds the user's privileges.
  std::wstring request_properties;
  /// The system that owns the server; empty when it stands alone.
  std::wstring owning_system_url;
  /// The scheme and address by which the client reached the server, such as "http://127.0.0.1:8080"; paths in
  /// answers, such as the output folder's, are joined to it.
  std::wstring context_url;
  /// Echoed as "requestID" in solve answers when not empty.
  std::wstring request_id;
};

}  // namespace kovu
