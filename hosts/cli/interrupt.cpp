#include "hosts/cli/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace kovu::cli {
namespace {

/// How long a SIGTERM waits for the work to stop before it ends the process.
constexpr unsigned kTerminationGraceSeconds = 3;

std::atomic<TrackCancel*> interruptible = nullptr;
volatile std::sig_atomic_t first_signal = 0;

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

/// Ends the process as `signal` would have without a handler. Safe in a signal handler.
[[noreturn]] void EndBy(int signal) {
  Handle(signal, SIG_DFL);
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, signal);
  // Within its own handler the signal waits until it is let through.
  pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
  raise(signal);
  _exit(128 + signal);  // The status that a shell shows either way, should the signal not have ended it.
}

void OnGraceOver(int) { EndBy(first_signal); }

// Once the work is over the first signal waits for the end of the command, so that its results are written, and the
// files and databases it used are closed, before the program ends by it.
void OnSignal(int signal) {
  if (first_signal != 0) EndBy(signal);
  first_signal = signal;
  if (TrackCancel* track_cancel = interruptible) track_cancel->Cancel();
  if (signal == SIGTERM) alarm(kTerminationGraceSeconds);
}

bool IsIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

StopOnSignal::StopOnSignal(TrackCancel& track_cancel) {
  interruptible = &track_cancel;
  SetLockWaitCancel(&track_cancel);
  // Work that begins after a signal, such as the report of a failure, is asked to stop at once.
  if (first_signal != 0) track_cancel.Cancel();
  Handle(SIGALRM, OnGraceOver);
  for (const int signal : {SIGINT, SIGTERM}) {
    if (!IsIgnored(signal)) Handle(signal, OnSignal);
  }
}

// A signal that comes later ends the program at the end of the command, and a pending grace still runs out.
StopOnSignal::~StopOnSignal() {
  SetLockWaitCancel(nullptr);
  interruptible = nullptr;
}

int EndAfterSignals(int status) {
  if (first_signal == 0) return status;
  std::fflush(nullptr);
  EndBy(first_signal);
}

}  // namespace kovu::cli
