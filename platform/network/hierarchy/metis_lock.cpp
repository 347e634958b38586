#include "platform/network/hierarchy/metis_lock.h"

#include "platform/framework/end_by_signal.h"

namespace kovu {

std::mutex& MetisLock() {
  static std::mutex lock;
  return lock;
}

MetisCall::MetisCall() : lock_(MetisLock()) {
  sigaction(SIGTERM, nullptr, &termination_);
  sigaction(SIGABRT, nullptr, &abort_);
}

MetisCall::~MetisCall() {
  sigaction(SIGTERM, &termination_, nullptr);
  sigaction(SIGABRT, &abort_, nullptr);
}

void EndBySignalOutsideMetis(int signal) {
  // No call takes another signal, such as SIGINT: that one need not wait for a call, which can take many seconds.
  if (signal != SIGTERM && signal != SIGABRT) EndBySignal(signal);
  const std::scoped_lock no_metis(MetisLock());
  EndBySignal(signal);
}

}  // namespace kovu
