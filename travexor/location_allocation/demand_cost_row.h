#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "travexor/location_allocation/sparse_row_matrix.h"

namespace kovu::location_allocation {

/// One demand point's costs as the swap search reads them: the stored costs of its cost-matrix row, and the default
/// that every other facility costs it.
class DemandCostRow {
 public:
  DemandCostRow(const SparseRowMatrix& matrix, int32_t demand);

  double Cost(int32_t facility) const;
  double Default() const { return default_; }
  /// Ascending facility order.
  std::span<const SparseRowMatrix::Cell> Stored() const { return stored_; }
  int32_t StoredCount() const { return static_cast<int32_t>(stored_.size()); }

 private:
  double default_;
  std::vector<SparseRowMatrix::Cell> stored_;
  int32_t lowest_ = INT32_MAX;
  int32_t highest_ = -1;
  std::span<const double> dense_;
  int32_t dense_first_ = 0;
};

/// The facility a demand point goes to, and what it costs there; facility -1 is none.
struct NearestPair {
  int32_t facility = -1;
  double cost = 0.0;
  friend bool operator==(const NearestPair&, const NearestPair&) = default;
};

}  // namespace kovu::location_allocation
