#pragma once

#include <cstdint>
#include <vector>

#include "travexor/vrp/model/impedance_calc.h"

namespace kovu {

/// The travel times and distances between the places of a fleet problem, kept apart from the cost matrix that they
/// come from. Dense, or sparse where only each order's nearest destinations were computed; a pair that is missing
/// cannot be travelled. A sparse matrix may still hold whole rows, for the places that every other one must reach.
///
/// A sparse row keeps its drivable pairs only: a bit for each column says whether it is stored, and the stored
/// columns lie in buckets by their number modulo the bucket count, ascending within each bucket.
class CachedCosts {
 public:
  /// Every pair of `count` places.
  void MakeDense(int32_t count);
  /// Rows to be filled one by one. `hash_factor` sizes each row's buckets for its count of stored columns; a factor
  /// that is not above 0 or not a number falls back to 1.5.
  void MakeSparse(int32_t count, double hash_factor);

  bool is_dense() const { return dense_; }
  int32_t size() const { return count_; }
  /// The buckets that a sparse row of `stored` columns gets: none for an empty row.
  size_t BucketsFor(size_t stored) const;

  /// `columns` and `values` are of the same length; a column named twice keeps its last value. In a sparse matrix
  /// the row becomes sparse.
  void SetRow(int32_t from, const std::vector<int32_t>& columns, const std::vector<VRP::Impedance>& values);
  /// The same, but a whole row also in a sparse matrix.
  void SetWholeRow(int32_t from, const std::vector<int32_t>& columns, const std::vector<VRP::Impedance>& values);
  /// Adds pairs to a row, keeping those it has.
  void AddToRow(int32_t from, const std::vector<int32_t>& columns, const std::vector<VRP::Impedance>& values);
  void Set(int32_t from, int32_t to, VRP::Impedance value) { AddToRow(from, {to}, {value}); }

  /// Infinite for a pair that was not computed or cannot be travelled; 0 from a place to itself.
  VRP::Impedance Get(int32_t from, int32_t to) const;

 private:
  struct Row {
    bool whole = false;
    /// A whole row: one value for each column. A sparse row: the values of `keys`.
    std::vector<VRP::Impedance> values;
    std::vector<int32_t> keys;
    /// Where each bucket begins in `keys`, and where the last one ends.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> stored;  ///< One bit for each column.
  };

  void CheckRow(int32_t from) const;
  void StoreSparse(Row& row, std::vector<std::pair<int32_t, VRP::Impedance>> pairs) const;
  static VRP::Impedance Find(const Row& row, int32_t to);

  bool dense_ = true;
  int32_t count_ = 0;
  double hash_factor_ = 1.5;
  /// A dense matrix, row by row.
  std::vector<VRP::Impedance> cells_;
  /// A sparse matrix.
  std::vector<Row> rows_;
};

/// A route's view of the costs: each leg takes the route's delay on top of its travel time.
class CachedImpedanceCalc final : public VRP::Impedance_calc {
 public:
  explicit CachedImpedanceCalc(const CachedCosts& costs, VRP::Duration leg_delay = {})
      : costs_(costs), leg_delay_(leg_delay) {}

  void set_leg_delay(VRP::Duration delay) { leg_delay_ = delay; }
  VRP::Duration leg_delay() const { return leg_delay_; }

  bool is_plain() const override { return leg_delay_.value == 0; }
  bool is_same(const VRP::Impedance_calc& other) const override;
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override;

 private:
  const CachedCosts& costs_;
  VRP::Duration leg_delay_;
};

}  // namespace kovu
