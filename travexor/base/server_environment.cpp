#include "travexor/base/server_environment.h"

#include <atomic>

namespace kovu {
namespace {

std::atomic<const ServerEnvironment*> current = nullptr;

}  // namespace

ServerEnvironment::ServerEnvironment(bool allows_threads, Log log, HostQueries queries)
    : allows_threads(allows_threads), log(std::move(log)), queries_(std::move(queries)) {
  current = this;
}

std::wstring ServerEnvironment::RequestProperty(std::wstring_view name) const {
  return queries_.request_property ? queries_.request_property(name) : std::wstring();
}

std::optional<std::wstring> ServerEnvironment::PrivateServiceUrl(std::wstring_view services_root) const {
  return queries_.private_service_url ? queries_.private_service_url(services_root) : std::nullopt;
}

ServerEnvironment::~ServerEnvironment() { current = nullptr; }

const ServerEnvironment* ServerEnvironment::Current() { return current; }

bool QueryHostCondition() {
  const ServerEnvironment* server = ServerEnvironment::Current();
  return server && !server->allows_threads;
}

}  // namespace kovu
