#include <gmock/gmock.h>

#include "travexor/solvers/last_mile/cached_costs.h"

namespace kovu::lmd {
namespace {

TEST(CachedCosts, ASparseRowKnowsOnlyItsComputedPairs) {
  for (const double factor : {0.0, -2.0, std::nan(""), 1.5}) {
    CachedCosts costs;
    costs.MakeSparse(3, factor);
    // A factor that would leave a row without buckets falls back to 1.5.
    EXPECT_EQ(costs.BucketsFor(10), 15u) << factor;
    costs.SetRow(0, {1}, {{2.0, 30.0}});
    EXPECT_EQ(costs.Get(0, 1).time, 2.0);
    EXPECT_FALSE(costs.Get(0, 2).is_drivable());
    EXPECT_FALSE(costs.Get(1, 0).is_drivable());
    EXPECT_EQ(costs.Get(2, 2).time, 0.0);
  }
}

TEST(CachedCosts, ARouteAddsItsDelayToEveryLegThatCanBeDriven) {
  CachedCosts costs;
  costs.MakeDense(3);
  costs.Set(0, 1, {2.0, 30.0});
  RouteImpedance plain(costs), delayed(costs);
  delayed.set_leg_delay(0.5);
  EXPECT_TRUE(plain.is_plain());
  EXPECT_FALSE(delayed.is_plain());
  EXPECT_FALSE(plain.is_same(delayed));
  EXPECT_EQ(delayed.get_impedance(0, 1).time, 2.5);
  EXPECT_EQ(delayed.get_impedance(0, 1).distance, 30.0);
  EXPECT_FALSE(delayed.get_impedance(1, 0).is_drivable());
  EXPECT_EQ(delayed.get_impedance(1, 1).time, 0.0);
}

}  // namespace
}  // namespace kovu::lmd
