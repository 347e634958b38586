/*
 * Brings a context to the point where a search can start, or throws at the first thing that
 * prevents it. The old result is invalidated first, then the settings, the context and the
 * locations are checked in turn, with the time zones last because they need the locations that
 * were read.
 */
#include "travexor/solvers/od_matrix/od_inputs.h"

#include "travexor/interfaces/result.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/od_matrix/errors.h"
#include "travexor/solvers/od_matrix/messages.h"

namespace kovu::od {
namespace {

// Exactly one output must be chosen: kNone needs `populate_lines`, and any other matrix type
// excludes it.
void CheckOutputChoice(const ODCostMatrixSettings& settings) {
  const bool keeps_matrix = settings.matrix_type != ODCostMatrixType::kNone;
  if (keeps_matrix && settings.populate_lines) throw HrException(od_error::kTwoOutputs, Message::ODLinesAndMatrix);
  if (!keeps_matrix && !settings.populate_lines)
    throw HrException(od_error::kNoOutput, Message::NeitherODLinesNorMatrix);
}

// Pairs the fields of the origins with the solver's defaults, which are kNoCutoff and kAllTargets
// where nothing is set.
ValueFields ResolveOriginLimits(SolveSession& session, const ODCostMatrixSettings& settings, const Table& origins) {
  return {.cutoff = session.FindAttributeField(origins, kOriginsClass, L"Cutoff_"),
          .target_count = session.FindNeededField(origins, kOriginsClass, L"TargetDestinationCount"),
          .default_cutoff = settings.Cutoff(),
          .default_target_count = settings.TargetCount()};
}

/// Only a solver that works for another, such as location-allocation toward its facilities, takes the time of day
/// as the arrival at the destinations.
void CheckTimeOfDay(SolveSession& session, const ClassLocations& origins, const ClassLocations& destinations) {
  const TimeSettings& time = session.solver().time();
  const bool arrives = time.usage == TimeOfDayUsage::kEndTime;
  if (arrives && !session.solver().owner()) {
    throw HrException(od_error::kEndTimeNotSupported, Message::ODEndTimeNotSupported);
  }
  // One local time cannot stand for several zones, while a UTC time means the same moment in all
  // of them. So origins in two zones fail with a local start time but pass with a UTC one.
  if (!time.IsUsed() || time.is_utc || session.LocationsShareTimeZone(arrives ? destinations : origins)) return;
  throw HrException(od_error::kSeveralTimeZones, arrives ? Message::DestinationsInSeveralTimeZones(destinations.Name())
                                                         : Message::OriginsInSeveralTimeZones(origins.Name()));
}

}  // namespace

Inputs PrepareInputs(SolveSession& session, const ODCostMatrixSettings& settings) {
  // Done before any check, so that a solve that fails later does not leave the old result marked
  // as valid.
  if (const Ref<IRZResult> result = Get(session.context(), &IRZContext::get_Result)) {
    Check(result->put_HasValidResult(false));
  }
  PrepareContextForSolve(session.context());
  const Ref<Table> origins = session.GetInputClass(kOriginsClass);
  const Ref<Table> destinations = session.GetInputClass(kDestinationsClass);
  CheckOutputChoice(settings);
  const ValueFields limits = ResolveOriginLimits(session, settings, *origins);
  session.RequireValidContext();
  CheckAccumulateAttributes(session);

  // The braces guarantee that the origins are validated before the destinations. Only the origins
  // are given limits.
  Inputs inputs{session.ValidateLocationsBeforeSolve(*origins, limits),
                session.ValidateLocationsBeforeSolve(*destinations)};
  if (!session.ValidatePairsBeforeSearch(inputs.origins, inputs.destinations)) {
    throw HrException(solver_error::kTooFewLocations,
                      Message::TooFewOriginsOrDestinations(origins->AliasName(), destinations->AliasName()));
  }
  CheckTimeOfDay(session, inputs.origins, inputs.destinations);
  return inputs;
}

}  // namespace kovu::od
