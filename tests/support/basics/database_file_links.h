#pragma once

#include <array>
#include <filesystem>

#include "platform/framework/files.h"

namespace kovu::test {

/// A folder that holds a file that a database makes, a mobile database's network graph file, and two more names of
/// it: "linked.log", a symbolic link to it, and "hard.log", a hard link. A log that is appended to in place must
/// reach it through neither.
class DatabaseFileLinks {
 public:
  static constexpr std::array<const char*, 2> kNames{"linked.log", "hard.log"};

  DatabaseFileLinks() {
    WriteFile(graph(), "graph");
    std::filesystem::create_symlink(graph(), path() / kNames[0]);
    std::filesystem::create_hard_link(graph(), path() / kNames[1]);
  }

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path graph() const { return path() / "b.gpkg-side.network-1-0a1b2c3d.graph"; }

 private:
  TemporaryFolder folder_;
};

}  // namespace kovu::test
