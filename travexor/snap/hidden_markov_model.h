#pragma once

#include <cstdint>
#include <vector>

#include "travexor/snap/match_types.h"
#include "travexor/snap/snap_log.h"

namespace kovu::snap {

/// The best way to reach one state: from which state of the predecessor observation, by which route, and its total
/// log-probability.
struct HMMCell {
  uint64_t back_pointer = 0;
  double total = kImpossible;
  StateRoute route;
};

/// One observation's cells. Every row has a cell for each slot; slots beyond the observation's states stay impossible.
struct HMMRow {
  uint64_t predecessor = 0;  ///< The observation whose states the back-pointers refer to.
  std::vector<HMMCell> cells;
};

/// One track under the hidden Markov model: observations, their states, and the Viterbi table. Probabilities are
/// natural logarithms throughout, so that long tracks do not underflow.
struct HiddenMarkovModel {
  std::vector<GPSPoint>& observations;
  std::vector<std::vector<GPSPointState>>& states;
  std::vector<HMMRow> table;
  SnapToRoadsLog log;

  size_t SlotCount() const {
    size_t slots = 0;
    for (const auto& list : states) slots = std::max(slots, list.size());
    return slots;
  }
};

}  // namespace kovu::snap
