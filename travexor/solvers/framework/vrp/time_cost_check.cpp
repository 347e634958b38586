/*
 * Searches a network's attributes for a cost measured in time and reports a solver error when
 * there is none.
 */
#include "travexor/solvers/framework/vrp/time_cost_check.h"

#include <algorithm>

#include "platform/network/network_description.h"
#include "travexor/base/solver_error.h"
#include "travexor/interfaces/solver.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/vrp/messages.h"

namespace kovu {

HRESULT CheckTimeCostAttribute(const NetworkDescription* network) {
  if (network == nullptr) return S_OK;
  const bool has_time_cost = std::ranges::any_of(network->attributes, [](const NetworkAttribute& attribute) {
    // One attribute must pass both tests: a cost in kilometres beside a non-cost attribute in
    // minutes is not enough.
    return attribute.usage == AttributeUsage::kCost && IsTimeUnit(attribute.units);
  });
  if (has_time_cost) return S_OK;
  return ReportSolverError(solver_error::kNoTimeCostAttribute, Message::VrpNoTimeCostAttribute, IRZSolver::kIid);
}

}  // namespace kovu
