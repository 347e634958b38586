/*
 * Holds the settings of a location-allocation solve and hands them, with the log, to
 * la::SolveContext when a solve runs. The setters turn away bad values before they reach
 * settings_, and most saved values come back through those same setters by way of Checked. The
 * settings are described twice: DocumentSettings lists them by name, with enumerations as names,
 * while StreamSettings adapts the list to the stream version being read or written. The two differ
 * in how they show an unset cutoff and in what happens to a refused transformation parameter, so a
 * new setting has to be added to both.
 */
#include "travexor/solvers/location_allocation/location_allocation_solver.h"

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "travexor/base/enum_names.h"
#include "travexor/context/class_table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/location_allocation/errors.h"
#include "travexor/solvers/location_allocation/location_allocation_solve.h"
#include "travexor/solvers/location_allocation/messages.h"
#include "travexor/solvers/od_matrix/messages.h"

namespace kovu {
namespace {

const SolverTraits kTraits{.kind = SolverKind::kLocationAllocation,
                           .name = L"Location-Allocation Solver",
                           .display_name = Message::LocationAllocationSolverName,
                           .schema = LocationAllocationSchema,
                           .output_class = kLALinesClass,
                           .stream_versions = {{.common = 2},
                                               {.common = 2},
                                               {.common = 3, .written_from = 4},
                                               {.common = 3},
                                               {.common = 3, .written_from = 5},
                                               {.common = 5, .written_from = 100}},
                           .lends_time_of_day = true,
                           .traversal = SolverTraits::Traversal::kNotSupported};

/// The capacitated problem type came with stream version 3.
constexpr int16_t kFirstCapacitatedVersion = 3;

}  // namespace

RZLocationAllocationSolver::RZLocationAllocationSolver() : Implements(kTraits) {}

// The base class resets what it owns, then a fresh settings object replaces every
// location-allocation setting at once. The log is left as it is.
void RZLocationAllocationSolver::ResetProperties() {
  RZSolver::ResetProperties();
  settings_ = {};
}

HRESULT RZLocationAllocationSolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // The count is set to -1 before the lookup, so a failure to find the demand points does not
    // leave the caller with an old value.
    Out(count) = -1;
    // The estimate is one result for each demand point row. It is capped because the row count is
    // 64 bits wide: 3,000,000,000 rows would be given as 2,147,483,647.
    const int64_t rows = RequireContextClass(context, kDemandPointsClass)->RowCount();
    *count = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
  });
}

HRESULT RZLocationAllocationSolver::put_TravelDirection(TravelDirection direction) {
  // The cast to unsigned lets one comparison check both ends: -1 becomes 4294967295 and is refused
  // just like 2, while 0 and 1 pass. The other enumeration setters do the same.
  if (static_cast<uint32_t>(direction) >= 2) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Keep(settings_.direction, direction);
}

HRESULT RZLocationAllocationSolver::put_OutputLines(OutputLineType lines) {
  if (static_cast<uint32_t>(lines) >= 2)
    return Fail(solver_error::kLineShapeNotSupported, Message::ODLineShapeNotSupported);
  return Keep(settings_.output_lines, lines);
}

HRESULT RZLocationAllocationSolver::put_ProblemType(LocationAllocationProblemType type) {
  // Accepts 0 to 6. Types restored from a stream are stored without passing through here.
  if (static_cast<uint32_t>(type) >= 7) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Keep(settings_.problem_type, type);
}

HRESULT RZLocationAllocationSolver::put_NumberFacilitiesToLocate(int32_t count) {
  if (count <= 0) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Keep(settings_.facilities_to_locate, count);
}

HRESULT RZLocationAllocationSolver::put_DefaultCutoff(const Variant& cutoff) {
  return Guard([&] {
    // An empty limit is valid and means that there is no default cutoff; it is kept as Null, which
    // StreamSettings later tests for.
    Variant limit = ToLimit(cutoff, VT_R8);
    // The comparison is negated so that a value that is not a number is refused along with zero
    // and negatives, since it fails every comparison.
    if (limit.HasValue() && !(limit.ToDouble() > 0)) throw HrException(E_INVALIDARG, Message::InvalidArgument);
    settings_.default_cutoff = limit.HasValue() ? limit : Variant::Null();
  });
}

HRESULT RZLocationAllocationSolver::put_ImpedanceTransformation(ImpedanceTransformation transformation) {
  if (static_cast<uint32_t>(transformation) >= 3) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Keep(settings_.transformation, transformation);
}

HRESULT RZLocationAllocationSolver::put_TransformationParameter(double parameter) {
  // Negative zero also compares equal to zero and is refused; other negative parameters are
  // accepted.
  if (parameter == 0) return Fail(la_error::kZeroTransformationParameter, Message::ZeroTransformationParameter);
  // Not a number would make every transformed cost none, which the solve could only report as too large.
  if (std::isnan(parameter)) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Keep(settings_.transformation_parameter, parameter);
}

HRESULT RZLocationAllocationSolver::put_TargetMarketSharePercentage(double percentage) {
  // Not a number fails the range test and is refused. 100 is allowed, 0 is not.
  if (!(percentage > 0.0 && percentage <= 100.0)) return Fail(E_INVALIDARG, Message::TargetShareOutOfRange);
  return Keep(settings_.target_market_share, percentage);
}

HRESULT RZLocationAllocationSolver::put_DefaultCapacity(double capacity) {
  if (!(capacity > 0.0)) return Fail(E_INVALIDARG, Message::CapacityNotPositive);
  return Keep(settings_.default_capacity, capacity);
}

void RZLocationAllocationSolver::InternalSolve(SolveSession& session) { la::SolveContext(session, settings_, log_); }

