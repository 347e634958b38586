#pragma once

#include <sys/types.h>

#include <string>

#include "hosts/server/server_config.h"

namespace kovu::server {

/// Listens on 127.0.0.1, prints "listening on http://127.0.0.1:PORT" as its first line, and keeps the configured
/// number of worker processes serving that socket, starting a new one for each that dies. Returns the exit status
/// after SIGINT or SIGTERM, once the workers are gone. Each service's output folder is made first.
int RunSupervisor(ServerConfig config);

/// Has the allocator give memory back to the system once it is freed, rather than keep it for later. By default it
/// raises its bounds for that after a large block is freed, so that the arenas of a request's threads went on holding
/// what the request had freed: a worker held many times the memory in use after a burst of large requests, until it
/// ended. Each worker calls this as it starts.
void ReturnFreedMemory();

/// The line that the log gets when worker `pid` ended with `status`, as waitpid gives it, saying why it ended.
std::wstring WorkerEndLine(pid_t pid, int status, const ServerConfig& config);

}  // namespace kovu::server
