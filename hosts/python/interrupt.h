#pragma once

// Ctrl-C in a script: it cancels the module's long calls on the main thread and ends their waits for another
// process's lock on a database or a folder. SIGTERM during a network build: it reaches the script as it would
// without the build.

#include <pybind11/pybind11.h>

#include <atomic>
#include <csignal>
#include <thread>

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

/// While it lives, the thread that made it, and the threads started from it, hold SIGTERM back, and a thread of its own
/// takes it. METIS, which a network build calls, puts a handler of its own in place of SIGTERM's during each call and
/// jumps back into that call from whichever thread the signal reaches: the build would fail, or the process crash,
/// and the signal would be lost. What the script had set for SIGTERM still decides: by default the process ends by
/// it, as soon as no METIS call is under way; a handler of the script's own hears of it once the call is over; an
/// ignored one stays ignored. Python keeps SIGTERM's handler: none is put in place here.
///
/// A thread that holds SIGTERM back already keeps it held back, and no thread takes it here: the signal waits, as it
/// would without the build, for the thread that the script has take it. Another thread of the script that does not
/// hold SIGTERM back can still take the signal during a METIS call. Made with or without the GIL.
class TerminationAfterMetis {
 public:
  TerminationAfterMetis();
  TerminationAfterMetis(const TerminationAfterMetis&) = delete;
  TerminationAfterMetis& operator=(const TerminationAfterMetis&) = delete;
  ~TerminationAfterMetis();

 private:
  enum class Disposition { kEnds, kIgnored, kScriptsHandler };

  void TakeSignals();
  void Take();

  Disposition disposition_ = Disposition::kEnds;
  sigset_t before_{};  ///< The signals that the thread held back before.
  std::atomic<bool> done_ = false;
  std::atomic<bool> heard_ = false;
  std::thread taker_;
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
