#pragma once

#include <mutex>

namespace kovu {

/// METIS draws its random numbers from one generator for the whole process, which it seeds on each call: calls from
/// several threads at once would disturb each other's sequence and give orders and parts that depend on timing. Every
/// caller of METIS in the process holds this lock for its call.
std::mutex& MetisLock();

/// Ends the process by `signal`, as it would end without a handler, once no METIS call is under way. Each call puts a
/// handler of its own in place of SIGTERM's (and SIGABRT's), which could come between the default action and the
/// signal and take it: no call starts while the lock is held. For a thread that takes signals, not for a handler.
[[noreturn]] void EndBySignalOutsideMetis(int signal);

}  // namespace kovu
