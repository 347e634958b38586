/*
 * Holds the settings of the last-mile delivery solver and checks them before a solve uses them. A
 * setter tests its value first and returns an error before anything is stored, so a refused value
 * leaves the previous one in place. The settings live in settings_, which two other paths also
 * read and write: DocumentSettings with units as words, StreamSettings with units as numbers. A
 * solve enters through InternalSolve and runs in SolveLastMileDelivery. LoadEngine replaces the
 * engine of the solve before, so a pointer it gave out earlier must not be used after the next
 * call.
 */
#include "travexor/solvers/last_mile/last_mile_solver.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/files.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_description.h"
#include "travexor/base/enum_names.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/context.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/vrp/time_cost_check.h"
#include "travexor/solvers/last_mile/errors.h"
#include "travexor/solvers/last_mile/last_mile_solve.h"
#include "travexor/solvers/last_mile/messages.h"

namespace kovu {
namespace {

// The constructor hands these fixed facts to the base class. What a caller can change is kept per
// instance in settings_, definition_ and engine_library_ instead.
const SolverTraits kTraits{.kind = SolverKind::kLastMileDelivery,
                           .routes = RouteFamily::kFleet,
                           .name = L"Last Mile Delivery Solver",
                           .display_name = Message::LastMileDeliveryName,
                           .schema = LastMileDeliverySchema,
                           .output_class = kRoutesClass,
                           .stream_versions = {{.common = 5, .written_from = 330}},
                           .has_time_fields = true,
                           .can_use_hierarchy = true,
                           .times_follow_impedance = true,
                           .names_barriers_off_the_network = true,
                           .settings_group = settings_key::kLMDSolver};

// Both limits count days from 1899-12-30, as a VT_DATE does.
constexpr double kFirstDate = 25569.0;  // 1970-01-01
// The limit lies just below 2958465, which is December 31, 9999. Of the whole days, 2958464
// (December 30, 9999) is thus the last one accepted.
constexpr double kLastDate = 2958464.99999;

/// The setters' failures name the last-mile interface.
HRESULT Refuse(HRESULT code, std::wstring_view text) {
  return ReportSolverError(code, text, IRZLastMileDeliverySolver::kIid);
}

/// Reads units by their word into `units`: a unit that `fits` refuses fails the read, as does a word of no unit; an
/// empty word keeps the setting.
auto UnitsByWord(Units& units, bool (*fits)(Units)) {
  // The returned function keeps a reference to the setting, so it must not outlive the solver that
  // owns it.
  return [&units, fits](const Variant& word) {
    if (word.Text().empty()) return;
    const auto named = std::ranges::find(kRZUnitsEnumNames, word.Text(), &Keyword<Units>::word);
    if (named == std::ranges::end(kRZUnitsEnumNames) || !fits(named->value)) {
      throw HrException(E_INVALIDARG, Message::InvalidArgument);
    }
    // Written after both checks, so a word that fails the read leaves the setting as it was.
    units = named->value;
  };
}

}  // namespace

RZLastMileDeliverySolver::RZLastMileDeliverySolver() : Implements(kTraits, /*enabled=*/true) {
  definition_.ignore_invalid_locations = false;
}

// Brings back the state the constructor leaves in these members. The flag is cleared after the
// base reset, so it ends up false whatever the base puts there. The engine library path is not
// part of settings_ and survives a reset.
void RZLastMileDeliverySolver::ResetProperties() {
  RZSolverWithDirections::ResetProperties();
  settings_ = {};
  definition_.ignore_invalid_locations = false;
}

HRESULT RZLastMileDeliverySolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // The count is -1 before the class is looked up, so a lookup that throws leaves -1 and not a
    // stale number.
    Out(count) = -1;
    // Row counts are 64-bit and are capped before the cast: 3,000,000,000 orders give
    // 2,147,483,647 instead of a wrapped value.
    const int64_t rows = RequireContextClass(context, kOrdersClass)->RowCount();
    *count = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
  });
}

