#include "platform/network/attribute_values.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/com/ole_date.h"
#include "platform/framework/text.h"
#include "platform/framework/time_zone.h"
#include "platform/network/errors.h"
#include "platform/network/live_feeds.h"
#include "platform/network/live_traffic.h"
#include "platform/network/traffic.h"

namespace kovu {
namespace {

/// A moment at which a zone's offset from UTC changes, with the offsets in minutes before and after it.
struct ZoneChange {
  double utc = 0;
  double before = 0;
  double after = 0;
};

/// The changes of a zone's offset from 1900 to 2200, in the order of time, and where to begin to look for those after
/// a moment: every edge that a search with a time of day relaxes asks, so a look must not search them all.
class ZoneChanges {
 public:
  explicit ZoneChanges(const TimeZone& zone) {
    const OleDate first = *OleDate::FromCivil({1900, 1, 1});
    const double last = OleDate::FromCivil({2200, 1, 1})->days;
    double offset = zone.OffsetMinutes(first);
    for (std::optional<OleDate> change = zone.NextChange(first); change && change->days < last;
         change = zone.NextChange(*change)) {
      const double after = zone.OffsetMinutes(*change);
      changes_.push_back({change->days, offset, after});
      offset = after;
    }
    if (changes_.empty()) return;
    first_day_ = std::floor(changes_.front().utc);
    const auto buckets = static_cast<size_t>((changes_.back().utc - first_day_) / kBucketDays) + 1;
    for (size_t bucket = 0, change = 0; bucket < buckets; ++bucket) {
      while (changes_[change].utc < first_day_ + static_cast<double>(bucket) * kBucketDays) ++change;
      first_in_bucket_.push_back(static_cast<uint32_t>(change));
    }
  }

  bool empty() const { return changes_.empty(); }
  const std::vector<ZoneChange>& all() const { return changes_; }

  /// The first change after `utc`, or the end.
  std::vector<ZoneChange>::const_iterator After(double utc) const {
    const double bucket = (utc - first_day_) / kBucketDays;
    if (!(bucket < static_cast<double>(first_in_bucket_.size()))) return changes_.end();
    if (bucket < 0) return changes_.begin();
    auto change = changes_.begin() + first_in_bucket_[static_cast<size_t>(bucket)];
    while (change != changes_.end() && change->utc <= utc) ++change;
    return change;
  }

 private:
  /// Clocks change a few times a year at the most, so a bucket holds few changes.
  static constexpr double kBucketDays = 32;

