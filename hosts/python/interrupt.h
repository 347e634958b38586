#pragma once

// Ctrl-C in a script: it cancels the module's long calls on the main thread and ends their waits for another
// process's lock on a database or a folder.

#include <pybind11/pybind11.h>

#include <csignal>

#include "platform/com/error.h"
#include "platform/com/ref.h"
#include "platform/framework/track_cancel.h"

namespace kovu::python {

/// While it lives, Ctrl-C cancels a call on the main thread instead of waiting for its end, and ends a wait for another
/// process's lock on a database or a folder. Once it has stopped, the signal goes on to Python's own handler, which
/// raises KeyboardInterrupt as it always does. A call on another thread, or while SIGINT is ignored, is left alone.
/// Made with the GIL held.
///
/// The lock waits heed Ctrl-C for the whole process meanwhile: a wait on another thread gives up too, which is what a
/// script that is being interrupted wants. Afterwards they heed what they heeded before.
class CancelOnInterrupt {
 public:
  CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
  ~CancelOnInterrupt();

  /// What the call is to watch.
  TrackCancel* track_cancel() const { return track_cancel_.get(); }

 private:
  struct sigaction previous_ {};
  TrackCancel* previous_lock_waits_ = nullptr;
  bool installed_ = false;
  Ref<TrackCancel> track_cancel_;
};

/// Raises KeyboardInterrupt for a call that failed with `code` because Ctrl-C cancelled it. A handler of the script's
/// own that lets the call go on hears of it, and the failure then stands. Called with the GIL held, once the
/// CancelOnInterrupt of the call has stopped.
void RaiseIfInterrupted(HRESULT code);

/// What `work` gives, run without the GIL so that other threads go on while it waits for another process's lock, and
/// so that Ctrl-C ends that wait. `work` touches no Python object, nor anything that another thread may be using.
template <class Work>
auto InterruptiblyWithoutGil(Work&& work) {
  try {
    const CancelOnInterrupt interruptible;
    const pybind11::gil_scoped_release unlocked;
    return work();
  } catch (const HrException& failure) {
    RaiseIfInterrupted(failure.Code());
    throw;
  }
}

}  // namespace kovu::python