HRESULT RZLastMileDeliverySolver::CreateContext(NetworkDescription* element, std::wstring_view name,
                                                Ref<IRZContext>* context) {
  // The cost attribute is checked before the base class is called, so no context is created for a
  // network that fails the check. UpdateContext keeps the same order.
  if (const HRESULT code = CheckTimeCostAttribute(element); Failed(code)) return code;
  return RZSolverWithDirections::CreateContext(element, name, context);
}

HRESULT RZLastMileDeliverySolver::UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) {
  if (const HRESULT code = CheckTimeCostAttribute(element); Failed(code)) return code;
  return RZSolverWithDirections::UpdateContext(context, element, messages);
}

HRESULT RZLastMileDeliverySolver::get_NoTraversalReason(int32_t* message) {
  // Either condition is enough: straight lines with directions switched on still need paths. A
  // result of 0 means there is no reason against traversal.
  const bool has_paths = settings_.output_lines == OutputLineType::kTrueShapeWithMeasure || directions().enabled;
  return Give(message, has_paths ? 0 : gp::msg::kDeliveryHasNoPaths);
}

HRESULT RZLastMileDeliverySolver::put_AccumulateAttributeNames(StringArray* names) {
  // A null list, an empty one and a list of one name all pass on to the base class.
  if (names && names->size() > 1) {
    return Fail(lmd_error::kOneAccumulateAttribute, Message::VrpOneAccumulateAttribute);
  }
  return RZSolverWithDirections::put_AccumulateAttributeNames(names);
}

// A travel mode decides the accumulate attribute too: its distance attribute becomes the single
// name in the list, which keeps to the limit in put_AccumulateAttributeNames.
HRESULT RZLastMileDeliverySolver::ApplyTravelMode(IRZContext* context, const TravelMode* mode) {
  if (!mode) {
    // Without a mode there is no distance attribute to take over, so the list is emptied, but only
    // when a context is given.
    if (context) definition_.accumulate_names = Make<StringArray>();
    return RZSolverWithDirections::ApplyTravelMode(context, mode);
  }
  // The mode has to be driven by time: its impedance must be its time attribute, compared without
  // regard to case. A mode with impedance "Minutes" and time attribute "minutes" passes, one with
  // impedance "Miles" does not.
  if (mode->time_attribute.empty() || !EqualsNoCase(mode->time_attribute, mode->impedance_attribute)) {
    return Fail(lmd_error::kTravelModeNotTime, Message::VrpTravelModeNotTime);
  }
  if (mode->distance_attribute.empty()) {
    return Fail(lmd_error::kTravelModeWithoutDistance, Message::LastMileTravelModeWithoutDistance);
  }
  const HRESULT applied = RZSolverWithDirections::ApplyTravelMode(context, mode);
  // Set after the base call so that this list is the one that stays. When the base class fails,
  // this step is skipped.
  if (Succeeded(applied)) definition_.accumulate_names = Make<StringArray>(std::vector{mode->distance_attribute});
  return applied;
}

HRESULT RZLastMileDeliverySolver::put_TimeUnits(Units units) {
  if (!IsAnalysisTimeUnit(units)) return Refuse(lmd_error::kTimeUnitsNotTime, Message::TimeFieldUnitsNotTime);
  return Change(settings_.time_units, units);
}

HRESULT RZLastMileDeliverySolver::put_DistanceUnits(Units units) {
  if (!IsAnalysisDistanceUnit(units)) {
    return Refuse(lmd_error::kDistanceUnitsNotDistance, Message::DistanceFieldUnitsNotDistance);
  }
  return Change(settings_.distance_units, units);
}

// A date without a value clears the setting to Null, and UsesTimeOfDay then returns false. The
// checks run from type to whole day to range, and the first that fails decides the error.
HRESULT RZLastMileDeliverySolver::put_EarliestRouteStartDate(const Variant& date) {
  if (date.HasValue()) {
    if (date.Type() != VT_DATE) return Refuse(lmd_error::kStartDateNotDate, Message::LastMileStartDateNotDate);
    const double days = date.ToDate().days;
    // A fraction is a time of day, so 45000.5 (noon) is refused. NaN differs from itself and is
    // refused here as well.
    if (days != std::floor(days))
      return Refuse(lmd_error::kStartDateNotDateOnly, Message::LastMileStartDateNotDateOnly);
    if (days < kFirstDate) return Refuse(lmd_error::kStartDateBefore1970, Message::LastMileStartDateBefore1970);
    if (days > kLastDate) return Refuse(lmd_error::kStartDateAfter9999, Message::LastMileStartDateAfter9999);
  }
  return Change(settings_.earliest_start_date, date.HasValue() ? date : Variant::Null());
}

