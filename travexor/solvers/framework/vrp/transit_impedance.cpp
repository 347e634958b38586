/*
 * Stops a solve by exception when the impedance attribute has an evaluator class.
 */
#include "travexor/solvers/framework/vrp/transit_impedance.h"

#include "platform/com/error.h"
#include "travexor/solvers/framework/definition/travel_modes.h"
#include "travexor/solvers/framework/vrp/messages.h"

namespace kovu {

void RefuseTransitImpedance(const NetworkAttribute& impedance, Messages& messages) {
  if (!AttributeHasEvaluatorClass(impedance)) return;
  // The message must be added before the throw, which ends the function.
  messages.AddError(E_FAIL, Message::VrpWithTransit);
  throw HrException(E_FAIL, Message::VrpWithTransit);
}

}  // namespace kovu
