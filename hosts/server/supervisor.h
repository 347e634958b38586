#pragma once

#include "hosts/server/server_config.h"

namespace kovu::server {

/// Listens on 127.0.0.1, prints "listening on http://127.0.0.1:PORT" as its first line, and keeps the configured
/// number of worker processes serving that socket, starting a new one for each that dies. Returns the exit status
/// after SIGINT or SIGTERM, once the workers are gone. Each service's output folder is made first.
int RunSupervisor(ServerConfig config);

}  // namespace kovu::server