HRESULT RZLastMileDeliverySolver::put_EarliestRouteStartTime(const Variant& time) {
  if (time.HasValue()) {
    if (time.Type() != VT_DATE) return Refuse(lmd_error::kStartTimeNotDate, Message::LastMileStartTimeNotDate);
    const double fraction = time.ToDate().days;
    // A time of day is the fraction of a day without a date: 8:30 is 8.5 / 24, about 0.354.
    // Exactly 1 would be midnight of the next day and is refused. The negated test also refuses
    // NaN, which fails both comparisons.
    if (!(fraction >= 0 && fraction < 1)) {
      return Refuse(lmd_error::kStartTimeNotTimeOnly, Message::LastMileStartTimeNotTimeOnly);
    }
  }
  return Change(settings_.earliest_start_time, time.HasValue() ? time : Variant::Null());
}

HRESULT RZLastMileDeliverySolver::put_MaxRouteTotalTime(const Variant& time) {
  if (!time.HasValue()) return Change(settings_.max_route_total_time, Variant::Null());
  const std::optional<double> value = time.TryDouble();
  if (!value) return Refuse(lmd_error::kMaxTotalTimeNotNumber, Message::LastMileMaxTotalTimeNotNumber);
  // Written as a negation so that NaN is refused along with zero and negative numbers.
  if (!(*value > 0)) return Refuse(lmd_error::kMaxTotalTimeNotPositive, Message::LastMileMaxTotalTimeNotPositive);
  return Change(settings_.max_route_total_time, Variant(*value));
}

HRESULT RZLastMileDeliverySolver::put_SequenceGap(int32_t gap) {
  if (gap < 1) return Refuse(lmd_error::kSequenceGapNotPositive, Message::LastMileSequenceGapNotPositive);
  return Change(settings_.sequence_gap, gap);
}

HRESULT RZLastMileDeliverySolver::put_OutputLines(OutputLineType lines) {
  if (lines == OutputLineType::kTrueShape) {
    return Refuse(lmd_error::kTrueShapeWithoutMeasures, Message::LastMileTrueShapeWithoutMeasures);
  }
  // The cast turns a negative code into a large unsigned number, so one comparison refuses codes
  // below 0 and above 3.
  if (static_cast<uint32_t>(lines) > 3) return Refuse(E_INVALIDARG, Message::InvalidArgument);
  return Change(settings_.output_lines, lines);
}

VRP::Engine* RZLastMileDeliverySolver::LoadEngine(std::string_view name) {
  // The engine of the previous solve goes before its library and its memory can be released.
  engine_.reset();
  // This pool does no locking, so it must not be used from several threads at once. It is replaced
  // only after the engine made with the old pool is gone.
  engine_memory_ = std::make_unique<std::pmr::unsynchronized_pool_resource>();
  const std::filesystem::path library =
      engine_library_.empty() ? GetCurrentInstallDir() / "lib" / "libtravexorvrpengines.so" : engine_library_;
  engine_ = VRP::Library_engine::load(library, name, engine_memory_.get());
  // The pointer refers to an engine that engine_ owns. The caller must not delete it.
  return engine_ ? &engine_->engine() : nullptr;
}

void RZLastMileDeliverySolver::InternalSolve(SolveSession& session) { SolveLastMileDelivery(session, *this); }

