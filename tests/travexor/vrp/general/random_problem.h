#pragma once

#include <memory>

#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {

/// A small problem that mixes every kind of constraint. The seed also decides which kinds of time window occur, so
/// that consecutive seeds go through all scheduling algorithms.
std::unique_ptr<Test_problem> random_problem(unsigned seed);

/// One route and no goods, which the single-tour sequencers solve.
std::unique_ptr<Test_problem> random_tour_problem(unsigned seed);

/// Deliveries from one depot by identical vehicles, which suits the local-orders mode.
std::unique_ptr<Test_problem> random_local_problem(unsigned seed, int order_count);

}  // namespace VRP::Testing
