/*
 * Rebuilds a vehicle routing context of the older layout as one of the current layout. The solver
 * creates the new context from the network's description, then the old agents and class rows are
 * moved into it. Contexts that need no upgrade come back as the same object.
 */
#include "travexor/layer/document/older_fleet_context.h"

#include "platform/network/network_dataset.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

void TakeOverAgents(IRZContext& target, IRZContext& source) {
  const Ref<INamedSet> agents = Get(target, &IRZContext::get_Agents);
  for (const auto& [name, agent] : MembersOf<IUnknown>(Get(source, &IRZContext::get_Agents))) {
    if (name.empty()) continue;
    // An agent of the same name that the new context already has gives way to the old context's
    // one.
    if (const auto present = FindMember<IUnknown>(agents, name)) Check(agents->Remove(present));
    Check(agents->Add(name, agent));
  }
}

}  // namespace

Ref<IRZContext> UpgradeOlderFleetContext(IRZContext& context, NetworkDataset* network) {
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  if (!network || !GetSolverKindTraits(GetSolverKind(solver)).older_fleet_layout) return &context;
  // The solver kind alone does not tell the layouts apart; the presence of this class does.
  if (!FindMember<IUnknown>(Get(context, &IRZContext::get_Classes), kOlderSpecialtiesClass)) return &context;
  const auto maker = As<IRZSolverImpl>(solver);
  if (!maker) throw HrException(E_UNEXPECTED);

  const Ref<IRZContext> upgraded = Get(maker, &IRZSolverImpl::CreateContextForVersion, network->Describe(),
                                       Get(context, &IRZContext::get_Name), kCurrentDocumentVersion, false);
  TakeOverAgents(*upgraded, context);
  Check(Require<IRZContextImpl>(upgraded)->CopyClassDataFrom(&context));
  return upgraded;
}

}  // namespace kovu
