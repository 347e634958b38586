/*
 * Tests a table of travel costs between numbered places, stored sparse or dense, and the
 * calculator that reads it with an optional delay per leg. A pair that was not stored reads as not
 * drivable, while a place to itself costs no time. A random test holds the table's answers against
 * a std::map filled with the same pairs.
 */
#include "travexor/solvers/framework/vrp/cached_costs.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

namespace kovu {
namespace {

TEST(CachedCosts, ASparseRowKnowsOnlyItsComputedPairs) {
  // NaN is listed because it compares false with everything, so a plain test for zero or less
  // would let it through. With the fallback, 10 pairs times 1.5 give 15 buckets.
  for (const double factor : {0.0, -2.0, std::nan(""), 1.5}) {
    CachedCosts costs;
    costs.MakeSparse(3, factor);
    // A factor that would leave a row without buckets falls back to 1.5.
    EXPECT_EQ(costs.BucketsFor(10), 15u) << factor;
    EXPECT_EQ(costs.BucketsFor(0), 0u) << factor;
    costs.SetRow(0, {1}, {{VRP::Duration{2.0}, VRP::Distance{30.0}}});
    // Row 1 is set but empty and row 2 is never set. Both must answer without a stored pair to
    // look at.
    costs.SetRow(1, {}, {});
    EXPECT_EQ(costs.Get(0, 1).time, 2.0);
    EXPECT_FALSE(costs.Get(0, 2).is_drivable());
    EXPECT_FALSE(costs.Get(1, 0).is_drivable());
    EXPECT_FALSE(costs.Get(2, 0).is_drivable());
    EXPECT_EQ(costs.Get(2, 2).time, 0.0);
  }
}

/// Random rows of random density, against a map of the same pairs: sparse rows, whole rows among them, pairs added
/// later and columns named twice.
TEST(CachedCosts, EveryMatrixAnswersWhatWasStored) {
  std::mt19937 random(7);
  for (const double factor : {0.3, 1.0, 1.5, 4.0}) {
    for (const bool dense : {false, true}) {
      const int32_t count = 70;
      CachedCosts costs;
      // The factor matters only to the sparse form, but the generator runs on, so the dense passes
      // get fresh rows too.
      dense ? costs.MakeDense(count) : costs.MakeSparse(count, factor);
      std::map<std::pair<int32_t, int32_t>, VRP::Impedance> expected;
      for (int32_t from = 0; from < count; ++from) {
        std::vector<int32_t> columns;
        std::vector<VRP::Impedance> values;
        // From 0 to 69 picks out of 70 columns, so a row may be empty and a column may come up
        // repeatedly.
        const int32_t stored = static_cast<int32_t>(random() % count);
        for (int32_t k = 0; k < stored; ++k) {
          columns.push_back(static_cast<int32_t>(random() % count));
          // Some pairs cannot be travelled, and are not stored.
          values.push_back({VRP::Duration{random() % 9 == 0 ? VRP::kInfinity : static_cast<double>(random() % 1000)},
                            VRP::Distance{1.0 * k}});
        }
        std::map<int32_t, VRP::Impedance> row;
        // The last value given for a column wins, even an infinite one: column 4 given 7 and then
        // infinity is expected to be not drivable.
        for (size_t k = 0; k < columns.size(); ++k) row[columns[k]] = values[k];
        from % 5 == 0 ? costs.SetWholeRow(from, columns, values) : costs.SetRow(from, columns, values);
        // May hit a column the row already has, in which case the added value replaces the old
        // one.
        const int32_t later = static_cast<int32_t>(random() % count);
        costs.AddToRow(from, {later}, {{VRP::Duration{0.5}, VRP::Distance{0.5}}});
        row[later] = {VRP::Duration{0.5}, VRP::Distance{0.5}};
        for (const auto& [to, value] : row) expected[{from, to}] = value;
      }
      for (int32_t from = 0; from < count; ++from) {
        for (int32_t to = 0; to < count; ++to) {
          const VRP::Impedance got = costs.Get(from, to);
          const auto found = expected.find({from, to});
          // A random column may equal its own row. Whatever was stored there, the time must read
          // 0.
          if (from == to) {
            EXPECT_EQ(got.time, 0.0);
          } else if (found == expected.end() || !found->second.is_drivable()) {
            EXPECT_FALSE(got.is_drivable()) << from << " " << to;
          } else {
            // Exact equality is fair, as whole numbers below 1000 and 0.5 have exact binary forms.
            EXPECT_EQ(got.time, found->second.time) << from << " " << to;
            EXPECT_EQ(got.distance, found->second.distance) << from << " " << to;
          }
        }
      }
    }
  }
}

TEST(CachedCosts, ARouteAddsItsDelayToEveryLegThatCanBeDriven) {
  CachedCosts costs;
  costs.MakeDense(3);
  costs.Set(0, 1, {VRP::Duration{2.0}, VRP::Distance{30.0}});
  // Both calculators read the same table, so they differ only in the delay.
  CachedImpedanceCalc plain(costs), delayed(costs);
  delayed.set_leg_delay(VRP::Duration{0.5});
  EXPECT_TRUE(plain.is_plain());
  EXPECT_FALSE(delayed.is_plain());
  EXPECT_FALSE(plain.is_same(delayed));
  EXPECT_TRUE(delayed.is_same(CachedImpedanceCalc(costs, VRP::Duration{0.5})));
  EXPECT_EQ(delayed.get_impedance(0, 1).time, 2.5);
  EXPECT_EQ(delayed.get_impedance(0, 1).distance, 30.0);
  // The delay must not turn a missing pair into a leg.
  EXPECT_FALSE(delayed.get_impedance(1, 0).is_drivable());
  // Staying in place is no leg, so the time is 0 and not 0.5.
  EXPECT_EQ(delayed.get_impedance(1, 1).time, 0.0);
}

}  // namespace
}  // namespace kovu
