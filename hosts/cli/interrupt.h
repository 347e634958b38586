#pragma once

#include <csignal>
#include <functional>

#include "platform/framework/track_cancel.h"

namespace kovu::cli {

/// Turns SIGINT and SIGTERM into a request to stop the work, while it lives. A second signal ends the process at once,
/// and so does a SIGTERM that the work has not answered within a few seconds. A signal that comes once the work is over
/// ends the program after its command (see EndAfterSignals). A signal that the program was started with ignored, as a
/// shell starts a command in the background of a script, stays ignored. Waits for another process's lock stop too
/// (see SetLockWaitCancel). While it lives, the thread that made it, and the threads started from it, hold the two
/// signals back, and the SIGALRM that ends a SIGTERM's grace, and a thread of its own takes them.
class StopOnSignal {
 public:
  explicit StopOnSignal(TrackCancel& track_cancel);
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
  ~StopOnSignal();

 private:
  sigset_t before_;  ///< The signals that the thread held back before.
};

/// Lets SIGINT and SIGTERM end the process at once, as they would without a handler, while it lives, for work that
/// cannot be asked to stop; a signal that the program was started with ignored stays ignored. The thread that made it,
/// and the threads started from it, hold back the signals that StopOnSignal takes, and a thread of its own takes them,
/// so that no handler that a library puts in place for a while takes them instead. `last_words`, where given, is called
/// on that thread before a signal ends the process, to say that the work was cancelled.
class EndOnSignal {
 public:
  explicit EndOnSignal(std::function<void()> last_words = {});
  EndOnSignal(const EndOnSignal&) = delete;
  EndOnSignal& operator=(const EndOnSignal&) = delete;
  ~EndOnSignal();

 private:
  sigset_t before_;
  std::function<void()> last_words_;
};

/// Gives `status` back, the exit status of a command; but a command that a signal interrupted ends here, once its
/// output is written, by that signal. Shells see the status 128 plus the signal either way, and a script stops at a
/// command that a signal ended, where it would go on after one that exited.
int EndAfterSignals(int status);

}  // namespace kovu::cli
