#include "platform/framework/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace kovu::test {
namespace {

/// The CPUs of `mask`, lowest first.
std::vector<int> CpusOf(const cpu_set_t& mask) {
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
  }
  return cpus;
}

TEST(UsableCpuCount, CountsTheCpusThatTheAffinityLeaves) {
  cpu_set_t given;
  CPU_ZERO(&given);
  ASSERT_EQ(sched_getaffinity(0, sizeof given, &given), 0);
  const std::vector<int> cpus = CpusOf(given);
  EXPECT_EQ(UsableCpuCount(), cpus.size());

  // On a thread of its own, as `taskset -c` narrows a whole process, and as the thread's pools would ask.
  for (size_t count = 1; count <= std::min<size_t>(cpus.size(), 2); ++count) {
    std::thread([&] {
      cpu_set_t narrowed;
      CPU_ZERO(&narrowed);
      for (size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &narrowed);
      ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
      EXPECT_EQ(UsableCpuCount(), count);
      std::thread([&] { EXPECT_EQ(UsableCpuCount(), count); }).join();
    }).join();
  }
}

}  // namespace
}  // namespace kovu::test
