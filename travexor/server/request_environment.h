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
  /// Echoed as "requestID" in solve answers when not empty.
  std::wstring request_id;
};

}  // namespace kovu
