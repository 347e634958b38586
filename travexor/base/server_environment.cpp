#include "travexor/base/server_environment.h"

#include <atomic>

namespace kovu {
namespace {

std::atomic<const ServerEnvironment*> current = nullptr;

}  // namespace

ServerEnvironment::ServerEnvironment(bool allows_threads, Log log)
    : allows_threads(allows_threads), log(std::move(log)) {
  current = this;
}

ServerEnvironment::~ServerEnvironment() { current = nullptr; }

const ServerEnvironment* ServerEnvironment::Current() { return current; }

bool QueryHostCondition() {
  const ServerEnvironment* server = ServerEnvironment::Current();
  return server && !server->allows_threads;
}

}  // namespace kovu
