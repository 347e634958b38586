/*
 * Checks that a failure message is followed by a space and the reason of the failed call, where
 * there is one to tell.
 */
#include "travexor/gptools/helpers/tool_steps.h"

#include <gtest/gtest.h>

#include <new>

namespace kovu {
namespace {

TEST(WithReason, FollowsTheMessageWithTheReasonOfItsCallOrNamesAFailedAllocation) {
  const GPMessage failure = gp::Error(gp::msg::kDirectionsFailed);
  const HRESULT described = Guard([] { throw HrException(E_FAIL, L"The disk is gone."); });
  EXPECT_EQ(WithReason(failure, described).text, failure.text + L" The disk is gone.");
  const HRESULT allocation = Guard([] { throw std::bad_alloc(); });
  EXPECT_EQ(allocation, E_OUTOFMEMORY);
  EXPECT_EQ(WithReason(failure, allocation).text, failure.text + L" Out of memory.");
  // This bare code comes from no guarded call, so the message must not pick up a reason left by
  // the calls above.
  EXPECT_EQ(WithReason(failure, E_ABORT).text, failure.text);
}

}  // namespace
}  // namespace kovu
