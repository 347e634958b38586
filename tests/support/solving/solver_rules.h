#pragma once

// The rules of a plain search, as the settings and barriers of an analysis.

#include <random>

#include "tests/support/solving/analysis.h"
#include "tests/support/streets/plain_dijkstra.h"

namespace kovu::test {

/// Random rules that barrier rows can express, and that give one best cost.
MapRules RandomSolverRules(std::mt19937& random, const StreetMap& map);

/// Also turns the hierarchy off, and makes solves take the rows as they are.
void ApplyRules(Analysis& analysis, const TestNetwork& town, const MapRules& rules);

/// What "Total_Meters" must hold after ApplyRules: the impedance, or else the accumulated length.
double ExpectedMeters(const MapRules& rules, const MapAnswer& answer);

}  // namespace kovu::test
