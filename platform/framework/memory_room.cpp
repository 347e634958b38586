#include "platform/framework/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kovu {
namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

uint64_t Difference(uint64_t limit, uint64_t used) { return limit > used ? limit - used : 0; }

/// The number that a file holds alone, such as a limit; nothing when there is no such file, or it holds "max".
std::optional<uint64_t> NumberIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  uint64_t value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

/// The value of a line "name value ..." of a file such as meminfo or memory.stat.
std::optional<uint64_t> ValueIn(const std::filesystem::path& file, std::string_view name) {
  std::ifstream in(file);
  std::string key;
  uint64_t value = 0;
  std::string rest;
  while (in >> key >> value) {
    if (key == name) return value;
    std::getline(in, rest);
  }
  return std::nullopt;
}

/// What the system could give at once, counting what it would free from its caches and what swap can take. A kernel
/// that does not estimate what is available sets no bound here.
uint64_t SystemRoom(const std::filesystem::path& root) {
  const std::filesystem::path meminfo = root / "proc/meminfo";
  const std::optional<uint64_t> available = ValueIn(meminfo, "MemAvailable:");
  if (!available) return kUnlimited;
  return (*available + ValueIn(meminfo, "SwapFree:").value_or(0)) * 1024;
}

uint64_t AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (!(statm >> pages)) return kUnlimited;
  return Difference(limit.rlim_cur, pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
}

/// A group's usage counts the files that it has read into the page cache. The inactive part of that is the first to
/// be given back when the group nears its limit, so it counts as room.
uint64_t UsedInGroup(uint64_t usage, const std::filesystem::path& stat, std::string_view cache) {
  return Difference(usage, ValueIn(stat, cache).value_or(0));
}

/// The room under the limits of a group of the unified hierarchy and of every group above it, each of which bounds it.
uint64_t UnifiedGroupRoom(const std::filesystem::path& mount, const std::string& group) {
  uint64_t room = kUnlimited;
  std::filesystem::path folder = mount;
  if (group.size() > 1) folder /= group.substr(1);
  for (;; folder = folder.parent_path()) {
    const std::optional<uint64_t> limit = NumberIn(folder / "memory.max");
    const std::optional<uint64_t> usage = NumberIn(folder / "memory.current");
    if (limit && usage)
      room = std::min(room, Difference(*limit, UsedInGroup(*usage, folder / "memory.stat", "inactive_file")));
    if (folder == mount || !folder.has_relative_path()) break;
  }
  return room;
}

/// The room under the limit of a group of the memory controller's own hierarchy, which states the least limit of the
/// groups above it as its hierarchical one.
uint64_t MemoryGroupRoom(const std::filesystem::path& folder) {
  const std::filesystem::path stat = folder / "memory.stat";
  const std::optional<uint64_t> limit = ValueIn(stat, "hierarchical_memory_limit");
  const std::optional<uint64_t> own = NumberIn(folder / "memory.limit_in_bytes");
  const std::optional<uint64_t> usage = NumberIn(folder / "memory.usage_in_bytes");
  if ((!limit && !own) || !usage) return kUnlimited;
  return Difference(std::min(limit.value_or(kUnlimited), own.value_or(kUnlimited)),
                    UsedInGroup(*usage, stat, "total_inactive_file"));
}

/// The room under the memory limit of the process's control group, where it has one.
uint64_t GroupRoom(const std::filesystem::path& root) {
  std::ifstream groups(root / "proc/self/cgroup");
  std::string line;
  uint64_t room = kUnlimited;
  while (std::getline(groups, line)) {
    if (line.starts_with("0::/")) {
      room = std::min(room, UnifiedGroupRoom(root / "sys/fs/cgroup", line.substr(3)));
    } else if (const size_t at = line.find(":memory:/"); at != std::string::npos) {
      room = std::min(room, MemoryGroupRoom(root / "sys/fs/cgroup/memory" / line.substr(at + 9)));
    }
  }
  return room;
}

}  // namespace

uint64_t MemoryRoomUnder(const std::filesystem::path& root) { return std::min(SystemRoom(root), GroupRoom(root)); }

uint64_t MemoryRoom() { return std::min(MemoryRoomUnder("/"), AddressSpaceRoom()); }

}  // namespace kovu
