#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/network/elements.h"
#include "platform/network/graph.h"
#include "platform/network/network_schema.h"

namespace kovu {

class LiveSpeeds;
class TimeZone;
struct TimeZoneRule;

/// The time at which an element is evaluated: an OLE date in the element's own time zone.
struct When {
  double time = 0;  ///< 0 or less for no time.
  TimeDirection direction = TimeDirection::kForward;
  /// The same moment in UTC where the caller knows it, else 0. The clocks repeat an hour where daylight saving time
  /// ends, and only this tells its two halves apart.
  double utc = 0;

  bool IsGiven() const { return time > 0; }
};

/// The values of a network's attributes under one set of parameter values: the one meaning of evaluators that the
/// forward star and the search engine share.
///
/// Values are doubles. A negative cost means not traversable; booleans are 0 and 1; a descriptor without a value is
/// NaN. Only edges depend on time. Copying costs a few small allocations and no pass over the network; any number of
/// threads may read one object. The members that take an index do not check it or the attribute ID.
class AttributeValues {
 public:
  /// With the default parameter values. Throws when the graph was not built for this schema.
  AttributeValues(std::shared_ptr<const Graph> graph, std::shared_ptr<const NetworkSchema> schema);

  const Graph& graph() const { return *graph_; }
  const NetworkSchema& schema() const { return *schema_; }

  /// Gives the listed parameters these values, converted to their declared types, and all others their defaults. A
  /// null or empty value stands for the default, and a restriction usage may be given as its keyword. Throws
  /// BadParameterValue and then changes nothing.
  void SetParameterValues(std::span<const NetworkParameterValue> values);

  /// The live speeds that traffic evaluators read first at a time of day; null for none. Copies taken before keep
  /// the speeds they had.
  void SetLiveSpeeds(std::shared_ptr<const LiveSpeeds> speeds) { live_ = std::move(speeds); }
  const std::shared_ptr<const LiveSpeeds>& live_speeds() const { return live_; }

  /// Null when there is no such parameter.
  Variant ParameterValue(int32_t attribute_id, std::wstring_view parameter_name) const;

  /// The current value of a restriction's usage parameter.
  double RestrictionUsage(int32_t attribute_id) const;

  // By index, for inner loops.

  double JunctionValue(int32_t attribute_id, JunctionIndex junction) const {
    const Plan& plan = PlanOf(attribute_id, ElementType::kJunction);
    return plan.steps.empty() ? plan.column[junction] : ComputeJunctionValue(plan, junction);
  }

  /// A cost is taken over `share` of the arc's length; other attributes have one value everywhere on it. For a cost
  /// that depends on time, leaving later never means arriving earlier, and forward and backward times are inverses.
  double ArcValue(int32_t attribute_id, Arc arc, double share = 1, When when = {}) const {
    const Plan& plan = PlanOf(attribute_id, ElementType::kEdge);
    return plan.steps.empty() ? plan.ShareOf(plan.column[arc], share) : ComputeArcValue(plan, arc, share, when);
  }

  double TurnValue(int32_t attribute_id, TurnIndex turn) const;

  /// The arcs are in the order of travel.
  double ImplicitTurnValue(int32_t attribute_id, Arc from, Arc to) const;

  /// The column that holds the attribute's final values on elements of this kind, or null when some of them are worked
  /// out at solve time.
  const Column* PlainColumn(int32_t attribute_id, ElementType type) const {
    const Plan& plan = PlanOf(attribute_id, type);
    return plan.steps.empty() ? &plan.column : nullptr;
  }

  // By element. An unknown attribute ID throws.

  void CheckAttributeId(int32_t attribute_id) const {
    if (static_cast<size_t>(attribute_id) - 1 >= parameters_.size()) schema_->Attribute(attribute_id);
  }

  double Value(Junction junction, int32_t attribute_id) const;
  double Value(Turn turn, int32_t attribute_id) const;
  double Value(Edge edge, int32_t attribute_id, When when = {}) const { return Value(edge, attribute_id, 0, 1, when); }

  /// Over the stretch between two fractions, in either order.
  double Value(Edge edge, int32_t attribute_id, double from, double to, When when = {}) const;

  /// A value as a Variant of the attribute's data type; null for NaN.
  Variant ToVariant(int32_t attribute_id, double value) const;

