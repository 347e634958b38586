#pragma once

#include "travexor/solvers/closest_facility/facility_settings.h"

namespace kovu {
class SolveSession;
}

namespace kovu::cf {

/// Solves on the path that the session asks for. A failure leaves the context without routes and without a result.
void SolveContext(SolveSession& session, const ClosestFacilitySettings& settings);

}  // namespace kovu::cf
