#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/attribute_values.h"
#include "platform/network/travel_mode_settings.h"

namespace kovu::route_index {

/// What cannot be passed: the largest finite single-precision value, as the index stores it.
inline constexpr double kImpassable = 3.4028234663852886e38;

/// The costs that one travel mode gives the elements of a network, for its impedance and for each attribute that it
/// accumulates, in the index's terms: an edge costs its whole arc, and a step from one arc onto the next costs the
/// junction between them plus the turn, if any. What a restriction forbids costs kImpassable for every attribute.
class ModeCosts {
 public:
  /// The values must hold the mode's parameter values already.
  ModeCosts(const AttributeValues& values, const TravelModeSettings& mode, std::vector<int32_t> attribute_ids);

  /// Why the index has no place for the mode, or nothing when it has.
  static std::optional<std::wstring> Refusal(const AttributeValues& values, const TravelModeSettings& mode);

  /// The impedance first.
  const std::vector<int32_t>& attribute_ids() const { return attribute_ids_; }
  size_t WeightCount() const { return attribute_ids_.size(); }
  const Graph& graph() const { return graph_; }

  double ArcCost(size_t weight, Arc arc) const;
  double JunctionCost(size_t weight, JunctionIndex junction) const;
  /// The turn alone, without the junction; 0 where there is none.
  double TurnCost(size_t weight, Arc from, Arc to) const;
  /// Whether a search may step from `from` onto `to`, which leaves the head of `from`.
  bool AllowsStep(Arc from, Arc to) const;
  /// Stepping from `from` onto `to`: the junction between them plus the turn, or kImpassable where the mode does not
  /// allow the step or the junction.
  double StepCost(size_t weight, Arc from, Arc to) const;
  /// Whether the step is a plain passing of the junction: no turn feature, no U-turn that the mode forbids and no
  /// cost of an implicit turn.
  bool IsPlainPassing(Arc from, Arc to) const;

 private:
  bool IsRestricted(ElementType type, uint32_t index) const;

  const AttributeValues& values_;
  const Graph& graph_;
  UTurnPolicy u_turns_;
  std::vector<int32_t> attribute_ids_;
  std::vector<int32_t> restriction_ids_;
};

}  // namespace kovu::route_index
