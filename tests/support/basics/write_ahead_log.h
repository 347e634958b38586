#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kovu::test {

/// The transactions that a GeoPackage's write-ahead log holds: its frames that end a commit. The log stays while the
/// database is held open.
inline int CommitsInLog(const std::filesystem::path& database) {
  std::ifstream log(database.string() + "-wal", std::ios::binary);
  const auto read32 = [](const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  };
  unsigned char header[32];
  if (!log.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
  const uint32_t page_size = read32(header + 8);
  std::vector<char> page(page_size);
  int commits = 0;
  unsigned char frame[24];
  while (log.read(reinterpret_cast<char*>(frame), sizeof frame) && log.read(page.data(), page_size)) {
    // A frame of an earlier pass over the log has other salts.
    if (std::equal(frame + 8, frame + 16, header + 16) && read32(frame + 4) != 0) ++commits;
  }
  return commits;
}

}  // namespace kovu::test
