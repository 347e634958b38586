// Each sub-folder here is named for a target and holds the inputs on which the fuzzer once made it fail.

#include "platform/framework/files.h"
#include "tests/fuzz/targets/targets.h"

namespace kovu::fuzz {
namespace {

class FuzzTarget : public testing::TestWithParam<Target> {};

TEST_P(FuzzTarget, AcceptsItsSeedsAndSurvivesPastFindings) {
  for (const std::string& seed : GetParam().seeds()) EXPECT_NO_THROW(GetParam().read(seed)) << seed.substr(0, 100);
  std::error_code no_folder;
  for (const auto& file :
       std::filesystem::directory_iterator(TRAVEXOR_FINDINGS / std::filesystem::path(GetParam().name), no_folder)) {
    EXPECT_NO_THROW(Accepts(GetParam(), ReadFile(file))) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(All, FuzzTarget, testing::ValuesIn(Targets().begin(), Targets().end()),
                         [](const auto& target) { return std::string(target.param.name); });

}  // namespace
}  // namespace kovu::fuzz
