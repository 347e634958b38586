#include "platform/framework/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace kovu {
namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

uint64_t Difference(uint64_t limit, uint64_t used) { return limit > used ? limit - used : 0; }

/// What the system could give at once, counting what it would free from its caches and what swap can take.
uint64_t SystemRoom() {
  std::ifstream meminfo("/proc/meminfo");
  uint64_t room = 0;
  bool known = false;
  std::string name;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> name >> kilobytes) {
    std::getline(meminfo, unit);
    if (name == "MemAvailable:" || name == "SwapFree:") {
      room += kilobytes * 1024;
      known = true;
    }
  }
  return known ? room : kUnlimited;
}

uint64_t AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (!(statm >> pages)) return kUnlimited;
  return Difference(limit.rlim_cur, pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
}

uint64_t RoomInGroup(const std::string& limit_file, const std::string& usage_file) {
  std::ifstream maximum(limit_file);
  std::ifstream current(usage_file);
  uint64_t limit = 0;
  uint64_t used = 0;
  // "max", or no such files: no limit.
  if (!(maximum >> limit) || !(current >> used)) return kUnlimited;
  return Difference(limit, used);
}

/// The room under the memory limit of the process's control group, where it has one.
uint64_t GroupRoom() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  uint64_t room = kUnlimited;
  while (std::getline(groups, line)) {
    if (line.starts_with("0::")) {
      const std::string folder = "/sys/fs/cgroup" + line.substr(3);
      room = std::min(room, RoomInGroup(folder + "/memory.max", folder + "/memory.current"));
    } else if (const size_t at = line.find(":memory:"); at != std::string::npos) {
      const std::string folder = "/sys/fs/cgroup/memory" + line.substr(at + 8);
      room = std::min(room, RoomInGroup(folder + "/memory.limit_in_bytes", folder + "/memory.usage_in_bytes"));
    }
  }
  return room;
}

}  // namespace

uint64_t MemoryRoom() { return std::min({SystemRoom(), AddressSpaceRoom(), GroupRoom()}); }

}  // namespace kovu
