#include "platform/framework/end_by_signal.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

namespace kovu {

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, signal);
  // Within its own handler the signal waits until it is let through.
  pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
  raise(signal);
  // A shell shows a process that a signal ended as this and the signal's number; so does this exit, should the signal
  // not have ended it.
  constexpr int kSignalStatusOffset = 128;
  _exit(kSignalStatusOffset + signal);
}

}  // namespace kovu
