#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kovu::test {

/// While it lives, no file of this process or of programs it starts may grow beyond this offset: a write there fails
/// with "File too large" rather than the signal that would end the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    const rlimit limit{bytes, before_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  rlimit before_;
  void (*handler_)(int) = std::signal(SIGXFSZ, SIG_IGN);
};

}  // namespace kovu::test
