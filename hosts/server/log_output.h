#pragma once

#include <string_view>

// The server's log: its standard error, which the supervisor and its workers share.

namespace kovu::server {

/// Readies the log for WriteLog and WriteLogInSignalHandler; the supervisor calls it before it starts its workers,
/// which then share what it readied, and the count of what the log could not take. WriteLog readies the log itself
/// where this was not called.
void OpenLog();

/// Writes `lines`, whole lines each ending in "\n", to the log in one write, so that they do not run into the lines of
/// other workers. A reader of a pipe or a socket that takes nothing, as one that keeps the pipe open and stops reading,
/// does not stall the caller: a line waits a second at the most for a log that is full, and once the log has taken
/// nothing for that long, what it cannot take at once is left out and counted, until it takes a line again. The next
/// lines that it takes, from this process or another that shares the log, follow a line that says how many were left
/// out, which begins with `prefix`, as a worker's lines begin with its process ID.
void WriteLog(std::string_view lines, std::string_view prefix);

/// WriteLog for a signal handler, which may call it.
void WriteLogInSignalHandler(std::string_view lines, std::string_view prefix);

}  // namespace kovu::server
