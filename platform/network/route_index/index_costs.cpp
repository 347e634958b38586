/*
 * Prices the elements and steps of a network under one travel mode, for several weights at a time.
 * Weight 0 is the impedance, and it alone, with the restrictions, decides what can be passed; the
 * other weights are attributes summed along the same way. Refusal says beforehand whether a mode
 * can be priced like this, and the cost methods lean on its answer. A step from one arc to the
 * next joins the permission to turn, the junction between them and the turn itself, with
 * kImpassable standing for no way through.
 */
#include "platform/network/route_index/index_costs.h"

#include <ranges>

#include "platform/framework/text.h"
#include "platform/network/accumulated_value.h"
#include "platform/network/network_schema.h"

namespace kovu::route_index {

// The position of an ID in attribute_ids is its weight: with {7, 4}, weight 0 reads attribute 7
// and weight 1 attribute 4. The impedance must come first, so the list may not be empty.
ModeCosts::ModeCosts(const AttributeValues& values, const TravelModeSettings& mode, std::vector<int32_t> attribute_ids)
    : values_(values), graph_(values.graph()), u_turns_(mode.u_turns), attribute_ids_(std::move(attribute_ids)) {
  for (const std::wstring& name : mode.restrictions) restriction_ids_.push_back(values.schema().Attribute(name).id);
}

std::optional<std::wstring> ModeCosts::Refusal(const AttributeValues& values, const TravelModeSettings& mode) {
  const NetworkSchema& schema = values.schema();
  const Graph& graph = values.graph();
  for (const Arc arc : std::views::iota(Arc{0}, graph.ArcCount())) {
    if (graph.IsInsideTurn(arc)) {
      return Format(
          L"The travel mode \"{}\" cannot be indexed: the route index has no place for turns of more than "
          L"two edges.",
          mode.name);
    }
  }
  for (const std::wstring& name : mode.restrictions) {
    const NetworkAttribute* restriction = schema.FindAttribute(name);
    // Avoiding (1.3, say) and preferring (0.8) are both above 0 and are refused; prohibiting, at
    // -1, passes, as IsRestricted can express it.
    if (restriction && values.RestrictionUsage(restriction->id) > 0) {
      return Format(
          L"The travel mode \"{}\" cannot be indexed: it avoids or prefers elements by \"{}\", and the "
          L"route index has no place for that cost.",
          mode.name, restriction->name);
    }
  }
  const NetworkAttribute* impedance = schema.FindAttribute(mode.impedance_attribute);
  // Must stay ahead of the time check, which dereferences the attribute.
  if (!impedance || impedance->usage != AttributeUsage::kCost) {
    return Format(L"The travel mode \"{}\" cannot be indexed: its impedance is no cost attribute.", mode.name);
  }
  for (const ElementType type : {ElementType::kJunction, ElementType::kEdge, ElementType::kTurn}) {
    if (values.DependsOnTime(impedance->id, type)) {
      return Format(L"The travel mode \"{}\" cannot be indexed: its impedance depends on the time of day.", mode.name);
    }
  }
  // The limit counts arcs, not edges: 268,435,455 is the most that is accepted.
  if (graph.ArcCount() >= (uint32_t{1} << 28)) {
    return Format(L"The travel mode \"{}\" cannot be indexed: the network has too many edges for a route index.",
                  mode.name);
  }
  return std::nullopt;
}

// The type decides what the index means: a junction, an arc or a turn. The first restriction with
// a value other than 0 settles it.
bool ModeCosts::IsRestricted(ElementType type, uint32_t index) const {
  for (const int32_t id : restriction_ids_) {
    if (values_.RestrictionUsage(id) > 0) continue;  // avoided or preferred, which Refusal turns away
    const double value = type == ElementType::kJunction ? values_.JunctionValue(id, index)
                         : type == ElementType::kEdge   ? values_.ArcValue(id, index)
                                                        : values_.TurnValue(id, index);
    if (value != 0) return true;
  }
  return false;
}

double ModeCosts::ArcCost(size_t weight, Arc arc) const {
  if (IsRestricted(ElementType::kEdge, arc)) return kImpassable;
  const double impedance = values_.ArcValue(attribute_ids_[0], arc);
  // Written as a negation so that NaN is turned away along with negative costs. The test uses the
  // impedance whatever the weight, so all weights agree on which arcs are open.
  if (!(impedance >= 0) || impedance >= kImpassable) return kImpassable;
  return weight == 0 ? impedance : AccumulatedValue(values_.ArcValue(attribute_ids_[weight], arc));
}

double ModeCosts::JunctionCost(size_t weight, JunctionIndex junction) const {
  if (IsRestricted(ElementType::kJunction, junction)) return kImpassable;
  const double impedance = values_.JunctionValue(attribute_ids_[0], junction);
  if (!(impedance >= 0)) return kImpassable;
  return weight == 0 ? impedance : AccumulatedValue(values_.JunctionValue(attribute_ids_[weight], junction));
}

// For weight 0 a negative value comes back as it is, and AllowsStep reads it as a ban, so ask that
// first. A turn feature takes precedence over an implicit turn; with neither, the turn costs 0.
double ModeCosts::TurnCost(size_t weight, Arc from, Arc to) const {
  const int32_t id = attribute_ids_[weight];
  double value = 0;
  if (const TurnIndex turn = graph_.FindTurn(true, kNoIndex, from, to); turn != kNoIndex) {
    value = values_.TurnValue(id, turn);
  } else if (values_.HasImplicitTurns() && graph_.IsImplicitTurn(from, to)) {
    value = values_.ImplicitTurnValue(id, from, to);
  }
  // Only the impedance decides what can be passed; an attribute accumulated along the way adds nothing where it
  // cannot traverse.
  return weight == 0 ? value : AccumulatedValue(value);
}

bool ModeCosts::AllowsStep(Arc from, Arc to) const {
  if (to == graph_.opposite[from] && !graph_.AllowsUTurn(u_turns_, graph_.head[from])) return false;
  if (const TurnIndex turn = graph_.FindTurn(true, kNoIndex, from, to); turn != kNoIndex) {
    if (IsRestricted(ElementType::kTurn, turn)) return false;
  }
  return TurnCost(0, from, to) >= 0;
}

double ModeCosts::StepCost(size_t weight, Arc from, Arc to) const {
  if (!AllowsStep(from, to)) return kImpassable;
  const double junction = JunctionCost(weight, graph_.head[from]);
  // JunctionCost does not cap a huge impedance, so for another weight it could return a small
  // number at a closed junction; the second test catches that.
  if (junction >= kImpassable || JunctionCost(0, graph_.head[from]) >= kImpassable) return kImpassable;
  // The arcs' own costs are not included: a junction of 2 and a turn of 3 make 5.
  return junction + TurnCost(weight, from, to);
}

// A turn feature rules a step out even when it costs nothing. The junction's cost is not looked
// at, so a plain passing may still have a StepCost above 0.
bool ModeCosts::IsPlainPassing(Arc from, Arc to) const {
  if (graph_.FindTurn(true, kNoIndex, from, to) != kNoIndex || !AllowsStep(from, to)) return false;
  for (size_t weight = 0; weight < WeightCount(); ++weight)
    if (TurnCost(weight, from, to) != 0) return false;
  return true;
}

}  // namespace kovu::route_index
