#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace kovu::test {

/// How a child ends when an exception leaves its work, unlike any status that the work gives itself.
constexpr int kChildThrew = 125;

/// How long a test waits for a child to end, unless it says otherwise.
constexpr std::chrono::milliseconds kChildTimeLimit = std::chrono::seconds(60);

/// A child process of a test, which runs `work` and ends with `work`'s `_exit`, a signal, kChildThrew, or else 0. An
/// exception never leaves the child, which would go on to run the tests after the one that started it. A child that
/// has not been waited for is killed when it is let go; children that it started itself are not.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<void()>& work);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  /// Throws once the child has been waited for, or moved, so that no signal meant for it goes to every process.
  pid_t pid() const;

  /// How the child ended, as waitpid gives it. One that has not ended within `limit` is killed, and the wait fails.
  int Wait(std::chrono::milliseconds limit = kChildTimeLimit);

 private:
  pid_t pid_;
};

/// Runs `work` in a child process and answers how it ended, as ChildProcess::Wait does.
int StatusOfChild(const std::function<void()>& work, std::chrono::milliseconds limit = kChildTimeLimit);

}  // namespace kovu::test
