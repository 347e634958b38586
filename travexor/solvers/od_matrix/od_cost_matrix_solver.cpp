/*
 * Keeps the cost-matrix solver's settings, checks values as they are set, and leads a solve from
 * its inputs to od::SolveContext. Inputs can be prepared ahead of a solve, in which case they wait
 * in the solver until the next solve takes them; otherwise the solve prepares its own. Both ways
 * go through the same preparation, which also records where each origin lies. The settings are
 * described twice, once by name for documents and once as a layout for streams.
 */
#include "travexor/solvers/od_matrix/od_cost_matrix_solver.h"

#include <algorithm>
#include <limits>

#include "travexor/base/enum_names.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/framework/solve/route_index_solve.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/od_matrix/errors.h"
#include "travexor/solvers/od_matrix/messages.h"
#include "travexor/solvers/od_matrix/od_solve.h"

namespace kovu {
namespace {

const SolverTraits kTraits{.kind = SolverKind::kODCostMatrix,
                           .name = L"OD Cost Matrix Solver",
                           .display_name = Message::ODCostMatrixSolverName,
                           .schema = ODCostMatrixSchema,
                           .output_class = kODLinesClass,
                           .stream_versions = {{.common = 0, .written_from = 1},
                                               {.common = 1},
                                               {.common = 2, .written_from = 2},
                                               {.common = 2, .written_from = 3},
                                               {.common = 3, .written_from = 4},
                                               {.common = 3, .written_from = 5},
                                               {.common = 5, .written_from = 100}},
                           .traversal = SolverTraits::Traversal::kNotSupported};

// Shows the line type as a word. The lambdas hold a reference to `lines`, so it must live as long
// as the returned setting.
Setting LinesShapeProperty(OutputLineType& lines) {
  static constexpr std::wstring_view kNoLines = L"NO_LINES";
  static constexpr std::wstring_view kStraightLines = L"STRAIGHT_LINES";
  return {L"ODLinesShape", VT_BSTR,
          [&lines] { return Variant(lines == OutputLineType::kNone ? kNoLines : kStraightLines); },
          [&lines](const Variant& word) {
            // The check comes before the assignment, so an unknown word throws and leaves the line
            // type as it was.
            if (word.Text() != kNoLines && word.Text() != kStraightLines) {
              throw HrException(E_UNEXPECTED, Message::UnexpectedError);
            }
            lines = word.Text() == kNoLines ? OutputLineType::kNone : OutputLineType::kStraight;
          }};
}

}  // namespace

RZODCostMatrixSolver::RZODCostMatrixSolver(RZSolver* owner) : Implements(kTraits, owner) {}

// Brings back the defaults of the whole settings struct, including the values that only an owner
// sets. Prepared inputs go as well, because their cutoffs and target counts were resolved from the
// old settings.
void RZODCostMatrixSolver::ResetProperties() {
  RZSolver::ResetProperties();
  settings_ = {};
  prepared_.reset();
  origin_places_.clear();
}

// Gives an upper bound, as cutoffs and target counts are ignored: 300 origins and 200 destinations
// give 60,000.
HRESULT RZODCostMatrixSolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // Set first, so that a failure further down leaves -1 rather than a stale count.
    Out(count) = -1;
    // The cap is applied before the narrowing cast: 2,500,000,000 pairs are given as 2,147,483,647
    // instead of wrapping to a negative number.
    const int64_t pairs = RequireContextClass(context, kOriginsClass)->RowCount() *
                          RequireContextClass(context, kDestinationsClass)->RowCount();
    *count = static_cast<int32_t>(std::min<int64_t>(pairs, std::numeric_limits<int32_t>::max()));
  });
}

HRESULT RZODCostMatrixSolver::put_TimeOfDayUsage(TimeOfDayUsage usage) {
  if (usage == TimeOfDayUsage::kEndTime) return Fail(od_error::kEndTimeNotSupported, Message::ODEndTimeNotSupported);
  return RZSolver::put_TimeOfDayUsage(usage);
}

// The setting starts as null, which TargetCount() reads as kAllTargets. VT_I4 is also the type
// under which Limits() describes it.
HRESULT RZODCostMatrixSolver::put_DefaultTargetDestinationCount(const Variant& count) {
  return Modify([&] { settings_.default_target_count = ToLimit(count, VT_I4); });
}

