#pragma once

#include "travexor/vrp/engine/solution.h"
#include "travexor/vrp/model/problem.h"

namespace VRP::Testing {

/// Drives the exported routes again from the problem's plain fields, with none of the engine's code, and fails the
/// test for every broken rule, lost order or wrong figure.
void check_solution(const Problem& problem, const Solution& solution);

}  // namespace VRP::Testing