  std::vector<ZoneChange> changes_;
  double first_day_ = 0;
  std::vector<uint32_t> first_in_bucket_;  ///< The first change at or after the start of each bucket.
};

/// A local time given without its moment, within a day of a change of the clocks, with its moment. A time in the hour
/// that the clocks skip is read an hour later, as 03:30 for 02:30, so that its profile is that of the hour that the
/// clocks show then; one in the hour that they repeat is the first of the two.
When WithMomentNearChange(const TimeZone& zone, const ZoneChanges& changes, When when) {
  if (when.utc > 0 || changes.empty()) return when;
  const auto near = changes.After(when.time - 1);
  if (near == changes.all().end() || near->utc > when.time + 1) return when;
  when.utc = zone.ToUtc({when.time}).days;
  // Elsewhere the way there and back may change the last bits of the time.
  const double local = zone.ToLocal({when.utc}).days;
  if (std::abs(local - when.time) * kMinutesPerDay > 0.5) when.time = local;
  return when;
}

/// Adds to `shifts` the jumps of the local clock, where daylight saving time begins or ends, within `minutes` of
/// travel from `when` that come after those that it holds; false when there are no more. The profiles follow the local
/// clock; until it jumps, the way goes as it would without the jump, so the jumps met are those within the time that
/// the way takes with the jumps found so far.
bool AddClockShiftsWithin(const TimeZone& zone, const ZoneChanges& changes, When when, double minutes,
                          std::vector<ClockShift>& shifts) {
  if (changes.empty() || !std::isfinite(minutes)) return false;
  const bool backward = when.direction == TimeDirection::kBackward;
  const double span = minutes / kMinutesPerDay;
  double start = when.utc;
  if (start <= 0) {
    // An offset is less than a day, so the local time tells whether a change lies near before it is converted.
    const auto near = changes.After(when.time - 1 - (backward ? span : 0));
    if (near == changes.all().end() || near->utc > when.time + 1 + (backward ? 0 : span)) return false;
    start = zone.ToUtc({when.time}).days;
  }
  const std::vector<ZoneChange>& all = changes.all();
  // The changes before the start lie below this one, those after it from here on.
  const auto after_start = static_cast<size_t>(changes.After(start) - all.begin());
  const size_t known = shifts.size();
  if (!backward) {
    for (size_t i = after_start + known; i < all.size() && all[i].utc < start + span; ++i)
      shifts.push_back({.after = (all[i].utc - start) * kMinutesPerDay, .minutes = all[i].after - all[i].before});
  } else {
    for (size_t i = after_start - known; i > 0 && all[i - 1].utc > start - span; --i)
      shifts.push_back(
          {.after = (start - all[i - 1].utc) * kMinutesPerDay, .minutes = all[i - 1].before - all[i - 1].after});
  }
  return shifts.size() > known;
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// Live data comes in slices of a minute or more, so a stretch meets no more than this many of them.
constexpr int kMostLivePieces = 100000;
// A way that ends within a micrometre, or within 60 microseconds, of a piece's end ends in that piece: a time found
// going forward then leads back to the same start, not to the far side of a standstill. A date of this century is
// rounded to about a microsecond, so the times of a way found backward and driven again forward differ by that much.
constexpr double kSameKilometers = 1e-9;
constexpr double kSameMinutes = 1e-6;

double NumberOf(const Variant& value) {
  return value.Type() == VT_BOOL ? value.ToBool() : value.TryDouble().value_or(kNoValue);
}

/// Nothing when the operator is no comparison.
std::optional<bool> Compare(FunctionOperator op, double a, double b) {
  switch (op) {
    case FunctionOperator::kLess:
      return a < b;
    case FunctionOperator::kLessOrEqual:
      return a <= b;
    case FunctionOperator::kEqual:
      return a == b;
    case FunctionOperator::kNotEqual:
      return a < b || a > b;
    case FunctionOperator::kGreaterOrEqual:
      return a >= b;
    case FunctionOperator::kGreater:
      return a > b;
    default:
      return std::nullopt;
  }
}

double Calculate(FunctionOperator op, double a, double b) {
  if (std::isnan(b)) return a;
  switch (op) {
    case FunctionOperator::kAdd:
      return a + b;
    case FunctionOperator::kSubtract:
      return a - b;
    case FunctionOperator::kMultiply:
      return a * b;
    default:
      return a / b;
  }
}

double ApplyFunction(FunctionOperator op, double operand, double argument, bool is_cost) {
  if (const std::optional<bool> truth = Compare(op, operand, argument)) return *truth;
  const double value = Calculate(op, operand, argument);
  if (!is_cost) return value;
  return operand >= 0 && value >= 0 && std::isfinite(value) ? value : kNotTraversable;
}

TurnCategory CategoryOf(const Graph& graph, const TurnDelayEvaluator& delays, Arc from, Arc to) {
  const double clockwise = std::remainder(graph.start_azimuth[to] - graph.EndAzimuth(from), 360);
  if (to == graph.opposite[from] || std::abs(clockwise) >= 180 - delays.reverse_angle / 2)
    return TurnCategory::kReverse;
  if (std::abs(clockwise) <= delays.straight_angle / 2) return TurnCategory::kStraight;
  return clockwise > 0 ? TurnCategory::kRight : TurnCategory::kLeft;
}

size_t StepIndex(double source_id, bool against = false) { return (static_cast<size_t>(source_id) - 1) * 2 + against; }

size_t PlaceOf(const NetworkAttribute& attribute, const AttributeParameter& parameter) {
  return &parameter - attribute.parameters.data();
}

}  // namespace

/// Looked up on first use, since most solves have no time of day.
struct AttributeValues::Zones {
  std::once_flag once;
  /// Set once the rest is: a look at a loaded table then costs no more than reading it.
  std::atomic<bool> loaded = false;
  std::vector<TimeZone> by_id;
  std::vector<ZoneChanges> changes;  ///< By zone.
};

BadParameterValue::BadParameterValue(const NetworkParameterValue& value)
    : HrException(E_INVALIDARG,
                  Format(L"The parameter \"{}\" of the attribute \"{}\" does not exist or cannot take this value.",
                         value.parameter_name, value.attribute_name)),
      attribute_name(value.attribute_name),
      parameter_name(value.parameter_name) {}

BadParameterValue::~BadParameterValue() = default;

AttributeValues::AttributeValues(std::shared_ptr<const Graph> graph, std::shared_ptr<const NetworkSchema> schema)
    : graph_(std::move(graph)), schema_(std::move(schema)), zones_(std::make_shared<Zones>()) {
  if (graph_->attributes.size() != schema_->attributes.size() || graph_->source_count != schema_->sources.size()) {
    throw HrException(kGraphFileDamaged,
                      L"The network's graph file does not fit its description. Rebuild the network dataset.");
  }
  if (const NetworkAttribute* hierarchy = schema_->HierarchyAttribute()) hierarchy_id_ = hierarchy->id;
  if (const NetworkAttribute* zone = schema_->FindAttribute(schema_->time_zone_attribute)) time_zone_id_ = zone->id;
  if (schema_->live_traffic || !schema_->live_feed_settings.empty()) {
    const std::wstring length_name = schema_->live_traffic ? schema_->live_traffic->length_attribute
                                                           : LiveFeedDistanceAttribute(schema_->live_feed_settings);
    if (const NetworkAttribute* length = schema_->FindAttribute(length_name)) {
      live_length_id_ = length->id;
      kilometers_per_length_unit_ = ConvertUnits(1, length->units, Units::kKilometers);
    }
  }
  SetParameterValues({});
}

void AttributeValues::SetParameterValues(std::span<const NetworkParameterValue> values) {
  std::vector<std::vector<Variant>> parameters;
  for (const NetworkAttribute& attribute : schema_->attributes) {
    std::vector<Variant>& defaults = parameters.emplace_back();
    for (const AttributeParameter& parameter : attribute.parameters) defaults.push_back(parameter.default_value);
  }
  for (const NetworkParameterValue& given : values) {
    const NetworkAttribute* attribute = schema_->FindAttribute(given.attribute_name);
    const AttributeParameter* parameter = attribute ? attribute->FindParameter(given.parameter_name) : nullptr;
    const std::optional<Variant> value = parameter ? parameter->Convert(given.value) : std::nullopt;
    if (!value) throw BadParameterValue(given);
    if (value->HasValue()) parameters[attribute->id - 1][PlaceOf(*attribute, *parameter)] = *value;
  }
  parameters_ = std::move(parameters);
  MakePlans();
}

Variant AttributeValues::ParameterValue(int32_t attribute_id, std::wstring_view parameter_name) const {
  const NetworkAttribute& attribute = schema_->Attribute(attribute_id);
  const AttributeParameter* parameter = attribute.FindParameter(parameter_name);
  return parameter ? parameters_[attribute_id - 1][PlaceOf(attribute, *parameter)] : Variant::Null();
}

double AttributeValues::RestrictionUsage(int32_t attribute_id) const {
  const NetworkAttribute& attribute = schema_->Attribute(attribute_id);
  const AttributeParameter* usage = attribute.RestrictionUsageParameter();
  if (!usage) return kProhibited;
  return parameters_[attribute_id - 1][PlaceOf(attribute, *usage)].TryDouble().value_or(kProhibited);
}

void AttributeValues::MakePlans() {
  plans_.clear();
  implicit_turn_steps_.clear();
  for (const NetworkAttribute& attribute : schema_->attributes) {
    for (const ElementType type : kElementTypes) plans_.push_back(MakePlan(attribute, type));
    implicit_turn_steps_.push_back(MakeStep(attribute, attribute.DefaultEvaluator(ElementType::kTurn)));
  }
  has_implicit_turns_ = std::ranges::any_of(schema_->attributes, [&](const NetworkAttribute& attribute) {
    const bool steers = attribute.usage == AttributeUsage::kCost || attribute.usage == AttributeUsage::kRestriction;
    return steers && !IsConstantOnImplicitTurns(attribute.id, 0);
  });
}

AttributeValues::Plan AttributeValues::MakePlan(const NetworkAttribute& attribute, ElementType type) const {
  const AttributeColumns& columns = graph_->attributes[attribute.id - 1];
  Plan plan;
  plan.column = type == ElementType::kJunction ? columns.junctions
                : type == ElementType::kEdge   ? columns.arcs
                                               : columns.turns;
  plan.is_cost = attribute.usage == AttributeUsage::kCost;
  plan.units_per_second = IsTimeUnit(attribute.units) ? 1 / SecondsPerUnit(attribute.units) : 0;
  for (const NetworkSource& source : schema_->sources) {
    if (source.element_type() != type) continue;
    for (const EdgeDirection direction : {EdgeDirection::kAlong, EdgeDirection::kAgainst}) {
      const Step step = MakeStep(attribute, attribute.EvaluatorFor(source, direction));
      if (step.kind == Step::Kind::kStored) continue;
      plan.steps.resize(2 * schema_->sources.size());
      plan.steps[StepIndex(source.id, direction == EdgeDirection::kAgainst)] = step;
    }
  }
  return plan;
}

AttributeValues::Step AttributeValues::MakeStep(const NetworkAttribute& attribute, const Evaluator* evaluator) const {
  if (const auto* constant = std::get_if<ConstantEvaluator>(evaluator)) return {.argument = constant->value};
  if (const auto* delays = std::get_if<TurnDelayEvaluator>(evaluator))
    return {.kind = Step::Kind::kTurnDelay, .delays = delays};
  if (const auto* traffic = std::get_if<TrafficEvaluator>(evaluator)) {
    const NetworkAttribute& neutral = schema_->Attribute(traffic->time_neutral_attribute);
    return {.kind = Step::Kind::kTraffic,
            .operand_id = neutral.id,
            .argument = ConvertUnits(1, neutral.units, attribute.units)};
  }
  if (const auto* function = std::get_if<FunctionEvaluator>(evaluator)) {
    return {.kind = Step::Kind::kFunction,
            .operand_id = schema_->Attribute(function->attribute).id,
            .op = function->op,
            .argument = function->parameter.empty() ? function->value
                                                    : NumberOf(ParameterValue(attribute.id, function->parameter))};
  }
  return {};
}

double AttributeValues::ComputeJunctionValue(const Plan& plan, JunctionIndex junction) const {
  const Step& step = plan.steps[StepIndex(graph_->junction_source[junction])];
  if (step.kind != Step::Kind::kFunction) return plan.column[junction];
  return ApplyFunction(step.op, JunctionValue(step.operand_id, junction), step.argument, plan.is_cost);
}

double AttributeValues::ComputeArcValue(const Plan& plan, Arc arc, double share, When when) const {
  const Step& step = plan.steps[StepIndex(graph_->SourceOf(arc), graph_->IsAgainst(arc))];
  if (step.kind == Step::Kind::kFunction) return ArcFunctionValue(plan, step, arc, share, when);
  if (step.kind != Step::Kind::kTraffic) return plan.ShareOf(plan.column[arc], share);

  if (live_ && live_length_id_ > 0 && when.IsGiven() && live_->Knows(arc))
    return LiveTrafficValue(plan, step, arc, share, when);
  return HistoricalTrafficValue(plan, step, arc, share, when);
}

double AttributeValues::HistoricalTrafficValue(const Plan& plan, const Step& step, Arc arc, double share,
                                               When when) const {
  const double neutral = ArcValue(step.operand_id, arc, share);
  if (neutral < 0) return kNotTraversable;
  const uint32_t record = when.IsGiven() && !graph_->arc_traffic.empty() ? graph_->arc_traffic[arc] : kNoIndex;
  if (record == kNoIndex) return neutral * step.argument;
  const double free_flow = graph_->free_flow_minutes[record] * share;
  double minutes = 0;
  if (const int32_t zone = TimeZoneOfArc(arc)) {
    const Zones& zones = LoadedZones();
    const TimeZone& time_zone = zones.by_id[zone - 1];
    const ZoneChanges& changes = zones.changes[zone - 1];
    const When at = WithMomentNearChange(time_zone, changes, when);
    minutes = MinutesInTraffic(*graph_, *schema_->traffic, record, free_flow, at);
    std::vector<ClockShift> shifts;
    while (AddClockShiftsWithin(time_zone, changes, at, minutes, shifts))
      minutes = MinutesInTraffic(*graph_, *schema_->traffic, record, free_flow, at, shifts);
  } else {
    minutes = MinutesInTraffic(*graph_, *schema_->traffic, record, free_flow, when);
  }
  return minutes * 60 * plan.units_per_second;
}

/// The way goes at the live speeds where the tables have them, and elsewhere as it would without them: where no table
/// knows, at the historical speeds of the time until a table takes over.
double AttributeValues::LiveTrafficValue(const Plan& plan, const Step& step, Arc arc, double share, When when) const {
  const double kilometers = ArcValue(live_length_id_, arc, share) * kilometers_per_length_unit_;
  if (ArcValue(step.operand_id, arc, share) < 0 || !(kilometers >= 0)) return kNotTraversable;
  const double units_per_minute = 60 * plan.units_per_second;
  const bool backward = when.direction == TimeDirection::kBackward;
  const int32_t zone = TimeZoneOfArc(arc);
  double clock = when.utc > 0 ? when.utc : LocalToUtc(zone, when.time);
  double left = kilometers;
  double minutes = 0;
  for (int piece_count = 0; left > 0 && piece_count < kMostLivePieces; ++piece_count) {
    const LivePiece piece = live_->OfArc(arc, clock, backward);
    const double available = (backward ? clock - piece.begin : piece.end - clock) * kMinutesPerDay;
    if (piece.closed) {
      // A closure with an end is waited out, so that leaving later never arrives earlier; one without is no way.
      if (!std::isfinite(available)) return kNotTraversable;
    } else if (piece.kilometers_per_hour) {
      const double kilometers_per_minute = *piece.kilometers_per_hour / 60;
      if (left <= kilometers_per_minute * (available + kSameMinutes) + kSameKilometers)
        return (minutes + std::min(available, left / kilometers_per_minute)) * units_per_minute;
      left -= kilometers_per_minute * available;
    } else {
      const When at{UtcToLocal(zone, clock), when.direction, clock};
      const auto historical_minutes = [&](double way) {
        return HistoricalTrafficValue(plan, step, arc, share * way / kilometers, at) / units_per_minute;
      };
      const double rest = historical_minutes(left);
      if (rest < 0) return kNotTraversable;
      if (rest <= available + kSameMinutes) return (minutes + rest) * units_per_minute;
      // The historical speed may change within the piece, so the way that it covers there is found by halving.
      double covered = 0, beyond = left;
      for (int step_count = 0; step_count < 64 && beyond - covered > kSameKilometers * 1e-3; ++step_count) {
        const double middle = (covered + beyond) / 2;
        (historical_minutes(middle) <= available ? covered : beyond) = middle;
      }
      left -= covered;
    }
    minutes += available;
    clock = backward ? piece.begin : piece.end;
  }
  if (left <= 0) return minutes * units_per_minute;
  const double rest = HistoricalTrafficValue(plan, step, arc, share * left / kilometers,
                                             {UtcToLocal(zone, clock), when.direction, clock});
  return rest < 0 ? kNotTraversable : minutes * units_per_minute + rest;
}

double AttributeValues::ArcFunctionValue(const Plan& plan, const Step& step, Arc arc, double share, When when) const {
  if (!plan.is_cost) return ApplyFunction(step.op, ArcValue(step.operand_id, arc, 1, when), step.argument, false);

  const double timeless = ArcValue(step.operand_id, arc);
  const double whole = ApplyFunction(step.op, timeless, step.argument, true);
  if (whole < 0 || !when.IsGiven() || !PlanOf(step.operand_id, ElementType::kEdge).is_cost)
    return plan.ShareOf(whole, share);
  if (step.op == FunctionOperator::kMultiply || step.op == FunctionOperator::kDivide) {
    // Scaling the length rather than the result keeps the cost first in, first out.
    return ArcValue(step.operand_id, arc, Calculate(step.op, share, step.argument), when);
  }
  return std::max(0.0, ArcValue(step.operand_id, arc, share, when) + (whole - timeless) * share);
}

double AttributeValues::TurnValue(int32_t attribute_id, TurnIndex turn) const {
  const Plan& plan = PlanOf(attribute_id, ElementType::kTurn);
  if (plan.steps.empty()) return plan.column[turn];
  const Step& step = plan.steps[StepIndex(graph_->turn_source[turn])];
  switch (step.kind) {
    case Step::Kind::kFunction:
      return ApplyFunction(step.op, TurnValue(step.operand_id, turn), step.argument, plan.is_cost);
    case Step::Kind::kTurnDelay:
      return TurnDelay(plan, *step.delays, graph_->ArcsOfTurn(turn).front(), graph_->ArcsOfTurn(turn).back());
    default:
      return plan.column[turn];
  }
}

double AttributeValues::ImplicitTurnValue(int32_t attribute_id, Arc from, Arc to) const {
  const Plan& plan = PlanOf(attribute_id, ElementType::kTurn);
  const Step& step = implicit_turn_steps_[attribute_id - 1];
  switch (step.kind) {
    case Step::Kind::kFunction:
      return ApplyFunction(step.op, ImplicitTurnValue(step.operand_id, from, to), step.argument, plan.is_cost);
    case Step::Kind::kTurnDelay:
      return TurnDelay(plan, *step.delays, from, to);
    default:
      return step.argument;
  }
}

double AttributeValues::TurnDelay(const Plan& plan, const TurnDelayEvaluator& delays, Arc from, Arc to) const {
  const TurnCategory category = CategoryOf(*graph_, delays, from, to);
  const auto is_on = [&](std::optional<int32_t> level, Arc arc) {
    return !level || *level == (hierarchy_id_ > 0 ? schema_->HierarchyLevelOf(ArcValue(hierarchy_id_, arc)) : 1);
  };
  for (const TurnDelayRule& rule : delays.rules) {
    if (rule.turn != category || !is_on(rule.from_level, from) || !is_on(rule.to_level, to)) continue;
    if (rule.at_intersection && *rule.at_intersection != (graph_->Degree(graph_->head[from]) > 2)) continue;
    return rule.seconds * plan.units_per_second;
  }
  return 0;
}

double AttributeValues::Value(Junction junction, int32_t attribute_id) const {
  CheckAttributeId(attribute_id);
  return JunctionValue(attribute_id, junction.index());
}

double AttributeValues::Value(Turn turn, int32_t attribute_id) const {
  CheckAttributeId(attribute_id);
  if (turn.IsImplicit()) return ImplicitTurnValue(attribute_id, turn.FirstEdge().arc(), turn.LastEdge().arc());
  return TurnValue(attribute_id, turn.index());
}

double AttributeValues::Value(Edge edge, int32_t attribute_id, double from, double to, When when) const {
  CheckAttributeId(attribute_id);
  return ArcValue(attribute_id, edge.arc(), std::abs(to - from), when);
}

Variant AttributeValues::ToVariant(int32_t attribute_id, double value) const {
  if (std::isnan(value)) return Variant::Null();
  switch (schema_->Attribute(attribute_id).data_type) {
    case AttributeDataType::kInteger:
      return Variant(value).ChangeType(VT_I4);
    case AttributeDataType::kFloat:
      return static_cast<float>(value);
    case AttributeDataType::kBoolean:
      return value != 0;
    default:
      return value;
  }
}

bool AttributeValues::IsConstant(int32_t attribute_id, ElementType type, double value) const {
  CheckAttributeId(attribute_id);
  if (type == ElementType::kTurn) {
    if (!IsConstantOnImplicitTurns(attribute_id, value)) return false;
    if (graph_->TurnCount() == 0) return true;
  }
  const Column* column = PlainColumn(attribute_id, type);
  return column && column->IsConstant() && column->constant == value;
}

bool AttributeValues::IsConstantOnImplicitTurns(int32_t attribute_id, double value) const {
  CheckAttributeId(attribute_id);
  const Step& step = implicit_turn_steps_[attribute_id - 1];
  return step.kind == Step::Kind::kStored && step.argument == value;
}

bool AttributeValues::DependsOnTime(int32_t attribute_id, ElementType type) const {
  CheckAttributeId(attribute_id);
  return std::ranges::any_of(PlanOf(attribute_id, type).steps, [&](const Step& step) {
    return step.kind == Step::Kind::kTraffic ||
           (step.kind == Step::Kind::kFunction && DependsOnTime(step.operand_id, type));
  });
}

int32_t AttributeValues::TimeZoneOfArc(Arc arc) const {
  const double zone = time_zone_id_ > 0 ? ArcValue(time_zone_id_, arc) : 0;
  return zone >= 1 && zone <= static_cast<double>(schema_->time_zones.size()) ? static_cast<int32_t>(zone) : 0;
}

int32_t AttributeValues::TimeZoneOf(Junction junction) const {
  for (const Arc arc : graph_->ArcsFrom(junction.index())) {
    if (const int32_t zone = TimeZoneOfArc(arc)) return zone;
  }
  return 0;
}

const TimeZone& AttributeValues::Zone(int32_t zone_id) const {
  if (zone_id < 1 || static_cast<size_t>(zone_id) > schema_->time_zones.size()) {
    throw HrException(E_INVALIDARG, Format(L"The network has no time zone with the ID {}.", zone_id));
  }
  return LoadedZones().by_id[zone_id - 1];
}

const AttributeValues::Zones& AttributeValues::LoadedZones() const {
  if (zones_->loaded.load(std::memory_order_acquire)) return *zones_;
  std::call_once(zones_->once, [&] {
    std::vector<TimeZone> zones;
    for (const std::wstring& name : schema_->time_zones) zones.push_back(TimeZone::Named(name));
    for (const TimeZone& zone : zones) zones_->changes.emplace_back(zone);
    zones_->by_id = std::move(zones);
    zones_->loaded.store(true, std::memory_order_release);
  });
  return *zones_;
}

double AttributeValues::UtcToLocal(int32_t zone_id, double utc) const {
  return zone_id == 0 ? utc : Zone(zone_id).ToLocal({utc}).days;
}

double AttributeValues::LocalToUtc(int32_t zone_id, double local) const {
  return zone_id == 0 ? local : Zone(zone_id).ToUtc({local}).days;
}

TimeZoneRule AttributeValues::RuleOfZone(int32_t zone_id) const {
  return zone_id == 0 ? TimeZone().CurrentRule() : Zone(zone_id).CurrentRule();
}

}  // namespace kovu
