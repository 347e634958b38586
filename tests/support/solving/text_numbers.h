#pragma once

#include <span>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "travexor/base/resource_string.h"

namespace kovu::test {

/// Users look a text up by its number, so each text that has one must keep it.
inline void ExpectNumbers(std::span<const std::pair<ResourceString, int>> texts) {
  for (const auto& [text, number] : texts)
    EXPECT_EQ(text.id, number) << testing::PrintToString(std::wstring(text.text));
}

}  // namespace kovu::test
