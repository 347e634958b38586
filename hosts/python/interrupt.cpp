#include "hosts/python/interrupt.h"

#include <atomic>

namespace py = pybind11;

namespace kovu::python {
namespace {

/// Set by Ctrl-C while a call on the main thread runs. The handler sets this flag and nothing else: a signal may reach
/// any thread at any moment, also while the call's tracker is being let go.
std::atomic<bool> interrupt_taken = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void TakeInterrupt(int) { interrupt_taken = true; }

/// Stops the call once Ctrl-C has been taken.
class InterruptTracker final : public TrackCancel {
 public:
  bool Continue() override { return !interrupt_taken && TrackCancel::Continue(); }
};

/// What the waits for another process's lock heed while Ctrl-C cancels a call. It is never let go: a wait on another
/// thread may still be asking it as the call ends.
TrackCancel* LockWaitsOnInterrupt() {
  static const auto* const tracker = new Ref<TrackCancel>(Make<InterruptTracker>());
  return tracker->get();
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt() : track_cancel_(Make<TrackCancel>()) {
  const auto threading = py::module_::import("threading");
  if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return;
  if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) return;
  struct sigaction take {};
  take.sa_handler = TakeInterrupt;
  sigemptyset(&take.sa_mask);
  interrupt_taken = false;
  installed_ = sigaction(SIGINT, &take, nullptr) == 0;
  if (!installed_) return;
  track_cancel_ = Make<InterruptTracker>();
  previous_lock_waits_ = SetLockWaitCancel(LockWaitsOnInterrupt());
}

CancelOnInterrupt::~CancelOnInterrupt() {
  if (!installed_) return;
  SetLockWaitCancel(previous_lock_waits_);
  sigaction(SIGINT, &previous_, nullptr);
  if (interrupt_taken) std::raise(SIGINT);
}

void RaiseIfInterrupted(HRESULT code) {
  if (code == E_ABORT && PyErr_CheckSignals() != 0) throw py::error_already_set();
}

}  // namespace kovu::python
