#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovu::RouteIndex {

/// A barrier of a solve on one index junction or index edge.
struct RouteIndexBarrier {
  enum Type : uint32_t { kRestriction = 0, kAddedCost = 1, kScaledCost = 2 };

  double value = 0;         ///< The added cost or the factor; not read for a restriction.
  double fromPosition = 0;  ///< Fractions of the edge in its direction; equal for a point.
  double toPosition = 0;
  uint32_t elementId = 0;
  uint32_t barrierType = kRestriction;
};

enum BarrierSide : uint32_t { kJunctionSide = 0, kEdgeSide = 1 };

/// The barriers of one solve, by the element they lie on, and the costs of the index elements that they change. An
/// element that the table does not know keeps its stored cost. Costs are written by the barrier update and read by the
/// searches of the same solve.
///
/// A cost code is a single-precision cost, or, with bit 31 set, a 1-based entry of the pair list of its weight: a cost
/// that differs between the two directions of a labelled element.
class RouteIndexBarrierTable {
 public:
  explicit RouteIndexBarrierTable(std::vector<uint32_t> weightIds);

  const std::vector<uint32_t>& weightIds() const { return weight_ids_; }

  void AddBarrier(uint32_t side, const RouteIndexBarrier& barrier);
  /// Throws "Barrier should be located on either junctions or edges." for another side.
  void GetBarriers(uint32_t side, uint32_t element, std::vector<RouteIndexBarrier>& out) const;
  bool HasBarriers(uint32_t side, uint32_t element) const;

  bool Has(uint32_t element, uint32_t kind) const { return kind < 4 && codes_[kind].contains(element); }
  /// Whether any cost is stored.
  bool HasCosts() const { return cost_count_ > 0; }
  /// Throws "Error: The barrier table has no stored costs for this weight id." for another.
  size_t WeightIndex(uint32_t weight) const;
  uint32_t GetCode(uint32_t element, uint32_t kind, uint32_t weight) const;
  /// Label mode 0 or 5 reads direction 0 of a pair, 1 direction 1.
  double GetCost(uint32_t element, uint32_t kind, uint32_t weight, uint32_t label_mode) const;
  /// A pair whose direction-1 cost is impassable is kept as its direction-0 cost alone.
  void SetCost(uint32_t element, uint32_t kind, uint32_t weight, std::pair<double, double> costs);
  /// Empties the costs and keeps the barriers.
  void ClearCosts();

 private:
  std::vector<uint32_t> weight_ids_;
  std::array<std::unordered_map<uint32_t, std::vector<uint32_t>>, 4> codes_;
  std::vector<std::vector<std::pair<double, double>>> pairs_;
  std::array<std::unordered_map<uint32_t, std::vector<RouteIndexBarrier>>, 2> barriers_;  ///< In the order added.
  size_t cost_count_ = 0;
};

}  // namespace kovu::RouteIndex
