/*
 * Maps graph files into memory and decodes each at most once with success, however many callers in
 * the process want it. Open hands out one object per path while somebody holds it; its constructor
 * maps the file and only remembers a failure. Load turns that failure into an exception, or
 * decodes the mapping and returns a graph that keeps the mapping alive.
 */
#include "platform/network/graph_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <utility>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/errors.h"

namespace kovu {

std::shared_ptr<GraphFile> GraphFile::Open(const std::filesystem::path& path, uint32_t build_hash) {
  static std::mutex mutex;
  // Weak pointers, so that the map never keeps a file mapped after its last user has let go.
  static std::map<std::filesystem::path, std::weak_ptr<GraphFile>> open_files;
  const std::scoped_lock lock(mutex);
  std::erase_if(open_files, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<GraphFile> file = open_files[path].lock();
  if (!file) {
    file.reset(new GraphFile(path, build_hash));
    // A file that could not be mapped leaves an empty entry, which the next Open erases before it
    // tries the path afresh.
    if (!file->bytes_.empty()) open_files[path] = file;
  }
  return file;
}

GraphFile::GraphFile(std::filesystem::path path, uint32_t build_hash)
    : path_(std::move(path)), build_hash_(build_hash) {
  // Without O_NONBLOCK a FIFO in the file's place would block here until someone writes to it.
  const int descriptor = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    open_error_ = errno;
    return;
  }
  // An empty file is left out because mmap refuses a length of 0. For what fails from here on,
  // open_error_ stays 0, so Load names no system error.
  if (struct stat status{}; fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    void* address = mmap(nullptr, status.st_size, PROT_READ, MAP_SHARED, descriptor, 0);
    if (address != MAP_FAILED) bytes_ = {static_cast<std::byte*>(address), static_cast<size_t>(status.st_size)};
  }
  // The mapping stays valid without the descriptor.
  close(descriptor);
}

GraphFile::~GraphFile() {
  // The graph is destroyed after this, when its spans already dangle, which is harmless as their
  // destruction reads nothing.
  if (!bytes_.empty()) munmap(bytes_.data(), bytes_.size());
}

std::shared_ptr<const Graph> GraphFile::Load() {
  const std::scoped_lock lock(mutex_);
  if (bytes_.empty()) {
    // Missing, or one that the user may not read, the system says which. Another build mends no right to read.
    const std::wstring reason =
        open_error_ != 0 ? L": " + FromUtf8(std::generic_category().message(open_error_)) : std::wstring();
    const bool not_allowed = open_error_ == EACCES || open_error_ == EPERM;
    throw HrException(kGraphFileDamaged, Format(L"The network's graph file \"{}\" cannot be read{}.{}", PathText(path_),
                                                reason, not_allowed ? L"" : L" Rebuild the network dataset."));
  }
  if (!graph_) {
    madvise(bytes_.data(), bytes_.size(), MADV_POPULATE_READ);  // One call instead of a fault for every few pages.
    auto graph = std::make_unique<const Graph>(bytes_);
    if (graph->build_hash != build_hash_) {
      throw HrException(kGraphFileDamaged,
                        Format(L"The network's graph file \"{}\" is from another build of a network. "
                               L"Rebuild the network dataset.",
                               PathText(path_)));
    }
    // Kept only once decoded and matched to the build, so after an exception the next call starts
    // over.
    graph_ = std::move(graph);
  }
  // Shares ownership of this GraphFile but points at the graph, so the bytes stay mapped as long
  // as a caller holds the graph.
  return {shared_from_this(), graph_.get()};
}

}  // namespace kovu