// Builds a setting that reads the member directly but writes it through the given setter, whose
// result goes to Check. The functions hold a reference to the member and the solver's own pointer,
// so the setting must not outlive the solver.
template <class T>
Setting RZLocationAllocationSolver::Checked(std::wstring_view name, T& member,
                                            HRESULT (RZLocationAllocationSolver::*put)(T)) {
  if constexpr (std::is_same_v<T, double>) {
    return {name, VT_R8, [&member] { return Variant(member); },
            [this, put](const Variant& value) { Check((this->*put)(value.ToDouble())); }};
  } else {
    // Integers and enumerations share this branch and travel as 32-bit integers. The cast back to
    // T checks nothing; the range is tested by the setter.
    return {name, VT_I4, [&member] { return Variant(static_cast<int32_t>(member)); },
            [this, put](const Variant& value) { Check((this->*put)(static_cast<T>(value.ToInt32()))); }};
  }
}

Settings RZLocationAllocationSolver::DocumentSettings() {
  auto& s = settings_;
  // A parameter of zero is refused and the one before kept.
  const Setting parameter{L"TransformationParameter", VT_R8, [&s] { return Variant(s.transformation_parameter); },
                          [this](const Variant& value) { put_TransformationParameter(value.ToDouble()); }};
  // The four enumerations are bound to their members with a table of names and do not use the
  // setters. An unset cutoff is given as the Null that is stored, not as a number.
  Settings settings{Setting(
                        L"DefaultCutoff", VT_R8, [&s] { return s.default_cutoff; },
                        [this](const Variant& value) { Check(put_DefaultCutoff(value)); }),
                    {L"OutputLines", s.output_lines, kOutputLineEnumNames},
                    {L"TravelDirection", s.direction, kTravelDirectionEnumNames},
                    {L"ImpedanceTransformation", s.transformation, kImpedanceTransformationEnumNames},
                    Checked(L"NumberFacilitiesToLocate", s.facilities_to_locate,
                            &RZLocationAllocationSolver::put_NumberFacilitiesToLocate),
                    {L"ProblemType", s.problem_type, kLocationAllocationProblemTypeEnumNames},
                    Checked(L"TargetMarketSharePercentage", s.target_market_share,
                            &RZLocationAllocationSolver::put_TargetMarketSharePercentage),
                    parameter};
  settings = WithTimeOfDay(std::move(settings));
  // Added after WithTimeOfDay has returned, so the default capacity stands last in the list.
  settings.push_back(Checked(L"DefaultCapacity", s.default_capacity, &RZLocationAllocationSolver::put_DefaultCapacity));
  return settings;
}

RZLocationAllocationSolver::StreamLayout RZLocationAllocationSolver::StreamSettings(StreamVersions versions) {
  auto& s = settings_;
  // Older streams know no capacitated coverage.
  const bool knows_capacitated = versions.solver >= kFirstCapacitatedVersion;
  // Writing leaves the solver's own problem type untouched: for a version 2 stream the capacitated
  // type goes out as 0, while settings_ still holds it.
  const Setting problem_type{
      L"ProblemType", VT_I4,
      [&s, knows_capacitated] {
        const bool capacitated = s.problem_type == LocationAllocationProblemType::kMaximizeCapacitatedCoverage;
        return Variant(capacitated && !knows_capacitated ? 0 : static_cast<int32_t>(s.problem_type));
      },
      // An unknown type is kept, and fails the solve.
      [&s](const Variant& value) { s.problem_type = static_cast<LocationAllocationProblemType>(value.ToInt32()); }};
  // The stream carries a plain number, so DBL_MAX stands for no cutoff. An unset cutoff is written
  // as DBL_MAX and read back as Null; a cutoff of 30 is written as 30 and passes through the
  // setter again on reading.
  const Setting cutoff{L"DefaultCutoff", VT_R8,
                       [&s] { return Variant(s.default_cutoff.HasValue() ? s.default_cutoff.ToDouble() : DBL_MAX); },
                       [this](const Variant& value) {
                         Check(put_DefaultCutoff(value.ToDouble() == DBL_MAX ? Variant::Null() : value));
                       }};
  // Unlike in DocumentSettings, the setter's result is checked here, so a refused parameter is
  // reported and not passed over.
  const Setting parameter{L"TransformationParameter", VT_R8, [&s] { return Variant(s.transformation_parameter); },
                          [this](const Variant& value) { Check(put_TransformationParameter(value.ToDouble())); }};
  // The time-of-day entries are bound straight to time_, which is not part of settings_, and so
  // get no check from this class.
  return {
      {Setting(L"TimeOfDayIsUTC", time_.is_utc).Optional()},
      {problem_type, Checked(L"TravelDirection", s.direction, &RZLocationAllocationSolver::put_TravelDirection),
       Checked(L"ImpedanceTransformation", s.transformation, &RZLocationAllocationSolver::put_ImpedanceTransformation),
       Checked(L"OutputLines", s.output_lines, &RZLocationAllocationSolver::put_OutputLines),
       Checked(L"TargetMarketSharePercentage", s.target_market_share,
               &RZLocationAllocationSolver::put_TargetMarketSharePercentage),
       cutoff, parameter,
       Checked(L"NumberFacilitiesToLocate", s.facilities_to_locate,
               &RZLocationAllocationSolver::put_NumberFacilitiesToLocate),
       Setting(L"TimeOfDay", time_.time_of_day).Since(3), Setting::Code(L"TimeOfDayUsage", time_.usage).Since(3),
       Checked(L"DefaultCapacity", s.default_capacity, &RZLocationAllocationSolver::put_DefaultCapacity).Since(4),
       Setting::Code(L"DateTimeSynchronizeUsage", time_.synchronize).Since(5)}};
}

}  // namespace kovu
