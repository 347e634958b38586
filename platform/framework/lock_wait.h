#pragma once

#include <filesystem>
#include <functional>

namespace kovu {

/// Told of the first time in this process that a database is busy with another program's write, or a folder locked
/// by another program, so that a user who sees nothing happen knows why. The wait goes on as it would without it.
using LockWaitNotice = std::function<void(const std::filesystem::path& what)>;

void SetLockWaitNotice(LockWaitNotice notice);

/// Calls the notice, the first time only.
void NoteLockWait(const std::filesystem::path& what);

}  // namespace kovu
