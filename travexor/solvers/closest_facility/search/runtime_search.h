#pragma once

#include "travexor/solvers/closest_facility/facility_job.h"

namespace kovu::cf {

/// Finds the routes with the search engine, and writes them with their shapes and their traversal result.
void SolveRuntime(const FacilityJob& job);

}  // namespace kovu::cf
