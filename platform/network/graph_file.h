#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>

#include "platform/network/graph.h"

namespace kovu {

/// A graph file, mapped but not yet read. It stays readable after a later build has removed it. Any thread may call it.
class GraphFile : public std::enable_shared_from_this<GraphFile> {
 public:
  /// A graph file never changes and its name is not used again, so all in a process who open it share one object.
  /// This does not throw for a missing file, or one that is not a regular file; Load does.
  static std::shared_ptr<GraphFile> Open(const std::filesystem::path& path, uint32_t build_hash);

  GraphFile(const GraphFile&) = delete;
  ~GraphFile();

  /// Checks the contents the first time. Throws kGraphFileDamaged, which says to rebuild, when the file is missing,
  /// damaged, of another version, or written by another build than the one that the database records.
  std::shared_ptr<const Graph> Load();
  /// Whether the file was there to be read when it was opened.
  bool Opened() const { return !bytes_.empty(); }

 private:
  GraphFile(std::filesystem::path path, uint32_t build_hash);

  std::filesystem::path path_;
  uint32_t build_hash_;
  std::span<std::byte> bytes_;
  /// The system's error where the file could not be opened.
  int open_error_ = 0;
  std::mutex mutex_;
  std::unique_ptr<const Graph> graph_;
};

}  // namespace kovu
