#pragma once

#include <csignal>
#include <mutex>

namespace kovu {

/// METIS draws its random numbers from one generator for the whole process, which it seeds on each call: calls from
/// several threads at once would disturb each other's sequence and give orders and parts that depend on timing. Every
/// caller of METIS in the process holds this lock for its call, through a MetisCall.
std::mutex& MetisLock();

/// One METIS call: holds the lock, and keeps the handlers of SIGTERM and SIGABRT as they were before it. METIS puts
/// handlers of its own in place of these for the call and then puts back the ones it found, but as handlers that serve
/// once: a second SIGTERM would meet the default action, and a handler set up to take the signal's details would be
/// called without them.
class MetisCall {
 public:
  MetisCall();
  MetisCall(const MetisCall&) = delete;
  MetisCall& operator=(const MetisCall&) = delete;
  ~MetisCall();

 private:
  std::scoped_lock<std::mutex> lock_;
  struct sigaction termination_ {};
  struct sigaction abort_ {};
};

/// Ends the process by `signal`, as it would end without a handler: SIGTERM and SIGABRT once no METIS call is under
/// way, another signal at once. Each call puts a handler of its own in place of SIGTERM's (and SIGABRT's), which could
/// come between the default action and the signal and take it: no call starts while the lock is held. For a thread
/// that takes signals, not for a handler.
[[noreturn]] void EndBySignalOutsideMetis(int signal);

}  // namespace kovu
