#pragma once

#include <filesystem>
#include <functional>

namespace kovu {

/// Told of the first time in this process that a database is busy with another program's write, so that a user who
/// sees nothing happen knows why. The write waits as long as the lock timeout allows in any case.
using LockWaitNotice = std::function<void(const std::filesystem::path& database)>;

void SetLockWaitNotice(LockWaitNotice notice);

/// Calls the notice, the first time only.
void NoteLockWait(const std::filesystem::path& database);

}  // namespace kovu
