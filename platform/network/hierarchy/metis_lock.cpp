#include "platform/network/hierarchy/metis_lock.h"

namespace kovu {

std::mutex& MetisLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace kovu
