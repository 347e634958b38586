/*
 * Maps a hierarchy file into memory, has Hierarchy check it against the graph, and returns one
 * shared pointer that owns both. A file that cannot be opened, mapped or accepted gives null, and
 * only a failed open reports an error number.
 */
#include "platform/network/hierarchy/hierarchy_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/network/errors.h"

namespace kovu {
namespace {

/// A file mapped for reading for as long as it lives.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK a named pipe in the file's place would hold the open until something wrote to it.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
      open_error_ = errno;
      return;
    }
    if (struct stat status{}; fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      void* address = mmap(nullptr, status.st_size, PROT_READ, MAP_SHARED, descriptor, 0);
      if (address != MAP_FAILED) bytes_ = {static_cast<std::byte*>(address), static_cast<size_t>(status.st_size)};
    }
    // The mapping stays valid without the descriptor, so the destructor has only to unmap.
    close(descriptor);
  }
  MappedFile(const MappedFile&) = delete;
  ~MappedFile() {
    if (!bytes_.empty()) munmap(bytes_.data(), bytes_.size());
  }
  std::span<const std::byte> bytes() const { return bytes_; }
  int open_error() const { return open_error_; }

 private:
  std::span<std::byte> bytes_;
  int open_error_ = 0;
};

struct MappedHierarchy {
  MappedHierarchy(std::unique_ptr<MappedFile> mapped, const Graph& graph)
      : file(std::move(mapped)), hierarchy(graph, file->bytes()) {}
  // Declared before the hierarchy, so it is set first and destroyed last: the hierarchy needs the
  // mapped bytes throughout its life.
  std::unique_ptr<MappedFile> file;
  Hierarchy hierarchy;
};

}  // namespace

std::shared_ptr<const Hierarchy> OpenHierarchy(const std::filesystem::path& path, const Graph& graph, int* open_error) {
  auto file = std::make_unique<MappedFile>(path);
  if (open_error) *open_error = file->open_error();
  if (file->bytes().empty()) return nullptr;
  try {
    auto mapped = std::make_shared<const MappedHierarchy>(std::move(file), graph);
    // Points at the member but shares ownership of the whole MappedHierarchy, so the file is
    // unmapped when the last holder lets go.
    return {mapped, &mapped->hierarchy};
  } catch (const HrException&) {
    return nullptr;
  }
}

}  // namespace kovu
