#pragma once

#include <functional>
#include <optional>

#include "platform/geoprocessing/tool.h"
#include "platform/network/network_schema.h"
#include "platform/store/table.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"

// The solve of an analysis layer, as the tools run it.

namespace kovu {

/// Solves with a traversal result and past invalid locations, and adds the outcome to the messages. What a cancelled
/// solve wrote is undone. `output` must be the value of an analysis layer. The answer is the solve's code; what keeps
/// it from starting throws.
HRESULT SolveLayerInEditSession(AnalysisMapLayer& layer, const gp::Value& output, gp::Execution& run);

/// Does what a tool goes on to do with the layer, which it has solved again when `solved_again`. That solve's result is
/// then kept for the layer, as Solve keeps its own, so that later runs use it rather than solve once more. A run that
/// fails is undone with the rows of that solve, so that its result is then no longer kept either, and the next tool
/// solves again rather than describe routes that the layer does not hold.
void AfterSolvingAgain(AnalysisMapLayer& layer, bool solved_again, const std::function<void()>& rest);

/// Solves the layer's context as it stands, keeping its traversal result, with no cancel. After a successful solve the
/// layer's symbology and kept result follow the context. S_FALSE for a null layer or one whose data cannot be opened;
/// otherwise the solve's code.
HRESULT SolveLayerContext(AnalysisMapLayer* layer, Messages* messages);

/// The solve itself, with a warning when it is partial. A cancel marks the context as changed.
HRESULT SolveWithoutClassEvents(IRZSolver& solver, IRZContext& context, gp::Execution& run);

/// The context's first class, whose workspace a solve edits. Throws gp::ToolError (30005) when it has none.
Ref<Table> GetContextEditTarget(IRZContext& context);

/// Brings a time of day that follows the clock up to date, and gives the one that it had; nothing when it follows no
/// clock. A map has no time of its own, so to follow the map is to follow the clock.
std::optional<double> SynchronizeSolverTimeOfDay(IRZSolver& solver);

/// Tells the time of day, if the solver uses one.
void ReportSolverTimeOfDay(IRZSolver& solver, Messages& messages);

/// A time of day on a network without time zones is taken as UTC, which the user may not expect.
void WarnIfTimeHasNoZone(IRZSolver& solver, const NetworkSchema& network, Messages& messages);

}  // namespace kovu
