#pragma once

namespace kovu {

/// How many CPUs the calling thread may run on: those of its affinity mask, which `taskset` and a container's CPU set
/// narrow, or the machine's hardware threads where the mask cannot be read. At least 1. A pool sized by it starts no
/// more threads than can run at once. A CPU quota (a container's share of CPU time) leaves the mask as it is, and is
/// not counted.
unsigned UsableCpuCount();

}  // namespace kovu
