#include "travexor/solvers/framework/solve/owned_context.h"

#include "platform/framework/clone.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/locator.h"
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
  configure();
  Check(solver.UpdateContext(context, network, &messages));
  const auto locator = Require<IClone>(Get(&owner, &IRZContext::get_Locator));
  Check(edit->putref_Locator(Require<IRZLocator>(locator->Clone())));
  return context;
}

}  // namespace kovu
