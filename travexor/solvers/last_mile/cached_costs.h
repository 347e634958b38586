#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "travexor/vrp/model/impedance_calc.h"

namespace kovu::lmd {

/// The travel times and distances between the places of a last-mile problem, in the analysis units, kept apart from
/// the cost matrix that they come from. Dense, or sparse where only each order's nearest destinations were computed;
/// a pair that is missing cannot be travelled.
class CachedCosts {
 public:
  /// Every pair of `count` places.
  void MakeDense(int32_t count);
  /// Rows to be filled one by one. `hash_factor` sizes each row's table for its count of reachable columns; a factor
  /// that is not above 0 or not a number falls back to 1.5.
  void MakeSparse(int32_t count, double hash_factor);

  bool is_dense() const { return dense_; }
  int32_t size() const { return count_; }
  /// The buckets that a sparse row of `reachable` columns gets.
  size_t BucketsFor(size_t reachable) const;

  /// `columns` and `values` are of the same length.
  void SetRow(int32_t from, const std::vector<int32_t>& columns, const std::vector<VRP::Impedance>& values);
  void Set(int32_t from, int32_t to, VRP::Impedance value);

  /// Infinite for a pair that was not computed or cannot be travelled; 0 from a place to itself.
  VRP::Impedance Get(int32_t from, int32_t to) const;

 private:
  bool dense_ = true;
  int32_t count_ = 0;
  double hash_factor_ = 1.5;
  std::vector<VRP::Impedance> cells_;
  std::vector<std::unordered_map<int32_t, VRP::Impedance>> rows_;
};

/// A route's view of the costs: each leg takes the route's delay on top of its travel time.
class RouteImpedance final : public VRP::Impedance_calc {
 public:
  explicit RouteImpedance(const CachedCosts& costs) : costs_(costs) {}

  void set_leg_delay(double delay) { leg_delay_ = delay; }
  double leg_delay() const { return leg_delay_; }

  bool is_plain() const override { return leg_delay_ == 0; }
  bool is_same(const VRP::Impedance_calc& other) const override;
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override;

 private:
  const CachedCosts& costs_;
  double leg_delay_ = 0;
};

}  // namespace kovu::lmd
