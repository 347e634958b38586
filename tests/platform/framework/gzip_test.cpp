#include "platform/framework/gzip.h"

#include <gmock/gmock.h>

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

}  // namespace
}  // namespace kovu
