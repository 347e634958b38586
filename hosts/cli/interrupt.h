#pragma once

#include "platform/framework/track_cancel.h"

namespace kovu::cli {

/// Turns SIGINT and SIGTERM into a request to stop the work, while it lives. A second signal ends the process at once,
/// and so does a SIGTERM that the work has not answered within a few seconds; either way the exit status is 128 plus
/// the signal.
class StopOnSignal {
 public:
  explicit StopOnSignal(TrackCancel& track_cancel);
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
  ~StopOnSignal();
};

/// The first SIGINT or SIGTERM that the program has taken, or 0.
int InterruptingSignal();

/// The exit status of a command that ended with `status`: 128 plus the signal if one interrupted it.
int ExitStatusAfterSignals(int status);

}  // namespace kovu::cli
