#pragma once

// Every version of a solver's stream, saved and loaded back.

#include <functional>
#include <initializer_list>

#include "travexor/solvers/framework/persistent_solver.h"

namespace kovu::test {

/// What a solver loaded from a stream of `version`, a row of its stream versions, must hold of its own settings.
using OwnSettingsCheck =
    std::function<void(int16_t version, const SolverStreamVersion& row, const PersistentSolver& loaded)>;

/// Gives `solver` a definition with no setting at its default. Then, for every row of its stream versions that a
/// document is written at, saves it for the first such document and loads it back. Expects the stream to be of that
/// row's version, and the definition to hold what the row's common part holds and nothing newer; `expect_own` checks
/// the kind's own settings. The document before the first is written at an older version, or not at all.
/// `saved_sizes` holds the size in bytes of each written stream, as files saved before hold them, so that a row that
/// names the wrong common part or a moved document is caught.
void ExpectEveryStreamVersionKeepsWhatItHolds(const Ref<PersistentSolver>& solver, const OwnSettingsCheck& expect_own,
                                              std::initializer_list<size_t> saved_sizes);

}  // namespace kovu::test
