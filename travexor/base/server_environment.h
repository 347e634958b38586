#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovu {

struct ServerLogEntry {
  int32_t level;
  std::wstring_view method;
  int32_t code;
  double elapsed_seconds;
  std::wstring text;
};

/// Makes the process a server for as long as it lives. A host that takes requests from other people holds one.
class ServerEnvironment {
 public:
  using Log = std::function<void(const ServerLogEntry&)>;

  /// What the host answers of the request in hand and of its own services; a host may leave either empty.
  struct HostQueries {
    /// A property of the request, such as "requestProperties", JSON text with the caller's "token" and "referer";
    /// empty when the request has none.
    std::function<std::wstring(std::wstring_view name)> request_property;
    /// The address by which this server reaches a services root of its own, such as one behind the portal's proxy;
    /// none when it reaches it as anyone does.
    std::function<std::optional<std::wstring>(std::wstring_view services_root)> private_service_url;
  };

  ServerEnvironment(bool allows_threads, Log log, HostQueries queries = {});
  ServerEnvironment(const ServerEnvironment&) = delete;
  ~ServerEnvironment();

  /// Null in any other host.
  static const ServerEnvironment* Current();

  std::wstring RequestProperty(std::wstring_view name) const;
  std::optional<std::wstring> PrivateServiceUrl(std::wstring_view services_root) const;

  const bool allows_threads;
  const Log log;

 private:
  const HostQueries queries_;
};

/// Whether the host wants each solve to keep to one thread.
bool QueryHostCondition();

}  // namespace kovu
