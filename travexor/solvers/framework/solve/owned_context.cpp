/*
 * Prepares a solver that runs inside another solver's session. CreateOwnedContext makes the
 * context and calls back to its caller for the settings halfway through; ConfigureOwnedCostMatrix
 * provides such settings for a cost matrix. Both take what they share from the session: network,
 * locator, definition, time and barriers.
 */
#include "travexor/solvers/framework/solve/owned_context.h"

#include "platform/framework/clone.h"
#include "platform/network/network_description.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu {

Ref<IRZContext> CreateOwnedContext(SolveSession& session, RZSolver& solver, std::wstring_view name, Messages& messages,
                                   const std::function<void()>& configure) {
  solver.SetOwner(&session.solver());
  IRZContext& owner = session.context();
  const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(&owner), &IRZContextImpl::get_NetworkElement);
  const Ref<IRZContext> context = Get(&solver, &IRZSolver::CreateContext, network, name);
  const auto edit = Require<IRZContextEdit>(context);
  Check(edit->Bind(&session.network(), &messages));
  // The context is bound by now but not yet updated, so UpdateContext already works with these
  // settings.
  configure();
  Check(solver.UpdateContext(context, network, &messages));
  const auto locator = Require<IClone>(Get(&owner, &IRZContext::get_Locator));
  // A clone, so that the owned context does not hold the owner's locator object itself.
  Check(edit->putref_Locator(Require<IRZLocator>(locator->Clone())));
  return context;
}

void ConfigureOwnedCostMatrix(SolveSession& session, RZSolver& matrix, const Variant& cutoff,
                              std::optional<SharedBarriers::FieldUnits> barrier_units) {
  // The copy comes first, so that the settings below have the last word over the owner's.
  Check(session.solver().CopyDefinitionTo(&matrix));
  Check(matrix.put_IgnoreInvalidLocations(true));
  matrix.time() = session.solver().time();
  const auto od = Require<IRZODCostMatrixSolver>(&matrix);
  Check(od->put_MatrixResultType(ODCostMatrixType::kFull));
  Check(od->put_PopulateODLines(false));
  Check(od->put_OutputLines(OutputLineType::kNone));
  Check(od->put_DefaultCutoff(cutoff));
  // The tables come from the owner's context, so the matrix meets the same barriers without
  // loading its own.
  const auto barriers = [&](std::wstring_view name) { return GetContextClassTable(&session.context(), name); };
  const SharedBarriers::FieldUnits units = barrier_units.value_or(SharedBarriers::FieldUnits{0, 0});
  Check(matrix.ShareBarriers(barriers(kBarriersClass), barriers(kPolylineBarriersClass),
                             barriers(kPolygonBarriersClass), units.minutes, units.meters));
}

}  // namespace kovu
