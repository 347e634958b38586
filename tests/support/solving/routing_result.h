#pragma once

#include <gtest/gtest.h>

#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu::test {

/// What a fleet's or a last-mile solve left in its context when it was looked at: the result, and the internal route
/// context that holds the routes' paths, with that context's own result. Each is null where there is none.
struct RoutingResult {
  explicit RoutingResult(IRZContext& context)
      : result(Get(&context, &IRZContext::get_Result)), routing(As<IRZVRPResult>(result)) {
    if (routing) paths = Get(routing, &IRZVRPResult::get_InternalRouteContext);
    if (paths) routes = Get(paths, &IRZContext::get_Result);
  }

  Ref<IRZResult> result;
  Ref<IRZVRPResult> routing;
  Ref<IRZContext> paths;
  Ref<IRZResult> routes;
};

/// After a solve that succeeded: the context kept `result` and it is valid again, with valid routes of their own rather
/// than those of `earlier`.
inline void ExpectTheSameResultWithNewRoutes(IRZContext& context, const Ref<IRZResult>& result,
                                             const RoutingResult& earlier) {
  const RoutingResult last(context);
  EXPECT_EQ(last.result, result);
  EXPECT_TRUE(Get(result, &IRZResult::get_HasValidResult));
  ASSERT_TRUE(last.paths);
  EXPECT_NE(last.paths, earlier.paths);
  EXPECT_TRUE(Get(last.routes, &IRZResult::get_HasValidResult));
}

/// After a solve that failed or was cancelled: the context kept the result of `earlier`, which answers as not valid and
/// hands out no routes of the failed solve; at most those of `earlier`, which answer as not valid too.
inline void ExpectTheSameResultWithoutRoutesOfItsOwn(IRZContext& context, const RoutingResult& earlier) {
  const RoutingResult now(context);
  EXPECT_EQ(now.result, earlier.result);
  EXPECT_FALSE(Get(earlier.result, &IRZResult::get_HasValidResult));
  EXPECT_TRUE(!now.paths || now.paths == earlier.paths);
  EXPECT_FALSE(earlier.routes && Get(earlier.routes, &IRZResult::get_HasValidResult));
}

}  // namespace kovu::test