// The functions in these settings refer to the members of this solver, so the list must not be
// used after the solver is gone.
Settings RZLastMileDeliverySolver::DocumentSettings() {
  auto& s = settings_;
  const auto time_units = UnitsByWord(s.time_units, IsAnalysisTimeUnit);
  const auto distance_units = UnitsByWord(s.distance_units, IsAnalysisDistanceUnit);
  const auto word_of = [](Units units) { return Variant(KeywordOf(kRZUnitsEnumNames, units)); };
  const auto optional = [](Variant& member, VarType type) {
    return Setting(
        std::wstring_view{}, type, [&member] { return member.HasValue() ? member : Variant(); },
        [&member, type](const Variant& value) { member = value.ChangeType(type); });
  };
  auto date = optional(s.earliest_start_date, VT_DATE);
  auto time = optional(s.earliest_start_time, VT_DATE);
  auto total = optional(s.max_route_total_time, VT_R8);
  // word_of is a local and is captured by copy, since a reference to it would dangle once this
  // method returns. A date, time or total that has no value is given out as an empty Variant, and
  // a value that is read is converted to the member's type.
  return {Setting(
              L"TimeUnits", VT_BSTR, [&s, word_of] { return word_of(s.time_units); }, time_units),
          Setting(
              L"DistanceUnits", VT_BSTR, [&s, word_of] { return word_of(s.distance_units); }, distance_units),
          Setting(
              L"EarliestRouteStartDate", VT_DATE,
              [&s] { return s.earliest_start_date.HasValue() ? s.earliest_start_date : Variant(); },
              [&s](const Variant& value) { s.earliest_start_date = value.ChangeType(VT_DATE); }),
          Setting(
              L"EarliestRouteStartTime", VT_DATE,
              [&s] { return s.earliest_start_time.HasValue() ? s.earliest_start_time : Variant(); },
              [&s](const Variant& value) { s.earliest_start_time = value.ChangeType(VT_DATE); }),
          Setting(
              L"MaxRouteTotalTime", VT_R8,
              [&s] { return s.max_route_total_time.HasValue() ? s.max_route_total_time : Variant(); },
              [&s](const Variant& value) { s.max_route_total_time = value.ChangeType(VT_R8); }),
          Setting(L"InputDateTimeFieldsAreUTC", time_.input_fields_are_utc),
          Setting(L"SequenceGap", s.sequence_gap),
          {L"OutputLines", s.output_lines, kOutputLineEnumNames}};
}

// The layout is the same for every version passed in.
RZLastMileDeliverySolver::StreamLayout RZLastMileDeliverySolver::StreamSettings(StreamVersions /*versions*/) {
  auto& s = settings_;
  const auto unit = [](std::wstring_view name, Units& member, bool time) {
    return Setting(
        name, VT_I4, [&member] { return Variant(static_cast<int32_t>(member)); },
        [&member, time](const Variant& value) {
          const auto units = static_cast<Units>(value.ToInt32());
          // A number can be cast to Units without naming a valid unit, so the kind is checked
          // before the member is written. A distance unit stored as TimeUnits throws and leaves
          // the member unchanged.
          if (!(time ? IsAnalysisTimeUnit(units) : IsAnalysisDistanceUnit(units))) {
            throw HrException(E_INVALIDARG, Message::InvalidArgument);
          }
          member = units;
        });
  };
  // Keeps the Variant as it is, without converting its type. An empty one becomes Null, the form
  // in which the setters store a missing value.
  const auto whole = [](std::wstring_view name, Variant& member) {
    return Setting(
        name, VT_VARIANT, [&member] { return member; },
        [&member](const Variant& value) { member = value.HasValue() ? value : Variant::Null(); });
  };
  // The UTC flag lives in time_ of the base class, so clearing settings_ does not touch it. The
  // line type is named VRPLinesShape here and OutputLines in DocumentSettings, so the two names
  // have to be handled separately.
  return {{unit(L"TimeUnits", s.time_units, true), unit(L"DistanceUnits", s.distance_units, false),
           whole(L"EarliestRouteStartDate", s.earliest_start_date),
           whole(L"EarliestRouteStartTime", s.earliest_start_time), whole(L"MaxRouteTotalTime", s.max_route_total_time),
           Setting(L"InputDateTimeFieldsAreUTC", time_.input_fields_are_utc), Setting(L"SequenceGap", s.sequence_gap),
           Setting::Code(L"VRPLinesShape", s.output_lines)},
          {}};
}

}  // namespace kovu
