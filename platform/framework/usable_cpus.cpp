#include "platform/framework/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

namespace kovu {

unsigned UsableCpuCount() {
  // The mask is as wide as the kernel's; a set too small for it is refused with EINVAL, so it grows until it fits.
  constexpr int kWidestMask = 1 << 16;
  for (int cpus = CPU_SETSIZE; cpus <= kWidestMask; cpus *= 2) {
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus),
                                                               [](cpu_set_t* mask) { CPU_FREE(mask); });
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    if (sched_getaffinity(0, size, set.get()) == 0) return std::max(1, CPU_COUNT_S(size, set.get()));
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace kovu
