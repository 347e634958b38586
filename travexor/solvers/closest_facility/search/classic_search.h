#pragma once

#include "travexor/solvers/closest_facility/facility_job.h"

namespace kovu::cf {

/// Finds the routes with the classic search, and writes them with their shapes. Many inputs may be searched in chunks,
/// to bound the memory that their paths take; such a solve leaves no traversal result.
void SolveClassic(const FacilityJob& job);

}  // namespace kovu::cf
