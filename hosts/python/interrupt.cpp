#include "hosts/python/interrupt.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/network/hierarchy/metis_lock.h"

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

/// How often the thread that takes SIGTERM looks whether the call is over.
constexpr std::chrono::milliseconds kTakerWake{20};

sigset_t Termination() {
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  return termination;
}

}  // namespace

TerminationAfterMetis::TerminationAfterMetis() {
  const sigset_t termination = Termination();
  pthread_sigmask(SIG_BLOCK, &termination, &before_);
  // A thread that held it back already is left as it was: the signal waits for whoever the script has take it.
  if (sigismember(&before_, SIGTERM) == 1) return;
  struct sigaction current {};
  {
    // A METIS call of another thread would show its own handler.
    const std::scoped_lock no_metis(MetisLock());
    sigaction(SIGTERM, nullptr, &current);
  }
  if (current.sa_handler == SIG_IGN) {
    disposition_ = Disposition::kIgnored;
  } else if (current.sa_handler != SIG_DFL) {
    disposition_ = Disposition::kScriptsHandler;
  }
  taker_ = std::thread([this] { TakeSignals(); });
}

TerminationAfterMetis::~TerminationAfterMetis() {
  if (!taker_.joinable()) return;
  done_ = true;
  taker_.join();
  // One that came as the thread stopped is taken as well, before the signal is let through again.
  const sigset_t termination = Termination();
  const timespec now{};
  if (sigtimedwait(&termination, nullptr, &now) == SIGTERM) Take();
  // Another thread's METIS call would take the signal that is let through, or raised, here in its own handler.
  const std::scoped_lock no_metis(MetisLock());
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  // The script's handler runs on this thread, which tells Python's main thread to run the handler of the script.
  if (heard_) pthread_kill(pthread_self(), SIGTERM);
}

void TerminationAfterMetis::TakeSignals() {
  const sigset_t termination = Termination();
  const timespec wake{0, std::chrono::nanoseconds(kTakerWake).count()};
  while (!done_) {
    if (sigtimedwait(&termination, nullptr, &wake) == SIGTERM) Take();
  }
}

void TerminationAfterMetis::Take() {
  switch (disposition_) {
    case Disposition::kEnds:
      EndBySignalOutsideMetis(SIGTERM);
    case Disposition::kScriptsHandler:
      heard_ = true;
      return;
    case Disposition::kIgnored:
      return;
  }
}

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
