#include "platform/network/graph_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/errors.h"

namespace kovu {

std::shared_ptr<GraphFile> GraphFile::Open(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<GraphFile>> open_files;
  const std::scoped_lock lock(mutex);
  std::erase_if(open_files, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<GraphFile> file = open_files[path].lock();
  if (!file) {
    file.reset(new GraphFile(path));
    if (!file->bytes_.empty()) open_files[path] = file;
  }
  return file;
}

GraphFile::GraphFile(std::filesystem::path path) : path_(std::move(path)) {
  const int descriptor = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  if (struct stat status{}; fstat(descriptor, &status) == 0) {
    void* address = mmap(nullptr, status.st_size, PROT_READ, MAP_SHARED, descriptor, 0);
    if (address != MAP_FAILED) bytes_ = {static_cast<std::byte*>(address), static_cast<size_t>(status.st_size)};
  }
  close(descriptor);
}

GraphFile::~GraphFile() {
  if (!bytes_.empty()) munmap(bytes_.data(), bytes_.size());
}

std::shared_ptr<const Graph> GraphFile::Load() {
  const std::scoped_lock lock(mutex_);
  if (bytes_.empty()) {
    throw HrException(
        kGraphFileDamaged,
        Format(L"The network's graph file \"{}\" cannot be read. Rebuild the network dataset.", PathText(path_)));
  }
  if (!graph_) {
    madvise(bytes_.data(), bytes_.size(), MADV_POPULATE_READ);  // One call instead of a fault for every few pages.
    graph_ = std::make_unique<const Graph>(bytes_);
  }
  return {shared_from_this(), graph_.get()};
}

}  // namespace kovu
