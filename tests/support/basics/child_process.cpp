/*
 * Forks a child to run a callable and turns however it ends into a wait status for the parent. The
 * parent keeps the child's ID in pid_ until waitpid has collected it, and pid_ is then -1, which
 * makes pid() and Wait throw and the destructor do nothing.
 */
#include "tests/support/basics/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace kovu::test {
namespace {

[[noreturn]] void FailWith(const char* call) { throw std::system_error(errno, std::generic_category(), call); }

/// Waits for `child`, which is ending or has ended, and answers how it ended.
int Reap(pid_t child) {
  int status = 0;
  // A signal handler can interrupt waitpid, which then gives -1 with EINTR; the child is still
  // there, so the wait starts again.
  while (waitpid(child, &status, 0) != child) {
    if (errno != EINTR) FailWith("waitpid");
  }
  return status;
}

}  // namespace

ChildProcess::ChildProcess(const std::function<void()>& work) : pid_(fork()) {
  if (pid_ < 0) FailWith("fork");
  if (pid_ > 0) return;
  try {
    work();
  } catch (...) {
    _exit(kChildThrew);
  }
  // _exit skips the exit handlers and the stdio flush copied from the parent, whose buffered
  // output would otherwise appear twice.
  _exit(0);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  try {
    Reap(pid_);
  } catch (const std::system_error&) {
    // Already reaped by someone else: nothing is left of it.
  }
}

pid_t ChildProcess::pid() const {
  if (pid_ <= 0) throw std::logic_error("the child has been waited for");
  return pid_;
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, so the loop sleeps 2 ms and asks again.
  for (pid_t ended; (ended = waitpid(pid(), &status, WNOHANG)) != pid_;) {
    if (ended < 0 && errno != EINTR) {
      // Reaped elsewhere: its ID may already be another process's.
      pid_ = -1;
      FailWith("waitpid");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      Reap(std::exchange(pid_, -1));
      throw std::runtime_error("the child did not end within " + std::to_string(limit.count()) + " ms, and was killed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  return status;
}

int StatusOfChild(const std::function<void()>& work, std::chrono::milliseconds limit) {
  return ChildProcess(work).Wait(limit);
}

}  // namespace kovu::test
