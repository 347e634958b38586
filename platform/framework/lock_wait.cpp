/*
 * Keeps one notice for the process behind a mutex, and an atomic flag that lets only the first
 * wait reach it.
 */
#include "platform/framework/lock_wait.h"

#include <atomic>
#include <mutex>

namespace kovu {
namespace {

std::mutex notice_mutex;
LockWaitNotice& Notice() {
  static auto* const notice = new LockWaitNotice;
  return *notice;
}
std::atomic<bool> noted = false;

}  // namespace

void SetLockWaitNotice(LockWaitNotice notice) {
  const std::scoped_lock lock(notice_mutex);
  Notice() = std::move(notice);
}

void NoteLockWait(const std::filesystem::path& what) {
  // The first call uses up the flag even when no notice is set, so the notice must be set
  // beforehand.
  if (noted.exchange(true)) return;
  const std::scoped_lock lock(notice_mutex);
  // Runs with the mutex held, so a notice must not call SetLockWaitNotice.
  if (Notice()) Notice()(what);
}

}  // namespace kovu
