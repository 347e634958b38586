#include "hosts/cli/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace kovu::cli {
namespace {

/// How long a SIGTERM waits for the work to stop before it ends the process.
constexpr unsigned kTerminationGraceSeconds = 3;

std::atomic<TrackCancel*> interruptible = nullptr;
volatile std::sig_atomic_t first_signal = 0;

[[noreturn]] void EndNow(int signal) { _exit(128 + signal); }

void OnGraceOver(int) { EndNow(first_signal); }

void OnSignal(int signal) {
  if (first_signal != 0) EndNow(signal);
  first_signal = signal;
  TrackCancel* track_cancel = interruptible;
  if (!track_cancel) EndNow(signal);
  track_cancel->Cancel();
  if (signal == SIGTERM) alarm(kTerminationGraceSeconds);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

StopOnSignal::StopOnSignal(TrackCancel& track_cancel) {
  interruptible = &track_cancel;
  Handle(SIGALRM, OnGraceOver);
  for (const int signal : {SIGINT, SIGTERM}) Handle(signal, OnSignal);
}

// A signal that comes later still ends the program with its status, and a pending grace still runs out.
StopOnSignal::~StopOnSignal() { interruptible = nullptr; }

int InterruptingSignal() { return first_signal; }

int ExitStatusAfterSignals(int status) { return first_signal != 0 ? 128 + first_signal : status; }

}  // namespace kovu::cli