HRESULT RZODCostMatrixSolver::put_DefaultCutoff(const Variant& cutoff) {
  return Modify([&] { settings_.default_cutoff = ToLimit(cutoff, VT_R8); });
}

HRESULT RZODCostMatrixSolver::put_OutputLines(OutputLineType lines) {
  if (lines != OutputLineType::kNone && lines != OutputLineType::kStraight) {
    return Fail(solver_error::kLineShapeNotSupported, Message::ODLineShapeNotSupported);
  }
  return Change(settings_.output_lines, lines);
}

// The range check relies on kNone being the lowest and kUpdate the highest value of the enum. A
// clash with PopulateODLines is found only when inputs are prepared, so the two properties can be
// set in either order.
HRESULT RZODCostMatrixSolver::put_MatrixResultType(ODCostMatrixType type) {
  if (type < ODCostMatrixType::kNone || type > ODCostMatrixType::kUpdate) {
    return Fail(E_INVALIDARG, Message::InvalidArgument);
  }
  return Keep(settings_.matrix_type, type);
}

HRESULT RZODCostMatrixSolver::PrepareODInputs(IRZContext* context, Messages* messages, TrackCancel* cancel,
                                              bool* partial) {
  return Guard([&] {
    Out(partial) = false;
    // Dropped before the steps that can fail, so a failed preparation leaves no older inputs for
    // the next solve to take.
    prepared_.reset();
    CheckContextOwner(context);
    SolveSession session(*this, *context, messages, cancel);
    prepared_ = Prepare(session);
    *partial = session.IsPartial();
  });
}

HRESULT RZODCostMatrixSolver::RunRouteIndexCheck() {
  return Guard([&] { return CheckRouteIndexCompatibility(*this, false); });
}

// Empties the origin places first: if the preparation throws, queries about origins fail instead
// of answering from an earlier set.
od::Inputs RZODCostMatrixSolver::Prepare(SolveSession& session) {
  origin_places_.clear();
  od::Inputs inputs = od::PrepareInputs(session, settings_);
  for (const LocationRecord& origin : inputs.origins.records) {
    origin_places_[origin.object_id] = {origin.element_type, QueryLocationTimeZone(session.network(), origin)};
  }
  return inputs;
}

void RZODCostMatrixSolver::InternalSolve(SolveSession& session) {
  // Takes the waiting inputs and leaves none behind, so that one preparation serves one solve at
  // most, even if that solve fails.
  std::optional<od::Inputs> inputs = std::exchange(prepared_, std::nullopt);
  // Prepared inputs fit only the context whose origins table they were read from. For another
  // table, or with nothing waiting, they are read now.
  if (!inputs || inputs->origins.table != session.GetInputClass(kOriginsClass)) inputs = Prepare(session);
  // Invalid locations may have been found in the session of PrepareODInputs, which is not this
  // one, so the mark has to be set again here.
  if (inputs->IsPartial()) session.MarkPartial();
  od::SolveContext(session, settings_, std::move(*inputs));
}

// StreamSettings() picks these two by position, so their order matters: the cutoff first, the
// target count last.
Settings RZODCostMatrixSolver::Limits() {
  return {Setting::Limit(L"DefaultCutoff", settings_.default_cutoff, VT_R8),
          Setting::Limit(L"DefaultTargetDestinationCount", settings_.default_target_count, VT_I4)};
}

Settings RZODCostMatrixSolver::DocumentSettings() {
  Settings settings = Limits();
  settings.insert(settings.end(), {{L"OutputLines", settings_.output_lines, kOutputLineEnumNames},
                                   {L"MatrixResultType", settings_.matrix_type, kODCostMatrixTypeEnumNames},
                                   {L"PopulateODLines", settings_.populate_lines}});
  return WithTimeOfDay(std::move(settings));
}

RZODCostMatrixSolver::StreamLayout RZODCostMatrixSolver::StreamSettings(StreamVersions) {
  const Settings limits = Limits();
  // The stream has the target count before the cutoff, the reverse of Limits().
  return {{limits.back(), limits.front(), LinesShapeProperty(settings_.output_lines),
           Setting(L"TimeOfDayIsUTC", time_.is_utc).Optional()},
          WithTimeOfDayFields({Setting::Code(L"MatrixResultType", settings_.matrix_type).Since(3),
                               Setting(L"PopulateODLines", settings_.populate_lines).Since(3)},
                              5)};
}

}  // namespace kovu
