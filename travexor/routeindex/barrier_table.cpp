/*
 * Files barriers by side and element, and changed costs by kind and element as lists of codes, one
 * per weight. SetCost appends to such a list while GetCode and GetCost read it by the weight's
 * position in weight_ids_, so the order of writing decides which weight a code belongs to. Codes
 * for pairs point into pairs_, which is why ClearCosts empties both together.
 */
#include "travexor/routeindex/barrier_table.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "travexor/routeindex/index_error.h"
#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {

namespace {

constexpr double kImpassableCost = 3.4028234663852886e38;
constexpr uint32_t kPairCode = 0x80000000u;

uint32_t SideIndex(uint32_t side) {
  Require(side <= kEdgeSide, "Barrier should be located on either junctions or edges.");
  return side;
}

}  // namespace

RouteIndexBarrierTable::RouteIndexBarrierTable(std::vector<uint32_t> weightIds)
    : weight_ids_(std::move(weightIds)), pairs_(weight_ids_.size()) {}

void RouteIndexBarrierTable::AddBarrier(uint32_t side, const RouteIndexBarrier& barrier) {
  // The list comes into being with its first barrier, so HasBarriers can test for the key alone.
  barriers_[side == kJunctionSide ? 0 : 1][barrier.elementId].push_back(barrier);
}

void RouteIndexBarrierTable::GetBarriers(uint32_t side, uint32_t element, std::vector<RouteIndexBarrier>& out) const {
  out.clear();
  const auto& filed = barriers_[SideIndex(side)];
  if (const auto found = filed.find(element); found != filed.end()) out = found->second;
}

bool RouteIndexBarrierTable::HasBarriers(uint32_t side, uint32_t element) const {
  return barriers_[SideIndex(side)].contains(element);
}

size_t RouteIndexBarrierTable::WeightIndex(uint32_t weight) const {
  const auto found = std::ranges::find(weight_ids_, weight);
  Require(found != weight_ids_.end(), "Error: The barrier table has no stored costs for this weight id.");
  return static_cast<size_t>(found - weight_ids_.begin());
}

uint32_t RouteIndexBarrierTable::GetCode(uint32_t element, uint32_t kind, uint32_t weight) const {
  const std::vector<uint32_t>& codes = codes_.at(kind).at(element);
  return codes.at(WeightIndex(weight));
}

double RouteIndexBarrierTable::GetCost(uint32_t element, uint32_t kind, uint32_t weight, uint32_t label_mode) const {
  const std::vector<uint32_t>& codes = codes_.at(kind).at(element);
  const size_t index = WeightIndex(weight);
  const uint32_t code = codes.at(index);
  if ((code & kPairCode) == 0) return std::bit_cast<float>(code);
  // Entries count from 1: code 0x80000003 reads position 2 of this weight's list.
  const std::pair<double, double>& pair = pairs_[index].at((code & ~kPairCode) - 1);
  if (label_mode == 0 || label_mode == 5) return ToSingle(pair.first);
  Require(label_mode == 1, "Error: The table only supports R and RGR label storage (like the bypass path schema).");
  return ToSingle(pair.second);
}

void RouteIndexBarrierTable::SetCost(uint32_t element, uint32_t kind, uint32_t weight,
                                     std::pair<double, double> costs) {
  const size_t index = WeightIndex(weight);
  uint32_t code;
  if (costs.second != kImpassableCost) {
    pairs_[index].push_back(costs);
    // Taken after the push, the size is the new entry's 1-based number, so the first pair gets
    // 0x80000001.
    code = static_cast<uint32_t>(pairs_[index].size()) | kPairCode;
  } else {
    code = std::bit_cast<uint32_t>(ToSingle(costs.first));
  }
  // With weight ids {7, 9}, the cost for 7 must be set before that for 9, and each once; a
  // repeated call adds a code instead of replacing one.
  codes_.at(kind)[element].push_back(code);
  ++cost_count_;
}

void RouteIndexBarrierTable::ClearCosts() {
  for (auto& codes : codes_) codes.clear();
  // Only the inner lists are emptied; pairs_ keeps one per weight, which SetCost indexes
  // unchecked.
  for (auto& pairs : pairs_) pairs.clear();
  cost_count_ = 0;
}

}  // namespace kovu::RouteIndex
