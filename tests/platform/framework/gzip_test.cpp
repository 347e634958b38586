#include "platform/framework/gzip.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

using testing::HasSubstr;

TEST(Gunzip, GivesBackWhatWasZippedUpToItsBound) {
  const std::string data(300000, 'x');
  const std::string zipped = Gzip(data);
  EXPECT_EQ(Gunzip(zipped), data);
  EXPECT_EQ(Gunzip(zipped, data.size()), data);
  EXPECT_EQ(Gunzip(Gzip(""), 0), "");
}

TEST(Gunzip, RefusesDataThatUnpacksToMoreThanItsBound) {
  // A few kilobytes that unpack to 64 MiB of zeros.
  const std::string bomb = Gzip(std::string(size_t{64} << 20, '\0'));
  ASSERT_LT(bomb.size(), size_t{1} << 20);
  for (const uint64_t most : {uint64_t{0}, uint64_t{1} << 20, (uint64_t{64} << 20) - 1}) {
    const test::Outcome outcome = test::OutcomeOf([&] { Gunzip(bomb, most); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << most;
    EXPECT_THAT(outcome.description, HasSubstr("unpacks to more than " + std::to_string(most) + " bytes")) << most;
  }
}

/// The most memory that the process has held at once since the last `ForgetPeakMemory`, in bytes.
int64_t PeakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

void ForgetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What is refused at the bound must not first take twice the bound, as a buffer that grows by doubling does when it
// grows past the bound.
TEST(Gunzip, HoldsNoMoreThanItsBoundToRefuseWhatUnpacksToMore) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine, so each smaller buffer stays in the peak";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's shadow of each byte written counts in the peak as well, several times over";
#endif
  constexpr int64_t kMost = int64_t{64} << 20;
  const std::string bomb = Gzip(std::string(kMost * 2, '\0'));
  EXPECT_EXIT(
      {
        ForgetPeakMemory();
        const int64_t before = PeakMemory();
        const test::Outcome outcome = test::OutcomeOf([&] { Gunzip(bomb, kMost); });
        const int64_t grown = PeakMemory() - before;
        std::fprintf(stderr, "grew by %lld bytes\n", static_cast<long long>(grown));
        _exit(outcome.code == E_INVALIDARG && before > 0 && grown < kMost + kMost / 2 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kovu
