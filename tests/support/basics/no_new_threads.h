#pragma once

#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace kovu::test {

/// While it lives, no thread of this process can start: each asks for a stack larger than any address space, and
/// starting it fails with "Resource temporarily unavailable", as it does under a tight memory limit.
class NoNewThreads {
 public:
  NoNewThreads() : NoNewThreads(size_t{1} << 62) {}
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;
  ~NoNewThreads() {
    pthread_setattr_default_np(&before_);
    pthread_attr_destroy(&before_);
  }

 protected:
  explicit NoNewThreads(size_t stack) {
    pthread_getattr_default_np(&before_);
    pthread_attr_t large;
    pthread_attr_init(&large);
    pthread_attr_setstacksize(&large, stack);
    pthread_setattr_default_np(&large);
    pthread_attr_destroy(&large);
  }

 private:
  pthread_attr_t before_;
};

/// While it lives, at most `count` more threads of this process can start, as when memory runs out partway through:
/// each thread's stack takes a gigabyte, and the address space has room for `count` of them and half of another. A
/// sanitizer that maps more for each thread leaves room for fewer.
class FewNewThreads : NoNewThreads {
 public:
  explicit FewNewThreads(int count) : NoNewThreads(kStack) {
    getrlimit(RLIMIT_AS, &before_);
    const rlimit tight{MappedBytes() + static_cast<rlim_t>(count) * kStack + kStack / 2, before_.rlim_max};
    setrlimit(RLIMIT_AS, &tight);
  }
  ~FewNewThreads() { setrlimit(RLIMIT_AS, &before_); }

 private:
  static constexpr size_t kStack = size_t{1} << 30;

  /// The address space that the process has mapped, as the limit counts it.
  static rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
      if (word == "VmSize:") {
        rlim_t kilobytes = 0;
        status >> kilobytes;
        return kilobytes * 1024;
      }
    }
    return RLIM_INFINITY;
  }

  rlimit before_{};
};

}  // namespace kovu::test
