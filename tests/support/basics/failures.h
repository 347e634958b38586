#pragma once

#include <gtest/gtest.h>

#include "platform/com/calls.h"
#include "platform/com/utf8.h"

namespace kovu::test {

/// How a body ended, whether it threw or returned a code.
struct Outcome {
  HRESULT code;
  std::string description;
};

template <class Body>
Outcome OutcomeOf(Body&& body) {
  SetErrorInfo(std::nullopt);
  const HRESULT code = Guard([&] {
    if constexpr (std::is_same_v<decltype(body()), HRESULT>) {
      return body();
    } else {
      body();
    }
  });
  return {code, ToUtf8(ErrorDescription(code))};
}

inline ::testing::AssertionResult IsOk(HRESULT code) {
  if (code == S_OK) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << HrException(code).what();
}

}  // namespace kovu::test

#define EXPECT_OK(call) EXPECT_TRUE(::kovu::test::IsOk(call))
#define ASSERT_OK(call) ASSERT_TRUE(::kovu::test::IsOk(call))
/// Expects the expression to throw or return `expected`.
#define EXPECT_FAILS(expected, ...) EXPECT_EQ(::kovu::test::OutcomeOf([&] { return __VA_ARGS__; }).code, expected)
