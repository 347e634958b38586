/*
 * Checks how much memory is reckoned to be left, from files laid out as Linux shows them. Each
 * case lists the files of one machine; the test writes them under a temporary root and passes that
 * root in place of the real one, so the result does not depend on the machine that runs it.
 */
#include "platform/framework/memory_room.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <map>
#include <ostream>
#include <string>

#include "platform/framework/files.h"

namespace kovu {
namespace {

// Expected where the files give no usable figure, so that a caller is not held back by a guess.
constexpr uint64_t kNoBound = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kMegabyte = 1 << 20;

// Leaves 4194304 kB, which is 4096 MB, and no swap. A group's room shows in the result only when
// it is smaller than that.
const std::string kSystemOf4Gb = "MemTotal: 8388608 kB\nMemFree: 262144 kB\nMemAvailable: 4194304 kB\nSwapFree: 0 kB\n";

struct Machine {
  const char* what;
  // Content by path relative to the root. A file that is not listed does not exist for that case.
  std::map<std::string, std::string> files;
  uint64_t room;
};

// GoogleTest finds this by the namespace of `Machine`; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const Machine& machine, std::ostream* out) { *out << machine.what; }

class MemoryRoomOn : public testing::TestWithParam<Machine> {};

TEST_P(MemoryRoomOn, CountsWhatTheSystemAndTheControlGroupsLeave) {
  const TemporaryFolder root;
  for (const auto& [name, content] : GetParam().files) {
    std::filesystem::create_directories((root.path() / name).parent_path());
    WriteFile(root.path() / name, content);
  }
  EXPECT_EQ(MemoryRoomUnder(root.path()), GetParam().room);
}

// The smallest room wins, and a group's inactive file cache counts as free. With a limit of 1024
// MB, 900 MB in use and 700 MB of that inactive, 1024 - (900 - 700) leaves 824 MB. The group above
// has 512 - 200 = 312 MB, which binds although the job itself says "max". In the memory controller
// case the own limit is huge, so the hierarchical one of 1024 MB counts: 1024 - (700 - 500) = 824
// MB. A limit of 16 GB gives way to the system's 4096 MB.
INSTANTIATE_TEST_SUITE_P(
    Machines, MemoryRoomOn,
    testing::Values(
        Machine{"nothing to read", {}, kNoBound},
        Machine{"memory and swap, no control group files",
                {{"proc/meminfo", "MemAvailable: 1024 kB\nSwapFree: 2048 kB\n"}, {"proc/self/cgroup", "0::/a\n"}},
                3 * kMegabyte},
        // A kernel that does not estimate what is available: its free swap alone says nothing of the memory.
        Machine{"no estimate of what is available",
                {{"proc/meminfo", "MemTotal: 8388608 kB\nMemFree: 1024 kB\nCached: 4194304 kB\nSwapFree: 0 kB\n"}},
                kNoBound},
        Machine{"a group that has read much into its cache",
                {{"proc/meminfo", kSystemOf4Gb},
                 {"proc/self/cgroup", "0::/job\n"},
                 {"sys/fs/cgroup/job/memory.max", "1073741824\n"},
                 {"sys/fs/cgroup/job/memory.current", "943718400\n"},
                 {"sys/fs/cgroup/job/memory.stat", "anon 104857600\nfile 838860800\ninactive_file 734003200\n"}},
                824 * kMegabyte},
        Machine{"a limit on the group above",
                {{"proc/meminfo", kSystemOf4Gb},
                 {"proc/self/cgroup", "0::/box/job\n"},
                 {"sys/fs/cgroup/box/memory.max", "536870912\n"},
                 {"sys/fs/cgroup/box/memory.current", "209715200\n"},
                 {"sys/fs/cgroup/box/job/memory.max", "max\n"},
                 {"sys/fs/cgroup/box/job/memory.current", "104857600\n"}},
                312 * kMegabyte},
        Machine{"a memory controller group with a limit above it and a cache",
                {{"proc/meminfo", kSystemOf4Gb},
                 {"proc/self/cgroup", "9:pids:/\n4:memory:/box/job\n0::/\n"},
                 {"sys/fs/cgroup/memory/box/job/memory.limit_in_bytes", "9223372036854771712\n"},
                 {"sys/fs/cgroup/memory/box/job/memory.usage_in_bytes", "734003200\n"},
                 {"sys/fs/cgroup/memory/box/job/memory.stat",
                  "cache 0\nhierarchical_memory_limit 1073741824\ntotal_inactive_file 524288000\n"}},
                824 * kMegabyte},
        Machine{"a group beyond the system's memory",
                {{"proc/meminfo", kSystemOf4Gb},
                 {"proc/self/cgroup", "0::/job\n"},
                 {"sys/fs/cgroup/job/memory.max", "17179869184\n"},
                 {"sys/fs/cgroup/job/memory.current", "0\n"}},
                4096 * kMegabyte}),
    [](const testing::TestParamInfo<Machine>& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, and each name once,
      // so the descriptions must still differ after this replacement.
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace kovu
