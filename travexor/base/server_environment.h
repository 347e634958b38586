#pragma once

#include <cstdint>
#include <functional>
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

  ServerEnvironment(bool allows_threads, Log log);
  ServerEnvironment(const ServerEnvironment&) = delete;
  ~ServerEnvironment();

  /// Null in any other host.
  static const ServerEnvironment* Current();

  const bool allows_threads;
  const Log log;
};

/// Whether the host wants each solve to keep to one thread.
bool QueryHostCondition();

}  // namespace kovu
