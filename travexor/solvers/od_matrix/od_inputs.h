#pragma once

#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/od_matrix/od_settings.h"

namespace kovu {
class SolveSession;
}

namespace kovu::od {

/// The locations that take part in a solve. Only origins have cutoffs and target counts.
struct Inputs {
  ClassLocations origins;
  ClassLocations destinations;

  bool IsPartial() const { return !origins.invalid.empty() || !destinations.invalid.empty(); }
};

/// Clears the last solve's output, checks the settings and the context, and reads the locations: at least one of each.
Inputs PrepareInputs(SolveSession& session, const ODCostMatrixSettings& settings);

}  // namespace kovu::od