  /// Whether the attribute is known to have this value on every element of the kind; for turns, implicit ones included.
  bool IsConstant(int32_t attribute_id, ElementType type, double value) const;
  bool IsConstantOnImplicitTurns(int32_t attribute_id, double value) const;

  bool DependsOnTime(int32_t attribute_id, ElementType type) const;

  /// Whether some attribute may be other than 0 on an implicit turn. Otherwise searches meet no implicit turns.
  bool HasImplicitTurns() const { return has_implicit_turns_; }

  /// The ID of the element's time zone, or 0 when it has none. A junction or turn takes the zone of its edges.
  int32_t TimeZoneOfArc(Arc arc) const;
  int32_t TimeZoneOf(Edge edge) const { return TimeZoneOfArc(edge.arc()); }
  int32_t TimeZoneOf(Junction junction) const;
  int32_t TimeZoneOf(Turn turn) const { return TimeZoneOf(turn.LastEdge()); }

  /// Converts an OLE date. Zone 0 leaves it as it is; an unknown zone throws.
  double UtcToLocal(int32_t zone_id, double utc) const;
  double LocalToUtc(int32_t zone_id, double local) const;
  /// The rule that the zone keeps its clocks by; zone 0 keeps UTC. An unknown zone throws.
  TimeZoneRule RuleOfZone(int32_t zone_id) const;

 private:
  struct Zones;

  /// How the value comes about on the elements of one source and direction.
  struct Step {
    enum class Kind { kStored, kFunction, kTurnDelay, kTraffic };

    Kind kind = Kind::kStored;
    int32_t operand_id = 0;  // the attribute that a function reads, or the time-neutral attribute of traffic
    FunctionOperator op = FunctionOperator::kAdd;
    double argument = 0;  // the second operand, or the value of an implicit turn whose kind is kStored
    const TurnDelayEvaluator* delays = nullptr;
  };

  /// How one attribute is evaluated on one kind of element.
  struct Plan {
    Column column;
    std::vector<Step> steps;  // by twice the source's place, plus 1 against; empty when all are stored
    bool is_cost = false;
    double units_per_second = 0;

    double ShareOf(double value, double share) const { return is_cost && value >= 0 ? value * share : value; }
  };

  const Plan& PlanOf(int32_t attribute_id, ElementType type) const {
    return plans_[(attribute_id - 1) * 3 + static_cast<int>(type) - 1];
  }

  void MakePlans();
  Plan MakePlan(const NetworkAttribute& attribute, ElementType type) const;
  Step MakeStep(const NetworkAttribute& attribute, const Evaluator* evaluator) const;
  double ComputeJunctionValue(const Plan& plan, JunctionIndex junction) const;
  double ComputeArcValue(const Plan& plan, Arc arc, double share, When when) const;
  double ArcFunctionValue(const Plan& plan, const Step& step, Arc arc, double share, When when) const;
  double HistoricalTrafficValue(const Plan& plan, const Step& step, Arc arc, double share, When when) const;
  double LiveTrafficValue(const Plan& plan, const Step& step, Arc arc, double share, When when) const;
  double TurnDelay(const Plan& plan, const TurnDelayEvaluator& delays, Arc from, Arc to) const;
  const TimeZone& Zone(int32_t zone_id) const;
  /// The zones of the network, looked up on the first call.
  const Zones& LoadedZones() const;

  std::shared_ptr<const Graph> graph_;
  std::shared_ptr<const NetworkSchema> schema_;
  std::vector<std::vector<Variant>> parameters_;  // by attribute, in the order of its parameters
  std::vector<Plan> plans_;
  std::vector<Step> implicit_turn_steps_;  // by attribute
  std::shared_ptr<Zones> zones_;
  std::shared_ptr<const LiveSpeeds> live_;
  int32_t live_length_id_ = 0;
  double kilometers_per_length_unit_ = 0;
  bool has_implicit_turns_ = false;
  int32_t hierarchy_id_ = 0;
  int32_t time_zone_id_ = 0;
};

/// A parameter that the network lacks, or a value that does not convert to its type.
class BadParameterValue : public HrException {
 public:
  explicit BadParameterValue(const NetworkParameterValue& value);
  ~BadParameterValue() override;

  std::wstring attribute_name;
  std::wstring parameter_name;
};

}  // namespace kovu
