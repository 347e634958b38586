#pragma once

#include <filesystem>

namespace kovu::test {

/// The folder of real networks and benchmark instances; empty if the build was not given one.
std::filesystem::path TestData();

}  // namespace kovu::test

#define SKIP_WITHOUT_TEST_DATA() \
  if (::kovu::test::TestData().empty()) GTEST_SKIP() << "TRAVEXOR_TEST_DATA is not set"
