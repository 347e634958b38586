#pragma once

#include "platform/framework/gp_messages.h"
#include "platform/network/network_schema.h"

namespace kovu {

/// The VRP solvers do not plan on public transit: where the impedance follows a transit timetable, the refusal is added
/// to the messages as an error and E_FAIL is thrown.
void RefuseTransitImpedance(const NetworkAttribute& impedance, Messages& messages);

}  // namespace kovu
